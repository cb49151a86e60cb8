// The preferences dialog: what it shows, the confirmation and depth rules of Ok, what it
// writes to the settings file and when it writes nothing.

#include "DesktopTestSupport.h"

#include "desktop/TfrmPreferences.h"
#include "shared/Settings.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace quorist;
using namespace quorist::test;
using quorist::desktop::TfrmPreferences;
using Kind = quorist::widgets::ScriptedDialogs::Kind;

namespace {

const QString DepthMessage = "Market Share report depth must be between 1 and 5000 sites.";

class PreferencesTest : public ::testing::Test {
protected:
    PreferencesTest() { desktopApp(); }

    // Answers whether the temporary home already holds a settings file, so a test can check that
    // an action created none.
    bool settingsFileExists() const { return std::filesystem::exists(home.settingsFile()); }
    // Reads the whole settings file as raw text so tests can check exact line layout, not only key
    // values.
    std::string settingsText() const
    {
        std::ifstream in(home.settingsFile());
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Reads one key of the Preferences section through the program's own ini reader. The default
    // "<missing>" tells an absent key apart from an empty value.
    std::string stored(const char* key) const
    {
        return IniFile().ReadString(settings::SectionPreferences, key, "<missing>");
    }

    TempHome home;
    widgets::ScriptedDialogs dialogs;
    // Declared after `dialogs` because members are built in declaration order: the scripted
    // dialogs exist before they are installed, and are uninstalled before they are destroyed. From
    // then on, confirmations, messages and errors are answered by the test and recorded instead of
    // shown.
    widgets::Dialogs::ScopedInstance scopedDialogs{dialogs};
};

// With no settings file, the dialog opens with background processing checked and depth 100.
// Opening it alone must not create the file.
TEST_F(PreferencesTest, WithoutSettingsFileOpensCheckedWithDepth100)
{
    TfrmPreferences dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Preferences");
    EXPECT_EQ(dialog.height(), 153);
    EXPECT_GE(dialog.width(), 290); // wider only when the font needs it
    EXPECT_GE(dialog.width(), dialog.cbAllowBackground->sizeHint().width());
    EXPECT_TRUE(dialog.cbAllowBackground->isChecked());
    EXPECT_EQ(dialog.edReportDepth->text(), "100");
    EXPECT_FALSE(settingsFileExists());
}

TEST_F(PreferencesTest, OpensWithTheStoredValues)
{
    // The stored depth has trailing text, and the dialog shows it unchanged. Validation happens
    // only at Ok, never on load.
    home.writeSettings("[Preferences]\nAllow Background Process=0\nMarket Share Report Depth=250abc\n");
    TfrmPreferences dialog(nullptr);
    EXPECT_FALSE(dialog.cbAllowBackground->isChecked());
    EXPECT_EQ(dialog.edReportDepth->text(), "250abc");
}

// Each typed text whose leading number falls in 1..5000 is accepted. For example "300 sites" reads
// as 300, "  42" as 42 and "+7" as 7. The text written is still the typed string, not the parsed
// number.
TEST_F(PreferencesTest, DepthsFrom1To5000AreStoredExactlyAsTyped)
{
    for (const QString depth : {"1", "5000", "  42", "+7", "300 sites", "12abc"}) {
        SCOPED_TRACE(depth.toStdString());
        // Removing the file each round makes every write start from nothing, so one round's line
        // cannot satisfy the next round's search.
        std::filesystem::remove(home.settingsFile());
        TfrmPreferences dialog(nullptr);
        dialog.edReportDepth->setText(depth);
        dialog.btnOkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Written as typed (a reader trims the blanks around a value, as profile files do).
        EXPECT_NE(settingsText().find("Market Share Report Depth=" + depth.toStdString() + "\n"), std::string::npos)
            << settingsText();
        // The untouched check box is written as "1" beside the depth.
        EXPECT_EQ(stored(settings::KeyAllowBackgroundProcess), "1");
    }
    // No accepted depth raised any message or confirmation.
    EXPECT_TRUE(dialogs.asked().empty());
}

TEST_F(PreferencesTest, DepthsOutside1To5000KeepTheDialogOpenAndWriteNothing)
{
    // Each value reads outside 1..5000. "", "   " and "x12" read as 0, "-3" is negative, and the
    // long digit string clamps to LONG_MAX (see the leadingNumber test at the end).
    for (const QString depth : {"0", "5001", "", "   ", "x12", "-3", "99999999999999999999999"}) {
        SCOPED_TRACE(depth.toStdString());
        dialogs.clear();
        TfrmPreferences dialog(nullptr);
        // Shown so that visibility and focus can be checked after the refusal.
        dialog.show();
        dialog.edReportDepth->setText(depth);
        dialog.btnOkClick();
        // `dialogs` is cleared each round, so exactly one depth message per refused Ok is
        // expected.
        EXPECT_EQ(dialogs.texts(Kind::Message), std::vector<QString>{DepthMessage});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Focus goes back to the depth box so the user can correct it.
        EXPECT_EQ(dialog.focusWidget(), dialog.edReportDepth);
        EXPECT_FALSE(settingsFileExists());
    }
}

// Unchecking the box makes Ok ask for confirmation. A yes accepts the dialog and writes 0, with
// the default depth 100 beside it.
TEST_F(PreferencesTest, UncheckingAsksAndYesWritesZero)
{
    TfrmPreferences dialog(nullptr);
    dialog.cbAllowBackground->setChecked(false);
    // The answer is queued before Ok, because the scripted dialogs reply from this queue when
    // asked.
    dialogs.addConfirm(true);
    dialog.btnOkClick();
    ASSERT_EQ(dialogs.texts(Kind::Confirm).size(), 1u);
    EXPECT_EQ(dialogs.texts(Kind::Confirm)[0],
              "If you don't allow background processing, your keywords won't be maintained over time for you.  "
              "Are you sure you want background processing turned off?");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(stored(settings::KeyAllowBackgroundProcess), "0");
    EXPECT_EQ(stored(settings::KeyMarketShareReportDepth), "100");
    // Both keys under [Preferences], booleans as 0/1.
    EXPECT_NE(settingsText().find("Allow Background Process=0"), std::string::npos);
}

// A no puts the check back and leaves the dialog open, writing nothing.
TEST_F(PreferencesTest, AnsweringNoChecksTheBoxAgainAndWritesNothing)
{
    TfrmPreferences dialog(nullptr);
    dialog.show();
    dialog.cbAllowBackground->setChecked(false);
    dialogs.addConfirm(false);
    dialog.btnOkClick();
    EXPECT_TRUE(dialog.cbAllowBackground->isChecked());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(settingsFileExists());
}

// A yes given at one Ok is not remembered. When that Ok then refuses depth 0, the box stays
// unchecked, and the next Ok asks again, so two confirmations are recorded. Only the second Ok
// writes.
TEST_F(PreferencesTest, UncheckedBoxWithBadDepthAsksAgainAtTheNextOk)
{
    TfrmPreferences dialog(nullptr);
    dialog.cbAllowBackground->setChecked(false);
    dialog.edReportDepth->setText("0");
    dialogs.addConfirm(true);
    dialog.btnOkClick();
    EXPECT_FALSE(dialog.cbAllowBackground->isChecked());
    EXPECT_FALSE(settingsFileExists());

    dialog.edReportDepth->setText("10");
    dialogs.addConfirm(true);
    dialog.btnOkClick();
    EXPECT_EQ(dialogs.texts(Kind::Confirm).size(), 2u);
    EXPECT_EQ(stored(settings::KeyAllowBackgroundProcess), "0");
    EXPECT_EQ(stored(settings::KeyMarketShareReportDepth), "10");
}

// A depth containing a line break keeps only its first line, so no extra section or key can reach
// the file. The existing line stays and the depth key is appended after it.
TEST_F(PreferencesTest, ADepthWithLineBreaksKeepsItsFirstLineAndStartsNoSettingsLine)
{
    home.writeSettings("[Preferences]\nAllow Background Process=1\n");
    const QString injected = QStringLiteral("7\n[Preferences]\nNever Process=1");
    // The same text with \n, with \r\n and with bare \r breaks.
    for (const QString& text : {injected, QString(injected).replace('\n', "\r\n"), QString(injected).replace('\n', '\r')}) {
        TfrmPreferences dialog(nullptr);
        dialog.edReportDepth->setText(text);
        EXPECT_EQ(dialog.edReportDepth->text(), "7");
        dialog.btnOkClick();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The whole file is checked, so it proves that nothing but the depth line was added.
        EXPECT_EQ(settingsText(), "[Preferences]\nAllow Background Process=1\nMarket Share Report Depth=7\n");
        EXPECT_EQ(stored(settings::KeyNeverProcess), "<missing>");
    }

    // Pasted into the box, as a user would.
    TfrmPreferences dialog(nullptr);
    dialog.edReportDepth->clear();
    // Pasting goes through the clipboard path rather than setText, and is cut at the break in the
    // same way.
    QGuiApplication::clipboard()->setText(QStringLiteral("12\nNever Process=1"));
    dialog.edReportDepth->paste();
    EXPECT_EQ(dialog.edReportDepth->text(), "12");
}

// Neither button is default or auto-default, so Return and Enter press nothing. Escape is also
// ignored here, because the dialog stays visible. Only Cancel closes it, with Rejected, and no key
// or Cancel writes anything.
TEST_F(PreferencesTest, CancelEscapeAndEnterWriteNothing)
{
    TfrmPreferences dialog(nullptr);
    dialog.show();
    dialog.edReportDepth->setText("20");
    EXPECT_FALSE(dialog.btnOk->isDefault() || dialog.btnOk->autoDefault());
    EXPECT_FALSE(dialog.btnCancel->isDefault() || dialog.btnCancel->autoDefault());

    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &press);
        EXPECT_TRUE(dialog.isVisible()) << key;
    }
    EXPECT_FALSE(settingsFileExists());

