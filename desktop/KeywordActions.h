#pragma once
// The keyword operations behind the Manage Keywords page's Add Keyword button: reading the
// typed list and storing its keywords for client 0.

#include <string>
#include <vector>

class QString;

namespace quorist::desktop {

class TdmMain;

// The items of an Add Keyword input: every "," becomes a line break and the text is read
// line by line (a line ends at CR, LF or CR LF; a final line break adds no empty line).
// The items come back sorted and without repeats, both comparing every letter without regard
// to case (Unicode case folding), the first of equal items kept as typed; they are neither
// trimmed nor lower-cased, and empty items stay.
std::vector<std::string> KeywordInputItems(const QString& text);

// Adds each item, lower-cased (A to Z) and trimmed, as a keyword of client 0, in the order
// given. An item that ends up empty is skipped; a keyword already stored (any client, active
// or not) gets the message "You are already tracking '<keyword>'"; an insert the database
// refuses is passed over. Returns the number of keywords added. Errors of the existence
// query raise db::Error.
int AddKeywords(TdmMain& dm, const std::vector<std::string>& items);

} // namespace quorist::desktop
