/*
 * Checks IniFile, the programs' settings file, against text written byte for byte into a temporary
 * folder. Each test points XDG_CONFIG_HOME at a fresh folder so that defaultPath lands there,
 * writes raw text through writeFile, then reads it back through IniFile or readFile. Reads fall
 * back to the caller's default whenever the file, section, key or value is missing or malformed.
 * Writes go straight to disk, so separate objects see each other's changes.
 */
#include "shared/IniFile.h"
#include "shared/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace quorist;
namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/quorist-ini-XXXXXX";
        m_dir = mkdtemp(tmpl);
        // This must be set before any IniFile is made, because the file name is taken from
        // XDG_CONFIG_HOME.
        setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    void writeFile(const std::string& text)
    {
        // Binary mode keeps \r\n line ends exactly as written, so the parser's own handling of
        // them is what gets tested.
        std::ofstream(IniFile::defaultPath(), std::ios::binary) << text;
    }
    std::string readFile() const
    {
        std::ifstream in(IniFile::defaultPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string m_dir;
};

} // namespace

TEST_F(IniFileTest, LivesInXdgConfigHome)
{
    EXPECT_EQ(IniFile().fileName(), m_dir + "/quorist$.ini");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", m_dir.c_str(), 1);
    // With XDG_CONFIG_HOME unset, the path falls back to HOME/.config.
    EXPECT_EQ(IniFile().fileName(), m_dir + "/.config/quorist$.ini");

    // A relative XDG_CONFIG_HOME is no valid setting: both programs would find the file
    // through their own working folders. It counts as unset, as for the database's folder.
    setenv("XDG_CONFIG_HOME", "relative/config", 1);
    EXPECT_EQ(IniFile().fileName(), m_dir + "/.config/quorist$.ini");
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesDefaults)
{
    IniFile ini;
    EXPECT_EQ(ini.ReadString("settings", "Database", "quorist101.gdb"), "quorist101.gdb");
    EXPECT_EQ(ini.ReadInteger("Preferences", "Market Share Report Depth", 100), 100);
    EXPECT_TRUE(ini.ReadBool("Preferences", "Allow Background Process", true));
    EXPECT_FALSE(ini.ReadBool("Preferences", "Never Process", false));

    writeFile("[settings]\nusername=alice\n");
    EXPECT_EQ(ini.ReadString("settings", "password", "quietpond"), "quietpond");
    EXPECT_EQ(ini.ReadString("other", "username", "sysdba"), "sysdba");
}

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutCase)
{
    // Section and key case are ignored, and the spaces around a value and the \r of a CRLF line
    // end are stripped, so " /data/x.gdb \r" reads as "/data/x.gdb".
    writeFile("[SETTINGS]\r\nDATABASE = /data/x.gdb \r\n[preferences]\nallow background process=0\n");
    IniFile ini;
    EXPECT_EQ(ini.ReadString("settings", "Database", ""), "/data/x.gdb");
    EXPECT_FALSE(ini.ReadBool("Preferences", "Allow Background Process", true));
}

TEST_F(IniFileTest, IntegerAndBooleanRules)
{
    struct Case {
        const char* text;
        int expected; // with default 77
    };
    // Hex needs the 0x prefix and at least one digit. Trailing text, decimals, words, an empty
    // value and numbers beyond int range all give the default 77.
    const Case cases[] = {
        {"0x10", 16}, {"0X1f", 31}, {"0x", 77},   {"0xg1", 77}, {"100x", 77}, {"yes", 77},
        {"", 77},     {"-5", -5},   {"+12", 12},  {"5000", 5000}, {"1.5", 77}, {"99999999999", 77},
        {"0", 0},
    };
    for (const Case& c : cases) {
        writeFile(std::string("[Preferences]\nv=") + c.text + "\n");
        EXPECT_EQ(IniFile().ReadInteger("Preferences", "v", 77), c.expected) << c.text;
    }
    // Booleans are read as integers: any nonzero value is true and 0 is false. Text that is no
    // integer gives the default, so "yes" and "true" read as true here only because the default is
    // true, as the check with default false shows.
    const std::pair<const char*, bool> bools[] = {{"yes", true}, {"0", false}, {"1", true}, {"2", true}, {"-1", true}, {"true", true}};
    for (const auto& [text, expected] : bools) {
        writeFile(std::string("[Preferences]\nb=") + text + "\n");
        EXPECT_EQ(IniFile().ReadBool("Preferences", "b", true), expected) << text;
    }
    writeFile("[Preferences]\nb=yes\n");
    EXPECT_FALSE(IniFile().ReadBool("Preferences", "b", false));
}