    dialog.btnCancel->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(settingsFileExists());
}

TEST_F(PreferencesTest, ARefusedWriteIsShownAndTheDialogStaysOpen)
{
    // A folder in the place of the settings file: the write cannot succeed.
    std::filesystem::create_directories(home.settingsFile());
    TfrmPreferences dialog(nullptr);
    dialog.show();
    // Ok with the default values tries the write, which fails on the directory.
    dialog.btnOkClick();
    const auto errors = dialogs.texts(Kind::Error);
    ASSERT_EQ(errors.size(), 1u);
    // Only the start of the error text is checked.
    EXPECT_TRUE(errors[0].startsWith("Unable to write to ")) << errors[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// leadingNumber reads a base-10 number the way strtol does. It skips leading blanks and tabs,
// takes a sign, and stops at the first non-digit, so "1e3" gives 1 and "0x10" gives 0. Text with
// no digits gives 0, and an overflowing value clamps to LONG_MAX.
TEST(PreferencesDepth, ReadsTheLeadingNumberAsStrtolDoes)
{
    const std::vector<std::pair<QString, long>> cases = {
        {"100", 100}, {" \t42x", 42}, {"+5", 5}, {"-5", -5}, {"", 0}, {"abc", 0}, {"1e3", 1}, {"0x10", 0},
        {"99999999999999999999999", LONG_MAX},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(TfrmPreferences::leadingNumber(text), value) << text.toStdString();
}

} // namespace
