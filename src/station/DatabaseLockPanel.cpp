#include "DatabaseLockPanel.h"

#include "Ui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DatabaseLockPanel::DatabaseLockPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("datenbank_gesperrt"));
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("DatabaseLockPanel { background: white; }"));
    auto* outer = new QGridLayout(this);
    auto* box = new QFrame;
    box->setFrameShape(QFrame::StyledPanel);
    box->setFixedWidth(560);
    auto* v = new QVBoxLayout(box);
    auto* title = new QLabel(QStringLiteral("Keine Datenbank – die Station ist gesperrt"));
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold; color: #b01818;"));
    meldung = Ui::named(new QLabel, "datenbank_meldung");
    meldung->setWordWrap(true);
    meldung->setTextFormat(Qt::PlainText);
    meldung->setTextInteractionFlags(Qt::TextSelectableByMouse);
    meldung->setAccessibleDescription(title->text());
    erneut = Ui::named(new QPushButton(QStringLiteral("Erneut versuchen")), "datenbank_erneut");

    auto* newBox = new QGroupBox(QStringLiteral("Neue Datenbank (nur Superuser)"));
    auto* g = new QGridLayout(newBox);
    benutzername = Ui::named(new QLineEdit, "datenbank_benutzer");
    kennwort = Ui::named(new QLineEdit, "datenbank_kennwort");
    kennwort->setEchoMode(QLineEdit::Password);
    neu = Ui::named(new QPushButton(QStringLiteral("Neue Datenbank anlegen …")), "datenbank_neu");
    g->addWidget(Ui::buddy(QStringLiteral("Benutzername:"), benutzername), 0, 0);
    g->addWidget(benutzername, 0, 1);
    g->addWidget(Ui::buddy(QStringLiteral("Kennwort:"), kennwort), 1, 0);
    g->addWidget(kennwort, 1, 1);
    g->addWidget(neu, 2, 1, Qt::AlignRight);
    m_newBox = newBox;

    v->addWidget(title);
    v->addWidget(meldung);
    v->addWidget(erneut, 0, Qt::AlignRight);
    v->addSpacing(12);
    v->addWidget(newBox);
    outer->addWidget(box, 0, 0, Qt::AlignCenter);
    // Enter tries again; the new database is only ever a deliberate click.
    erneut->setDefault(true);
    neu->setAutoDefault(false);
    hide();
}

void DatabaseLockPanel::showProblem(const QString& text, bool missing, bool superuserKnown)
{
    meldung->setText(text);
    m_newBox->setVisible(missing);
    neu->setEnabled(superuserKnown);
    neu->setToolTip(superuserKnown ? QString()
                                   : QStringLiteral("Diese Station kennt keinen Superuser, der eine neue Datenbank "
                                                    "anlegen dürfte."));
    kennwort->clear();
    show();
    raise();
    erneut->setFocus();
}
