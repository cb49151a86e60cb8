#include "desktop/KeywordActions.h"

#include "desktop/TdmMain.h"
#include "shared/TextHelpers.h"
#include "widgets/Dialogs.h"

#include <QString>

#include <map>

namespace quorist::desktop {

namespace {

// The text with every letter case-folded (Unicode simple case folding), as UTF-8: "Ärger" and
// "ärger" give the same key. For A to Z this is their lower case, so ASCII items keep their order.
std::string caseFoldedKey(const std::string& text)
{
    return QString::fromStdString(text).toCaseFolded().toStdString();
}

} // namespace

std::vector<std::string> KeywordInputItems(const QString& text)
{
    const std::string input = text.toStdString();
    // Keyed by the case-folded item, ordered byte by byte; the first of two equal items stays.
    std::map<std::string, std::string> items;
    auto add = [&items](const std::string& item) { items.emplace(caseFoldedKey(item), item); };
    std::string line;
    bool open = false; // a line has begun and is not ended yet
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == ',' || c == '\n' || c == '\r') {
            add(line);
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n')
                ++i;
            continue;
        }
        line += c;
        open = true;
    }
    if (open)
        add(line);
    std::vector<std::string> sorted;
    sorted.reserve(items.size());
    for (const auto& [key, item] : items)
        sorted.push_back(item);
    return sorted;
}

int AddKeywords(TdmMain& dm, const std::vector<std::string>& items)
{
    int added = 0;
    for (const std::string& item : items) {
        const std::string keyword = Trim(LowerCase(item));
        if (keyword.empty())
            continue;
        const std::string quoted = EscapeQuotes(keyword);
        if (dm.OpenQuery("select keywordid from keywords where keyword='" + quoted + "'")) {
            widgets::Dialogs::instance().message(QStringLiteral("You are already tracking '") +
                                                 QString::fromStdString(keyword) + QStringLiteral("'"));
            dm.qryWork.close();
            continue;
        }
        dm.qryWork.close();
        // Refused, for instance, when longer than the column's 100 characters: not counted.
        if (dm.ExecQuery("insert into keywords (clientid,keyword) values (0,'" + quoted + "')"))
            ++added;
    }
    return added;
}

} // namespace quorist::desktop
