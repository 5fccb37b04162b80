/*
 * Four small master-data dialogs: two create a vehicle or a product row, and two edit an existing
 * one. Each edit dialog keeps the row's id in a hidden line edit, and setting it through setId
 * fires textChanged, which runs load to open the row in the dialog's own query and fill the
 * widgets. The save button then writes back by the id column of that loaded row. Every click
 * handler first checks MasterData access and calls accept only after the write returned, so a
 * caller sees Accepted only when something was stored.
 */
#include "ItemWindows.h"

#include "Access.h"
#include "Database.h"
#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "GermanText.h"
#include "Prompt.h"
#include "Ui.h"
#include "Vehicles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

using ErrorBoundary::guard;
using Ui::buddy;
using Ui::named;

namespace {

// Puts the button in column 1 of the given row, right-aligned, and hands it to Ui::defaultButton
// as the dialog's default, so Enter in any field presses it.
QPushButton* addButton(QDialog* d, QGridLayout* g, int row, const QString& text)
{
    auto* b = named(new QPushButton(text), "Button1");
    g->addWidget(b, row, 1, Qt::AlignRight);
    Ui::defaultButton(d, b);
    return b;
}

} // namespace

Tfahrzeuganlegen::Tfahrzeuganlegen(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("fahrzeuganlegen"));
    setWindowTitle(QStringLiteral("Fahrzeuganlegen"));
    auto* g = new QGridLayout(this);
    m_description = named(new QLineEdit, "beschreibung");
    m_tara = named(new QLineEdit, "tara");
    // Only number keys plus '.' and ',' get through, so both decimal separators can be typed;
    // whether the text is a valid tare is left to Vehicles::parseTara on save.
    Ui::filterNumberKeys(m_tara, QStringLiteral(".,"));
    g->addWidget(buddy(QStringLiteral("Beschreibung:"), m_description), 0, 0);
    g->addWidget(m_description, 0, 1);
    g->addWidget(buddy(QStringLiteral("Tara:"), m_tara), 1, 0);
    g->addWidget(m_tara, 1, 1);
    connect(addButton(this, g, 2, QStringLiteral("Fahrzeug hinzufügen")), &QPushButton::clicked, this,
            guard([this] { Button1Click(); }));
    resize(420, 140);
}

void Tfahrzeuganlegen::Button1Click()
{
    // Without MasterData access the dialog stays open and nothing is written.
    if (!Access::check(Access::Action::MasterData))
        return;
    double tara = 0;
    QString problem;
    // parseTara fills tara on success, or problem on failure; a failure shows problem and returns
    // before any insert, with the dialog still open.
    if (!Vehicles::parseTara(m_tara->text(), tara, problem)) {
        Prompt::instance().message(QStringLiteral("Fehlerhaftes tara: ") + problem);
        return;
    }
    try {
        // A DatabaseError from the insert shows the failing statement and returns, so accept is
        // skipped and the typed values stay for another try.
        Vehicles::insert(m_db, m_description->text(), tara);
    } catch (const DatabaseError& e) {
        Prompt::instance().message(QStringLiteral("Fehlerhaftes tara:") + e.statement());
        return;
    }
    accept();
}

// m_fahrzeug is the query that load fills and Button1Click reads the id from, so saving works only
// after a row was loaded.
Tfahrzeuganpassen::Tfahrzeuganpassen(Database& db, QWidget* parent) : QDialog(parent), m_db(db), m_fahrzeug(db)
{
    setObjectName(QStringLiteral("fahrzeuganpassen"));
    setWindowTitle(QStringLiteral("Fahrzeuganpassen"));
    auto* g = new QGridLayout(this);
    // The hidden edit has the dialog as parent but no place in the layout; it only carries the id,
    // and its textChanged is what triggers load.
    m_id = named(new QLineEdit(this), "Edit1");
    m_id->hide();
    connect(m_id, &QLineEdit::textChanged, this, guard([this](const QString& t) { load(t); }));
    m_description = named(new QLineEdit, "DBEdit1");
    m_tara = named(new QLineEdit, "DBEdit2");
    m_inactive = named(new QCheckBox(QStringLiteral("inaktiv")), "DBCheckBox1");
    g->addWidget(buddy(QStringLiteral("Beschreibung:"), m_description), 0, 0);
    g->addWidget(m_description, 0, 1);
    g->addWidget(buddy(QStringLiteral("Tara:"), m_tara), 1, 0);
    g->addWidget(m_tara, 1, 1);
    g->addWidget(m_inactive, 2, 1);
    connect(addButton(this, g, 3, QStringLiteral("Änderung speichern")), &QPushButton::clicked, this,
            guard([this] { Button1Click(); }));
    resize(420, 160);
}

