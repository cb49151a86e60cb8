/*
 * Shows and saves two preferences from the settings file: the background-processing flag and the
 * market-share report depth. The constructor builds the check box, the depth box and two buttons,
 * then FormCreate loads the stored values, or the defaults from Settings when the file has none.
 * Ok asks before turning background processing off, checks that the depth's leading number lies in
 * 1 to 5000, then writes both values and accepts; a refusal at either step leaves the dialog open.
 * Enter and Escape are swallowed, so neither key ends the dialog.
 */
#include "desktop/TfrmPreferences.h"

#include "desktop/ExceptionBox.h"
#include "desktop/WindowPlacement.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"
#include "widgets/Dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <cstdlib>

namespace quorist::desktop {

namespace {

// Inclusive bounds for the depth's leading number; the message in btnOkClick quotes the same 1 and
// 5000.
constexpr long MinimumDepth = 1;
constexpr long MaximumDepth = 5000;

} // namespace

TfrmPreferences::TfrmPreferences(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));

    auto* layout = new QGridLayout(this);
    cbAllowBackground = new QCheckBox(QStringLiteral("Allow background process to update rankings"), this);
    cbAllowBackground->setObjectName(QStringLiteral("cbAllowBackground"));
    layout->addWidget(cbAllowBackground, 0, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Market Share Report Depth:"), this), 1, 0);
    edReportDepth = new QLineEdit(this);
    edReportDepth->setObjectName(QStringLiteral("edReportDepth"));
    edReportDepth->setMaximumWidth(70);
    layout->addWidget(edReportDepth, 1, 1);
    layout->setRowStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("&Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // With auto-default and default both off, no button becomes the one that Return presses.
    for (QPushButton* button : {btnOk, btnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons, 3, 0, 1, 2);

    // 290 by 153, wider only when the system's font would cut the check box's text.
    setFixedSize(QSize(290, 153).expandedTo(QSize(layout->sizeHint().width(), 0)));
    centreOnScreen(*this);

    // A single-line box: text that arrives with line breaks (pasted, or set) keeps only what
    // stands before the first of them, so nothing typed here can start a new settings line.
    connect(edReportDepth, &QLineEdit::textChanged, this, [this](const QString& text) {
        // For a pasted "12\n34" the break is at index 2 and the box keeps "12"; setText raises
        // textChanged again, which finds no break and stops.
        const qsizetype lineBreak = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
        if (lineBreak >= 0)
            edReportDepth->setText(text.left(lineBreak));
    });
    connect(btnOk, &QPushButton::clicked, this, &TfrmPreferences::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Runs after the textChanged connection, so a stored depth holding a line break is cut as it
    // is loaded.
    FormCreate();
}

void TfrmPreferences::FormCreate()
{
    const IniFile ini;
    cbAllowBackground->setChecked(ini.ReadBool(settings::SectionPreferences, settings::KeyAllowBackgroundProcess,
                                               settings::DefaultAllowBackgroundProcess));
    // The default depth goes through to_string, so the box shows its digits when the file has no
    // such key.
    edReportDepth->setText(QString::fromStdString(
        ini.ReadString(settings::SectionPreferences, settings::KeyMarketShareReportDepth,
                       std::to_string(settings::DefaultMarketShareReportDepth))));
}

long TfrmPreferences::leadingNumber(const QString& text)
{
    const std::string bytes = text.toStdString();
    // Out of the range of long, strtol gives its limit, which the depth test refuses.
    return std::strtol(bytes.c_str(), nullptr, 10);
}

void TfrmPreferences::btnOkClick()
{
    RunHandler([this] {
        widgets::Dialogs& dialogs = widgets::Dialogs::instance();
        // Turning background processing off needs a yes; a no puts the tick back and nothing is
        // written, the depth included.
        if (!cbAllowBackground->isChecked()) {
            if (!dialogs.confirm(QStringLiteral(
                    "If you don't allow background processing, your keywords won't be maintained over time for you.  "
                    "Are you sure you want background processing turned off?"))) {
                cbAllowBackground->setChecked(true);
                return;
            }
        }

        // For example "0" or "" gives 0 and "6000" gives 6000, both refused below, while "25
        // sites" gives 25 and passes.
        const long depth = leadingNumber(edReportDepth->text());
        if (depth < MinimumDepth || depth > MaximumDepth) {
            dialogs.message(QStringLiteral("Market Share report depth must be between 1 and 5000 sites."));
            edReportDepth->setFocus();
            return;
        }

        // A refused write raises "Unable to write to ..." and the dialog stays open.
        IniFile ini;
        // Both values are written only after both checks pass; the depth box's text is stored as
        // it stands, not the number read from it.
        ini.WriteBool(settings::SectionPreferences, settings::KeyAllowBackgroundProcess, cbAllowBackground->isChecked());
        ini.WriteString(settings::SectionPreferences, settings::KeyMarketShareReportDepth,
                        edReportDepth->text().toStdString());
        accept();
    });
}

void TfrmPreferences::keyPressEvent(QKeyEvent* event)
{
    // Escape would reject the dialog and Return or Enter could press a button; accepting the event
    // here ends its travel.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace quorist::desktop
