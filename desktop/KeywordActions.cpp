#include "desktop/KeywordActions.h"

#include "desktop/TdmMain.h"
#include "shared/TextHelpers.h"
#include "widgets/Dialogs.h"

#include <QString>

#include <algorithm>
#include <set>

namespace quorist::desktop {

namespace {

char foldAZ(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Orders texts byte by byte with A to Z folded to lower case.
struct CaseBlindLess {
    bool operator()(const std::string& a, const std::string& b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(foldAZ(x)) < static_cast<unsigned char>(foldAZ(y));
        });
    }
};

} // namespace

std::vector<std::string> KeywordInputItems(const QString& text)
{
    const std::string input = text.toStdString();
    std::set<std::string, CaseBlindLess> items;
    std::string line;
    bool open = false; // a line has begun and is not ended yet
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == ',' || c == '\n' || c == '\r') {
            items.insert(line); // the first of two equal items stays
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
        items.insert(line);
    return {items.begin(), items.end()};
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
