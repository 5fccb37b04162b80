/*
 * Implements Prompt with modal Qt dialogs that are parented to the active window and titled with
 * the application's display name. Messages, errors and confirmations all go through the one
 * QMessageBox helper, box. The reason and text questions share askLine and differ only in object
 * names, labels, the proposal and whether the go button may be the default.
 */
#include "WidgetPrompt.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Texts hold names from the database: shown as they are, never read as markup.
int box(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons,
        QMessageBox::StandardButton byDefault)
{
    // When no window is active the parent is null, and the box then opens as a top-level window.
    QMessageBox b(icon, QApplication::applicationDisplayName(), text, buttons, QApplication::activeWindow());
    b.setTextFormat(Qt::PlainText);
    if (byDefault != QMessageBox::NoButton)
        b.setDefaultButton(byDefault);
    // Returns the value of the standard button that was pressed.
    return b.exec();
}

} // namespace

void WidgetPrompt::message(const QString& text)
{
    box(QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void WidgetPrompt::error(const QString& text)
{
    box(QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool WidgetPrompt::confirm(const QString& text)
{
    // A confirmation shows the critical icon and makes Cancel the default, so Enter cancels. Only
    // a press on Ok yields true.
    return box(QMessageBox::Critical, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

namespace {

// A question with one line to type: the line's own button acts only once something is typed. A
// destructive one is never the default; Enter then cancels.
struct LineQuestion
{
    // The object names are Latin-1 C strings and are converted with fromLatin1 when they are set.
    const char* dialogName;
    QString question, label, proposal;
    const char* editName;
    QString goCaption;
    const char* goName;
    bool destructive;
};

std::optional<QString> askLine(const LineQuestion& q, int maxLength)
{
    QDialog d(QApplication::activeWindow());
    d.setObjectName(QString::fromLatin1(q.dialogName));
    d.setWindowTitle(QApplication::applicationDisplayName());
    auto* v = new QVBoxLayout(&d);
    auto* text = new QLabel(q.question);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* edit = new QLineEdit(q.proposal);
    edit->setObjectName(QString::fromLatin1(q.editName));
    edit->setMaxLength(maxLength);
    edit->selectAll();
    auto* caption = new QLabel(q.label);
    caption->setBuddy(edit);
    auto* buttons = new QDialogButtonBox;
    QPushButton* go = buttons->addButton(q.goCaption, QDialogButtonBox::AcceptRole);
    go->setObjectName(QString::fromLatin1(q.goName));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("abbrechen"));
    // A destructive go button also loses autoDefault, so Enter does not press it even while it has
    // the focus.
    if (q.destructive) {
        go->setAutoDefault(false);
        cancel->setDefault(true);
    } else {
        go->setDefault(true);
    }
    // The go button is enabled only while the edit holds something other than blanks. The
    // connection below checks this again on every change.
    go->setEnabled(!q.proposal.trimmed().isEmpty());
    QObject::connect(edit, &QLineEdit::textChanged, go, [go](const QString& t) { go->setEnabled(!t.trimmed().isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(text);
    v->addWidget(caption);
    v->addWidget(edit);
    v->addWidget(buttons);
    edit->setFocus();
    // The result is trimmed: for example, "  Kabel  " comes back as "Kabel". Blank text counts as
    // cancelled as well.
    if (d.exec() != QDialog::Accepted || edit->text().trimmed().isEmpty())
        return std::nullopt;
    return edit->text().trimmed();
}

} // namespace

std::optional<QString> WidgetPrompt::reason(const QString& question, const QString& action)
{
    // No proposal is given, the go button carries the caller's action, and the question is
    // destructive, so Cancel is the default.
    return askLine({"grund_dialog", question, QStringLiteral("Grund (wird im Wiegeprotokoll festgehalten):"), {}, "grund",
                    action, "ausfuehren", true},
                   ReasonLength);
}

std::optional<QString> WidgetPrompt::text(const QString& question, const QString& label, const QString& proposal)
{
    // Offers a proposal, makes OK the default and uses the same ReasonLength limit as reason.
    return askLine({"text_dialog", question, label, proposal, "text", QStringLiteral("OK"), "ok", false}, ReasonLength);
}
