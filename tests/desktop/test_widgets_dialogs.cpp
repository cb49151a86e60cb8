// The boxes behind Dialogs (Qt and scripted) and the side bar.

#include "WidgetTestApp.h"
#include "widgets/Dialogs.h"
#include "widgets/QtDialogs.h"
#include "widgets/ScriptedDialogs.h"
#include "widgets/SideBar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace quorist::widgets;

namespace {

using quorist::test::app;

// Runs `answer` on the next modal box that opens.
void whenModal(std::function<void(QWidget*)> answer)
{
    // The box opens inside a blocking call such as confirm() and runs its own event loop, so the
    // answer cannot come from the test's code; a timer firing every 5 ms inside that loop looks
    // for the modal widget instead. The timer is created with new and is only freed by deleteLater
    // once a modal widget has been seen, so a call that opens no box leaves it running.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            // Stopped before answering so the same box is not answered again on a later tick;
            // answering closes the box, which ends the blocking call.
            timer->stop();
            timer->deleteLater();
            answer(w);
        }
    });
    timer->start(5);
}

// What a message box showed, copied out before its button is pressed, because pressing closes the
// box.
struct BoxSeen {
    QString title, text;
    QStringList buttons;
};

// Returns an empty BoxSeen when the widget is not a QMessageBox. The '&' mnemonic markers are
// removed and the list is sorted, so "&Yes" and "&No" compare as {"No", "Yes"} whatever order the
// platform lays the buttons out in.
BoxSeen answerBox(QWidget* w, QMessageBox::StandardButton press)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    BoxSeen seen;
    if (!box)
        return seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    for (QAbstractButton* b : box->buttons())
        seen.buttons << b->text().remove('&');
    seen.buttons.sort();
    box->button(press)->click();
    return seen;
}

TEST(QtDialogsTest, ConfirmAsksYesOrNoUnderConfirmAndOnlyYesGoesOn)
{
    app();
    QtDialogs dialogs;
    // Runs once with Yes, expecting true, and once with No, expecting false; press is copied by an
    // init capture because a lambda cannot capture a structured binding before C++20.
    for (auto [press, expected] : {std::pair{QMessageBox::Yes, true}, std::pair{QMessageBox::No, false}}) {
        BoxSeen seen;
        // seen is captured by reference and filled while confirm() below is still blocked.
        whenModal([&, press = press](QWidget* w) { seen = answerBox(w, press); });
        EXPECT_EQ(dialogs.confirm("Delete the keyword?"), expected);
        EXPECT_EQ(seen.title, "Confirm");
        EXPECT_EQ(seen.text, "Delete the keyword?");
        EXPECT_EQ(seen.buttons, (QStringList{"No", "Yes"}));
    }
}

TEST(QtDialogsTest, MessageHasOneOkButtonAndInputReturnsTheTextOrCancel)
{
    app();
    QtDialogs dialogs;
    BoxSeen seen;
    whenModal([&](QWidget* w) { seen = answerBox(w, QMessageBox::Ok); });
    dialogs.message("Keyword added");
    EXPECT_EQ(seen.text, "Keyword added");
    EXPECT_EQ(seen.buttons, QStringList{"OK"});

    QString caption, label;
    whenModal([&](QWidget* w) {
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        caption = input->windowTitle();
        label = input->labelText();
        input->setTextValue("red shoes");
        input->accept();
    });
    bool ok = false;
    // The callback sets the text and accepts, so inputText returns "red shoes" with ok set to
    // true.
    EXPECT_EQ(dialogs.inputText("Add Keyword", "Enter a keyword or phrase to track", "", &ok), "red shoes");
    EXPECT_TRUE(ok);
    EXPECT_EQ(caption, "Add Keyword");
    EXPECT_EQ(label, "Enter a keyword or phrase to track");

    // A QInputDialog is a QDialog, so reject() cancels it; inputText then gives back the default
    // it was passed ("typed before") with ok false.
    whenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(dialogs.inputText("Add Keyword", "Enter", "typed before", &ok), "typed before");
    EXPECT_FALSE(ok);
}

// Nothing is shown on screen here, so app() is not needed.
TEST(ScriptedDialogsTest, AnswersFromItsQueuesAndRecordsEveryQuestion)
{
    ScriptedDialogs scripted;
    EXPECT_NE(&Dialogs::instance(), &scripted);
    {
        Dialogs::ScopedInstance use(scripted);
        Dialogs& d = Dialogs::instance();
        EXPECT_EQ(&d, &scripted);
        scripted.addConfirm(true);
        scripted.addInput("boots");
        scripted.addInput("", false);
        EXPECT_TRUE(d.confirm("Sure?"));
        // The confirm queue holds just one answer, so this second question finds it empty and gets
        // No.
        EXPECT_FALSE(d.confirm("Again?")); // nothing queued: No
        bool ok = false;
        EXPECT_EQ(d.inputText("Add Keyword", "Enter", "", &ok), "boots");
        EXPECT_TRUE(ok);
        EXPECT_EQ(d.inputText("Add Keyword", "Enter", "dflt", &ok), "dflt");
        EXPECT_FALSE(ok);
        d.message("Done");
        d.showError("Boom");
    }
    EXPECT_NE(&Dialogs::instance(), &scripted);
    // Of the six questions asked, only "Again?" found nothing queued for it.
    EXPECT_EQ(scripted.unanswered(), 1);
    ASSERT_EQ(scripted.asked().size(), 6u);
    EXPECT_EQ(scripted.asked()[0].caption, "Confirm");
    EXPECT_EQ(scripted.asked()[2].caption, "Add Keyword");
    EXPECT_EQ(scripted.texts(ScriptedDialogs::Kind::Confirm), (std::vector<QString>{"Sure?", "Again?"}));
    EXPECT_EQ(scripted.texts(ScriptedDialogs::Kind::Message), std::vector<QString>{"Done"});
    EXPECT_EQ(scripted.texts(ScriptedDialogs::Kind::Error), std::vector<QString>{"Boom"});
}

TEST(SideBarTest, ClicksReportIndexAndTagButSelectingFromCodeDoesNot)
{
    app();
    SideBar bar;
    bar.resize(70, 400);
    const QStringList captions{"Lookup Ranking", "Manage Keywords", "Ranking History", "Market Share"};
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(bar.addItem(QIcon(), captions[i], i + 1), i);
    EXPECT_EQ(bar.iconSize(), QSize(32, 32));
    EXPECT_EQ(bar.itemTag(2), 3);
    EXPECT_EQ(bar.itemTag(9), 0);
    bar.show();
    QApplication::processEvents();

    std::vector<std::pair<int, int>> clicks;
    QObject::connect(&bar, &SideBar::itemClicked, [&](int index, int tag) { clicks.emplace_back(index, tag); });
    // Selecting from code does not emit itemClicked, so clicks stays empty.
    bar.setSelectedIndex(1);
    EXPECT_EQ(bar.selectedIndex(), 1);
    EXPECT_TRUE(clicks.empty());

    // Aims at the centre of item 3, "Market Share". The press carries LeftButton in its button
    // state and the release carries NoButton, as a real click does.
    const QPoint at = bar.visualItemRect(bar.item(3)).center();
    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(at), QPointF(bar.viewport()->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar.viewport(), &e);
    }
    EXPECT_EQ(clicks, (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_EQ(bar.selectedIndex(), 3);
}

} // namespace