TEST_F(IniFileTest, LongTextsAreCut)
{
    writeFile("[settings]\nDatabase=" + std::string(5000, 'a') + "\n");
    // 5000 characters come back cut to 2047.
    EXPECT_EQ(IniFile().ReadString("settings", "Database", "").size(), 2047u);
}

TEST_F(IniFileTest, GarbageLinesAndKeysBeforeAnySectionAreIgnored)
{
    // Keys before the first section, a line with an empty key, the unclosed "[broken" header and a
    // line with no "=" are all skipped.
    writeFile("garbage line\nDatabase=outside\n=novalue\n[broken\n[settings]\njunk\nDatabase=inside\n");
    IniFile ini;
    EXPECT_EQ(ini.ReadString("settings", "Database", "def"), "inside");
    writeFile("just garbage\nno sections at all\nDatabase=x\n");
    EXPECT_EQ(ini.ReadString("settings", "Database", "def"), "def");
}

TEST_F(IniFileTest, WritesCreateReplaceAndAppend)
{
    IniFile ini;
    ini.WriteBool("Preferences", "Allow Background Process", false);
    struct stat st {};
    ASSERT_EQ(stat(ini.fileName().c_str(), &st), 0);
    // A newly created file gets mode 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(readFile(), "[Preferences]\nAllow Background Process=0\n");

    // Sections match without case, so both writes land in the existing [Preferences]. A replaced
    // key takes the writer's spelling in place, a new key goes at the end of its section, and a
    // new section goes at the end of the file.
    ini.WriteString("preferences", "Market Share Report Depth", "250");
    ini.WriteBool("PREFERENCES", "allow background process", true);
    ini.WriteString("settings", "Database", "/x.gdb");
    EXPECT_EQ(readFile(),
              "[Preferences]\nallow background process=1\nMarket Share Report Depth=250\n"
              "[settings]\nDatabase=/x.gdb\n");
    EXPECT_EQ(ini.ReadInteger("Preferences", "Market Share Report Depth", 100), 250);

    // A second object sees what the first wrote: nothing is cached.
    IniFile other;
    other.WriteString("settings", "Database", "/y.gdb");
    EXPECT_EQ(ini.ReadString("settings", "Database", ""), "/y.gdb");
}

TEST_F(IniFileTest, WriteKeepsOtherLinesAndAppendsToTheRightSection)
{
    writeFile("; comment\n[settings]\nDatabase=a\n\n[Preferences]\nNever Process=0\n");
    // The new key goes after the section's last entry and before the blank line, and the comment
    // and blank line are kept.
    IniFile().WriteString("settings", "username", "bob");
    EXPECT_EQ(readFile(),
              "; comment\n[settings]\nDatabase=a\nusername=bob\n\n[Preferences]\nNever Process=0\n");
}

TEST_F(IniFileTest, ALineBreakInAnEntryIsRefusedAndTheFileKept)
{
    const std::string before = "[Preferences]\nAllow Background Process=1\n";
    writeFile(before);
    IniFile ini;
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Each case slips a line break into the value, the key or the section name, which would add a
    // Never Process entry to the file if written.
    const Case cases[] = {
        {"Preferences", "Market Share Report Depth", "7\n[Preferences]\nNever Process=1"},
        {"Preferences", "Market Share Report Depth", "7\r[Preferences]\rNever Process=1"},
        {"Preferences", "Market Share Report Depth", "7\r\n"},
        {"Preferences", "Depth\nNever Process", "1"},
        {"Preferences]\nNever Process=1\n[x", "Depth", "1"},
    };
    for (const Case& c : cases) {
        try {
            ini.WriteString(c.section, c.key, c.value);
            ADD_FAILURE() << "written: " << c.section << "/" << c.key << "/" << c.value;
        } catch (const std::runtime_error& e) {
            // A refused entry gives the same message as a failed write, and the file keeps its old
            // bytes with no .tmp file left behind.
            EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.fileName());
        }
        EXPECT_EQ(readFile(), before) << c.value;
    }
    EXPECT_FALSE(ini.ReadBool("Preferences", "Never Process", false));
    EXPECT_FALSE(fs::exists(ini.fileName() + ".tmp"));
}

TEST_F(IniFileTest, FailedWriteNamesTheFile)
{
    // A file in a folder that does not exist cannot be created, so the write throws with the full
    // path in its message.
    IniFile ini(m_dir + "/missing/dir/quorist$.ini");
    try {
        ini.WriteString("Preferences", "x", "1");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + ini.fileName());
    }
}
