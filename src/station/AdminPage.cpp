/*
 * Builds the administration page: group boxes for the scale, the RFID reader and screen
 * coordinates, and the software identity and database, plus a quick-entry table and a user table.
 * Small helpers create the widgets with object names and accessible names, and the page keeps them
 * in its members. The constructor connects no signals.
 */
#include "AdminPage.h"

#include "UserGrid.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "SoftwareIdentity.h"
#include <QTableView>

namespace {

// Returns the widget it was given, so creating, naming and assigning fit in one expression.
template <typename W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Ties the label to w, so accessibility tools report the label's text for w.
QLabel* buddy(const QString& text, QWidget* w)
{
    auto* l = new QLabel(text);
    l->setBuddy(w);
    return l;
}

// Reply memos stay at most 60 pixels high and do not wrap, so a long fixed-column reply line stays
// on one row.
QPlainTextEdit* memo(const char* name, const QString& accessible)
{
    auto* m = named(new QPlainTextEdit, name);
    m->setAccessibleName(accessible);
    m->setMaximumHeight(60);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// Tables sort by header click and stretch their last column over the remaining width. The 90-pixel
// minimum height is later lowered for the quick-entry grid.
QTableView* grid(const char* name, const QString& accessible)
{
    auto* g = named(new QTableView, name);
    g->setAccessibleName(accessible);
    g->setSortingEnabled(true);
    g->horizontalHeader()->setStretchLastSection(true);
    g->setMinimumHeight(90);
    return g;
}

} // namespace

AdminPage::AdminPage(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QGridLayout(this);

    auto* scaleBox = new QGroupBox(QStringLiteral("Waage"));
    auto* sg = new QGridLayout(scaleBox);
    // Starts with "READ", the same text the read cycle uses as its default request.
    waagenanfrage = named(new QLineEdit(QStringLiteral("READ")), "Waagenanfrage");
    gewichtsprotokoll = named(new QCheckBox(QStringLiteral("Gewicht im Serverfenster anzeigen")), "gewichtsprotokoll");
    wiegeart = named(new QLineEdit, "wiegeart");
    ausloeser = memo("waage_antwort_ausloeser", QStringLiteral("Waagenantwort Wiegung"));
    laufend = memo("waage_antwort_laufend", QStringLiteral("Waagenantwort laufend"));
    memo1 = memo("Memo1", QStringLiteral("Memo"));
    alibitext = named(new QLineEdit, "Alibitext");
    // Object names and captions differ here: the names are Button13, Button12 and CheckBox1, not
    // the button texts.
    simulationAlibi = named(new QPushButton(QStringLiteral("Simulation Alibi")), "Button13");
    simulationWeight = named(new QPushButton(QStringLiteral("Simulation Weight only")), "Button12");
    dauertest = named(new QCheckBox(QStringLiteral("Waage dauertest")), "CheckBox1");
    sg->addWidget(buddy(QStringLiteral("Waagenanfrage:"), waagenanfrage), 0, 0);
    sg->addWidget(waagenanfrage, 0, 1);
    sg->addWidget(gewichtsprotokoll, 0, 2);
    sg->addWidget(buddy(QStringLiteral("Wiegeart:"), wiegeart), 1, 0);
    sg->addWidget(wiegeart, 1, 1);
    // Aligned to the top, so the label stays beside the first line of the memo next to it.
    auto* replyLabel = buddy(QStringLiteral("Waagenantwort:"), ausloeser);
    sg->addWidget(replyLabel, 2, 0, Qt::AlignTop);
    sg->addWidget(ausloeser, 2, 1);
    sg->addWidget(laufend, 2, 2);
    sg->addWidget(memo1, 3, 1, 1, 2);
    sg->addWidget(buddy(QStringLiteral("Alibinr:"), alibitext), 4, 0);
    sg->addWidget(alibitext, 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(simulationAlibi);
    buttons->addWidget(simulationWeight);
    buttons->addWidget(dauertest);
    sg->addLayout(buttons, 4, 2);
    // Rows of the page: scale 0, reader 1, quick-entry grid 2, user grid 3, Eichrecht box 4. Each
    // spans both columns.
    layout->addWidget(scaleBox, 0, 0, 1, 2);

    auto* readerBox = new QGroupBox(QStringLiteral("RFID und Bildschirm"));
    auto* rg = new QGridLayout(readerBox);
    graireader = named(new QLineEdit, "graireader");
    fehllesung = named(new QPushButton(QStringLiteral("Fehllesung")), "Button15");
    blockauslesen = named(new QPushButton(QStringLiteral("Blockauslesen")), "Button14");
    koordinaten = named(new QLabel(QStringLiteral("x/Y")), "Label33");
    abfragen = named(new QPushButton(QStringLiteral("abfragen")), "Button17");
    rg->addWidget(buddy(QStringLiteral("Grai Reader:"), graireader), 0, 0);
    rg->addWidget(graireader, 0, 1);
    rg->addWidget(fehllesung, 0, 2);
    rg->addWidget(blockauslesen, 0, 3);
    auto* coordLabel = new QLabel(QStringLiteral("Bildschirmkoordinaten:"));
    // This label is the buddy of the query button, not of the x/Y label it stands in front of.
    coordLabel->setBuddy(abfragen);
    rg->addWidget(coordLabel, 1, 0);
    rg->addWidget(koordinaten, 1, 1);
    rg->addWidget(abfragen, 1, 2);
    layout->addWidget(readerBox, 1, 0, 1, 2);

    // For an inspector: the program that runs, and the check of the weighing journal.
    auto* trustBox = new QGroupBox(QStringLiteral("Eichrecht"));
    auto* tg = new QGridLayout(trustBox);
    softwarekennung = named(new QLabel, "softwarekennung");
    softwarekennung->setTextInteractionFlags(Qt::TextSelectableByMouse);
    softwarekennung->setWordWrap(true);
    // Selectable by mouse, so the version and program hash from SoftwareIdentity can be copied.
    softwarekennung->setText(QStringLiteral("Pondamir %1, SHA-256 des Programms: %2")
                                 .arg(SoftwareIdentity::version(), SoftwareIdentity::programHash()));
    protokollPruefen = named(new QPushButton(QStringLiteral("Protokoll prüfen")), "protokoll_pruefen");
    auto* idLabel = new QLabel(QStringLiteral("Softwarekennung:"));
    tg->addWidget(idLabel, 0, 0);
    tg->addWidget(softwarekennung, 0, 1);
    tg->addWidget(protokollPruefen, 0, 2);
    // Where the weighings are kept: the file, or the server that several stations share.
    datenbank = named(new QLabel, "datenbank");
    datenbank->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tg->addWidget(new QLabel(QStringLiteral("Datenbank:")), 1, 0);
    tg->addWidget(datenbank, 1, 1, 1, 2);
    // Column 1 takes all spare width, so the identity text wraps there instead of pushing the
    // button aside.
    tg->setColumnStretch(1, 1);
    layout->addWidget(trustBox, 4, 0, 1, 2);

    schnelleingabeGrid = grid("DBGrid1", QStringLiteral("Schnelleingabe"));
    benutzerGrid = grid("cxGrid1", QStringLiteral("Benutzer"));
    // The UserGrid is built on benutzerGrid, and it is the UserGrid that goes into the layout at
    // row 3.
    userGrid = new UserGrid(benutzerGrid);
    // The quick-entry grid shows one row, the user grid needs the width of its four columns.
    schnelleingabeGrid->setMinimumHeight(60);
    // These replace the 90-pixel minimum from grid(), keeping this table between 60 and 80 pixels
    // high.
    schnelleingabeGrid->setMaximumHeight(80);
    layout->addWidget(schnelleingabeGrid, 2, 0, 1, 2);
    layout->addWidget(userGrid, 3, 0, 1, 2);
    // Only row 3 stretches, so extra height goes to the user grid.
    layout->setRowStretch(3, 1);
}