void Tfahrzeuganpassen::setId(const QString& id)
{
    // The load is not called directly: it runs through the textChanged connection.
    m_id->setText(id);
}

void Tfahrzeuganpassen::load(const QString& id)
{
    // An empty id skips the query and leaves the widgets and the loaded row as they were.
    if (id.isEmpty())
        return;
    // Text that is not a number converts to 0, and 0 is bound as the id.
    m_fahrzeug.setSql(QStringLiteral("select * from fahrzeugstamm where id=?"), {id.toLongLong()});
    m_fahrzeug.open();
    m_description->setText(m_fahrzeug.field(QStringLiteral("Fahrzeugbeschreibung")).asText());
    // The tare is shown through GermanText::weight, which is the text that parseTara reads back on
    // save.
    m_tara->setText(GermanText::weight(m_fahrzeug.field(QStringLiteral("Tara")).asDouble()));
    m_inactive->setChecked(m_fahrzeug.field(QStringLiteral("inaktiv")).asBool());
}

void Tfahrzeuganpassen::Button1Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    // An empty description, or no row loaded by load, returns silently and keeps the dialog open.
    if (m_description->text().isEmpty() || !m_fahrzeug.hasCurrentRow())
        return;
    double tara = 0;
    QString problem;
    if (!Vehicles::parseTara(m_tara->text(), tara, problem)) {
        Prompt::instance().message(QStringLiteral("Fehlerhaftes tara: ") + problem);
        return;
    }
    // The row is addressed by the id column of the loaded query, not by the hidden edit's text; a
    // throw from update skips accept.
    Vehicles::update(m_db, m_fahrzeug.field(QStringLiteral("id")).asInt(), m_description->text(), tara,
                     m_inactive->isChecked());
    accept();
}

Tproduktanlegen::Tproduktanlegen(Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("produktanlegen"));
    setWindowTitle(QStringLiteral("Produktanlegen"));
    auto* g = new QGridLayout(this);
    m_name = named(new QLineEdit, "beschreibung");
    g->addWidget(buddy(QStringLiteral("Artikelbezeichnung:"), m_name), 0, 0);
    g->addWidget(m_name, 0, 1);
    connect(addButton(this, g, 1, QStringLiteral("Artikel hinzufügen")), &QPushButton::clicked, this,
            guard([this] { Button1Click(); }));
    resize(420, 110);
}

// No check on the name here: the text goes to Products::insert as typed, even when empty.
void Tproduktanlegen::Button1Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    try {
        Products::insert(m_db, m_name->text());
    } catch (const DatabaseError& e) {
        // A DatabaseError shows the statement and keeps the dialog open without accept.
        Prompt::instance().message(QStringLiteral("Fehlerhaft:") + e.statement());
        return;
    }
    accept();
}

Tproduktanpassen::Tproduktanpassen(Database& db, QWidget* parent) : QDialog(parent), m_db(db), m_produkt(db)
{
    setObjectName(QStringLiteral("produktanpassen"));
    setWindowTitle(QStringLiteral("Produktanpassen"));
    auto* g = new QGridLayout(this);
    m_id = named(new QLineEdit(this), "Edit1");
    m_id->hide();
    connect(m_id, &QLineEdit::textChanged, this, guard([this](const QString& t) { load(t); }));
    m_name = named(new QLineEdit, "DBEdit1");
    m_inactive = named(new QCheckBox(QStringLiteral("inaktiv")), "DBCheckBox1");
    g->addWidget(buddy(QStringLiteral("Artikelbezeichnung"), m_name), 0, 0);
    g->addWidget(m_name, 0, 1);
    g->addWidget(m_inactive, 1, 1);
    connect(addButton(this, g, 2, QStringLiteral("Änderung speichern")), &QPushButton::clicked, this,
            guard([this] { Button1Click(); }));
    resize(420, 130);
}

void Tproduktanpassen::setId(const QString& id)
{
    m_id->setText(id);
}

// Same scheme as the vehicle dialog: an empty id is ignored, any other text is bound as a number.
void Tproduktanpassen::load(const QString& id)
{
    if (id.isEmpty())
        return;
    m_produkt.setSql(QStringLiteral("select * from produktstamm where id=?"), {id.toLongLong()});
    m_produkt.open();
    m_name->setText(m_produkt.field(QStringLiteral("Artikelbezeichnung")).asText());
    m_inactive->setChecked(m_produkt.field(QStringLiteral("inaktiv")).asBool());
}

void Tproduktanpassen::Button1Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    // An empty name, or no row loaded, saves nothing.
    if (m_name->text().isEmpty() || !m_produkt.hasCurrentRow())
        return;
    Products::update(m_db, m_produkt.field(QStringLiteral("id")).asInt(), m_name->text(), m_inactive->isChecked());
    accept();
}
