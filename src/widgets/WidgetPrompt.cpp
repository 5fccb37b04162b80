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
    QMessageBox b(icon, QApplication::applicationDisplayName(), text, buttons, QApplication::activeWindow());
    b.setTextFormat(Qt::PlainText);
    if (byDefault != QMessageBox::NoButton)
        b.setDefaultButton(byDefault);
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
    return box(QMessageBox::Critical, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) ==
           QMessageBox::Ok;
}

std::optional<QString> WidgetPrompt::reason(const QString& question, const QString& action)
{
    QDialog d(QApplication::activeWindow());
    d.setObjectName(QStringLiteral("grund_dialog"));
    d.setWindowTitle(QApplication::applicationDisplayName());
    auto* v = new QVBoxLayout(&d);
    auto* text = new QLabel(question);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("grund"));
    edit->setMaxLength(ReasonLength);
    auto* label = new QLabel(QStringLiteral("Grund (wird im Wiegeprotokoll festgehalten):"));
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox;
    QPushButton* go = buttons->addButton(action, QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("ausfuehren"));
    QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("abbrechen"));
    // The destructive button is never the default, and acts only with a reason.
    go->setAutoDefault(false);
    go->setEnabled(false);
    cancel->setDefault(true);
    QObject::connect(edit, &QLineEdit::textChanged, go, [go](const QString& t) { go->setEnabled(!t.trimmed().isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(text);
    v->addWidget(label);
    v->addWidget(edit);
    v->addWidget(buttons);
    edit->setFocus();
    if (d.exec() != QDialog::Accepted || edit->text().trimmed().isEmpty())
        return std::nullopt;
    return edit->text().trimmed();
}

std::optional<QString> WidgetPrompt::text(const QString& question, const QString& label, const QString& proposal)
{
    QDialog d(QApplication::activeWindow());
    d.setObjectName(QStringLiteral("text_dialog"));
    d.setWindowTitle(QApplication::applicationDisplayName());
    auto* v = new QVBoxLayout(&d);
    auto* text = new QLabel(question);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* edit = new QLineEdit(proposal);
    edit->setObjectName(QStringLiteral("text"));
    edit->setMaxLength(ReasonLength);
    edit->selectAll();
    auto* caption = new QLabel(label);
    caption->setBuddy(edit);
    auto* buttons = new QDialogButtonBox;
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("abbrechen"));
    ok->setEnabled(!proposal.trimmed().isEmpty());
    QObject::connect(edit, &QLineEdit::textChanged, ok,
                     [ok](const QString& t) { ok->setEnabled(!t.trimmed().isEmpty()); });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    v->addWidget(text);
    v->addWidget(caption);
    v->addWidget(edit);
    v->addWidget(buttons);
    edit->setFocus();
    if (d.exec() != QDialog::Accepted || edit->text().trimmed().isEmpty())
        return std::nullopt;
    return edit->text().trimmed();
}
