/*
 * Search dialogs for companies, vehicles and products. SearchWindow owns a query, a QueryModel
 * over it and a table grid; each subclass writes its filters into the query in buildStatement, and
 * search() opens it, reloads the model and selects the first row. A search runs at every showing,
 * on Enter in a filter, on the search button, and after a create or edit dialog. Taking a row
 * over, by button, double click or Enter on the grid, writes it into the shared Selection and
 * accepts. ItemSearchWindow builds the common vehicle and product layout, so the two concrete
 * windows only supply their statement and take-over.
 */
#include "SearchWindows.h"

#include "Access.h"
#include "Database.h"
#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "ItemWindows.h"
#include "Modal.h"
#include "Prompt.h"
#include "Selection.h"
#include "Tfirmaanlegen.h"
#include "Ui.h"
#include "Vehicles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using ErrorBoundary::guard;
using Ui::buddy;
using Ui::named;

// m_model is built over m_query in the initialiser list, so m_query must stay declared before
// m_model; the grid is created without a parent and is reparented when a subclass puts it into its
// layout.
SearchWindow::SearchWindow(Database& db, const char* name, const QString& caption, const char* gridName,
                           std::vector<QueryModel::Column> columns, QWidget* parent)
    : QDialog(parent), m_db(db), m_query(db), m_model(m_query, std::move(columns)),
      m_grid(named(new QTableView, gridName))
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);
    // Columns are name and header pairs; the model shows only these columns of the query.
    m_grid->setModel(&m_model);
    Ui::setupGrid(m_grid, caption);
    resize(820, 560);
}

void SearchWindow::search()
{
    // The statement is rebuilt before every open, so each search uses the filter values as they
    // are now.
    buildStatement(m_query);
    try {
        m_query.open();
    } catch (const DatabaseError& e) {
        // On failure the query is closed and the model reloaded, so the grid shows no rows rather
        // than the previous result, then the statement is shown.
        m_query.close();
        m_model.reload();
        Prompt::instance().message(e.statement());
        return;
    }
    m_model.reload();
    // Row 0 becomes current, so Enter or the take-over button acts on the first hit without a
    // click.
    Ui::selectRow(m_grid, 0);
}

bool SearchWindow::hasSelection() const
{
    // queryRow maps the view's current row to a query row; a negative result, for example on an
    // empty grid, means nothing is selected.
    return m_model.queryRow(Ui::currentRow(m_grid)) >= 0;
}

Field SearchWindow::selectedField(const QString& name) const
{
    // The column is looked up by name on every call, so any column of the query can be read, not
    // only the shown ones.
    return m_query.field(m_model.queryRow(Ui::currentRow(m_grid)), m_query.columnIndex(name));
}

void SearchWindow::keyPressEvent(QKeyEvent* event)
{
    // Other keys, Escape among them, keep the dialog's usual handling.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    QWidget* focus = focusWidget();
    // Enter on the grid takes the current row over; ErrorBoundary::run stands in for the guard
    // that connected slots get.
    if (focus == m_grid)
        ErrorBoundary::run([this] { takeOver(); });
    else if (auto* button = qobject_cast<QAbstractButton*>(focus); button && !qobject_cast<QCheckBox*>(button))
        button->click();
    // In a filter the search has run already; nothing else happens.
}

void SearchWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The base class runs first, then the search, so every showing lists the rows as they are
    // after changes made elsewhere.
    ErrorBoundary::run([this] { search(); });
}

TFirmenauswahlmaske::TFirmenauswahlmaske(Database& db, Selection& selection, Tfirmaanlegen& editor, QWidget* parent)
    : SearchWindow(db, "Firmenauswahlmaske", QStringLiteral("Firmenauswahlmaske"), "firmen",
                   {{QStringLiteral("Firmenname"), QStringLiteral("Firmenname")},
                    {QStringLiteral("Adresse"), QStringLiteral("Adresse")},
                    {QStringLiteral("plz"), QStringLiteral("plz")},
                    {QStringLiteral("ort"), QStringLiteral("Ort")},
                    {QStringLiteral("netto_ein"), QStringLiteral("Eingang kg")},
                    {QStringLiteral("netto_aus"), QStringLiteral("Ausgang kg")}},
                   parent),
      m_selection(selection), m_editor(editor)
{
    auto* g = new QGridLayout(this);
    m_edit1 = named(new QLineEdit, "Edit1");
    m_edit2 = named(new QLineEdit, "Edit2");
    m_edit3 = named(new QLineEdit, "Edit3");
    m_edit4 = named(new QLineEdit, "Edit4");
    // The four filters have no labels: each caption serves as placeholder and accessible name.
    const char* captions[] = {"Firmenname", "Adresse", "Plz", "Ort"};
    QLineEdit* edits[] = {m_edit1, m_edit2, m_edit3, m_edit4};
    for (int i = 0; i < 4; ++i) {
        edits[i]->setPlaceholderText(QString::fromLatin1(captions[i]));
        edits[i]->setAccessibleName(QString::fromLatin1(captions[i]));
        g->addWidget(edits[i], 0, i);
        // Enter in any of the four filters searches at once.
        connect(edits[i], &QLineEdit::returnPressed, this, guard([this] { search(); }));
    }
    m_inactive = named(new QCheckBox(QStringLiteral("Inaktive anzeigen")), "RadioButton1");
    m_kunde = named(new QCheckBox(QStringLiteral("Kunde")), "kunde");
    m_lieferant = named(new QCheckBox(QStringLiteral("Lieferant")), "lieferant");
    // Both roles start checked, so the first search lists customers and suppliers alike.
    m_kunde->setChecked(true);
    m_lieferant->setChecked(true);
    auto* search = named(new QPushButton(QStringLiteral("suchen")), "Button1");
    g->addWidget(m_inactive, 1, 0);
    g->addWidget(m_kunde, 1, 1);
    g->addWidget(m_lieferant, 1, 2);
    g->addWidget(search, 1, 3);
    g->addWidget(m_grid, 2, 0, 1, 4);
    auto* create = named(new QPushButton(QStringLiteral("Neue Firma anlegen")), "Button2");
    auto* change = named(new QPushButton(QStringLiteral("Firma anpassen")), "Button3");
    auto* take = named(new QPushButton(QStringLiteral("Firma übernehmen")), "Button4");
    take->setMinimumHeight(40);
    // With nullptr as default button, Enter is left to keyPressEvent and the filters'
    // returnPressed instead of pressing a button.
    Ui::defaultButton(this, nullptr);
    g->addWidget(create, 3, 0);
    g->addWidget(change, 3, 1);
    g->addWidget(take, 3, 2, 1, 2);

    // this-> is needed because the local button named search hides the method.
    connect(search, &QPushButton::clicked, this, guard([this] { this->search(); }));
    // Clicking Kunde or Lieferant searches at once; "Inaktive anzeigen" takes effect at the next
    // search.
    connect(m_kunde, &QCheckBox::clicked, this, guard([this] { this->search(); }));
    connect(m_lieferant, &QCheckBox::clicked, this, guard([this] { this->search(); }));
    connect(create, &QPushButton::clicked, this, guard([this] { Button2Click(); }));
    connect(change, &QPushButton::clicked, this, guard([this] { Button3Click(); }));
    connect(take, &QPushButton::clicked, this, guard([this] { Button4Click(); }));
    // A double click on the grid takes the row over like "Firma übernehmen".
    connect(m_grid, &QTableView::doubleClicked, this, guard([this] { Button4Click(); }));
}

void TFirmenauswahlmaske::buildStatement(Query& q)
{
    Companies::Filter f;
    f.name = m_edit1->text();
    f.address = m_edit2->text();
    f.plz = m_edit3->text();
    f.ort = m_edit4->text();
    f.inactive = m_inactive->isChecked();
    f.kunde = m_kunde->isChecked();
    f.lieferant = m_lieferant->isChecked();
    // Companies::buildSearch writes statement and bindings for the filter into q.
    Companies::buildSearch(q, f);
}

void TFirmenauswahlmaske::edit(const QString& art)
{
    // setArt loads the editor through its hidden art field: "neu" for an empty new company,
    // otherwise the company id as text.
    m_editor.setArt(art);
    Modal::run(&m_editor);
    // However the editor was closed, the grid shows what it changed.
    search();
}

void TFirmenauswahlmaske::Button2Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    edit(QStringLiteral("neu"));
}

void TFirmenauswahlmaske::Button3Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    // The selected company's id, as text, becomes the editor's art, which loads that company.
    if (hasSelection())
        edit(selectedField(QStringLiteral("id")).asText());
}

void TFirmenauswahlmaske::Button4Click()
{
    // Taking over needs Weigh access, not MasterData, since it only fills the selection for
    // weighing.
    if (!Access::check(Access::Action::Weigh))
        return;
    if (!hasSelection())
        return;
    auto t = [this](const char* c) { return selectedField(QString::fromLatin1(c)).asText(); };
    // The last argument true clears the company's hand marker, so a quick entry typed before is
    // replaced by the chosen row.
    m_selection.setCompany(selectedField(QStringLiteral("id")).asInt(), t("Firmenname"), t("Adresse"), t("plz"),
                           t("ort"), true);
    // The company's RFID_Material and RFID_Fahrzeug columns are its preferred product and vehicle
    // ids; 0 means none, and applyPreferences skips that lookup.
    m_selection.applyPreferences(m_db, selectedField(QStringLiteral("RFID_Material")).asInt(),
                                 selectedField(QStringLiteral("RFID_Fahrzeug")).asInt(), true);
    accept();
}

// The grid shows nameColumn under its own name, followed by the incoming and outgoing net weights.
ItemSearchWindow::ItemSearchWindow(Database& db, Selection& selection, const char* name, const QString& caption,
                                   const char* gridName, const QString& noun, const QString& nameColumn,
                                   QDialog& create, QDialog& edit, std::function<void(const QString&)> setEditId,
                                   QWidget* parent)
    : SearchWindow(db, name, caption, gridName,
                   {{nameColumn, nameColumn},
                    {QStringLiteral("netto_ein"), QStringLiteral("Eingang kg")},
                    {QStringLiteral("netto_aus"), QStringLiteral("Ausgang kg")}},
                   parent),
      m_selection(selection), m_create(create), m_edit(edit), m_setEditId(std::move(setEditId))
{
    auto* g = new QGridLayout(this);
    m_filter = named(new QLineEdit, "Edit1");
    // The filter gets the noun as accessible name, for example "Fahrzeug".
    m_filter->setAccessibleName(noun);
    auto* search = named(new QPushButton(QStringLiteral("suchen")), "Button1");
    m_inactive = named(new QCheckBox(QStringLiteral("Inaktive anzeigen")), "CheckBox1");
    g->addWidget(buddy(noun + QLatin1Char(':'), m_filter), 0, 0);
    g->addWidget(m_filter, 0, 1);
    g->addWidget(search, 0, 2);
    g->addWidget(m_inactive, 1, 1);
    g->addWidget(m_grid, 2, 0, 1, 3);
    auto* change = named(new QPushButton(noun + QStringLiteral(" anpassen")), "Button3");
    auto* add = named(new QPushButton(QStringLiteral("Neues ") + noun + QStringLiteral(" anlegen")), "Button2");
    auto* take = named(new QPushButton(noun + QStringLiteral(" übernehmen")), "Button4");
    take->setMinimumHeight(40);
    Ui::defaultButton(this, nullptr);
    g->addWidget(change, 3, 0);
    g->addWidget(add, 3, 1);
    g->addWidget(take, 3, 2);
    // Changing "Inaktive anzeigen" alone does not search.
    connect(search, &QPushButton::clicked, this, guard([this] { this->search(); }));
    connect(m_filter, &QLineEdit::returnPressed, this, guard([this] { this->search(); }));
    connect(add, &QPushButton::clicked, this, guard([this] { Button2Click(); }));
    connect(change, &QPushButton::clicked, this, guard([this] { Button3Click(); }));
    connect(take, &QPushButton::clicked, this, guard([this] { Button4Click(); }));
    connect(m_grid, &QTableView::doubleClicked, this, guard([this] { Button4Click(); }));
}

QString ItemSearchWindow::filterText() const
{
    return m_filter->text();
}

bool ItemSearchWindow::showInactive() const
{
    return m_inactive->isChecked();
}

void ItemSearchWindow::Button2Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    // The grid is searched again only when the create dialog was accepted; a cancelled one leaves
    // it as it was.
    if (Modal::run(&m_create) == QDialog::Accepted)
        search();
}

void ItemSearchWindow::Button3Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    if (!hasSelection())
        return;
    // The id reaches the edit dialog before it is shown, so its load has already filled the fields
    // when it opens.
    m_setEditId(selectedField(QStringLiteral("id")).asText());
    if (Modal::run(&m_edit) == QDialog::Accepted)
        search();
}

TFahrzeugauswahlmaske::TFahrzeugauswahlmaske(Database& db, Selection& selection, Tfahrzeuganlegen& create,
                                             Tfahrzeuganpassen& edit, QWidget* parent)
    : ItemSearchWindow(
          db, selection, "Fahrzeugauswahlmaske", QStringLiteral("Fahrzeugauswahlmaske"), "fahrzeug",
          QStringLiteral("Fahrzeug"), QStringLiteral("Fahrzeugbeschreibung"), create, edit,
          [&edit](const QString& id) { edit.setId(id); }, parent)
{
}

void TFahrzeugauswahlmaske::buildStatement(Query& q)
{
    // The filter text and the inactive flag are all the vehicle search uses.
    Vehicles::buildSearch(q, filterText(), showInactive());
}

void TFahrzeugauswahlmaske::Button4Click()
{
    if (!Access::check(Access::Action::Weigh))
        return;
    if (!hasSelection())
        return;
    // The tare of the weight panel stays: only the company take-over and a tag bring a tare.
    m_selection.setVehicle(selectedField(QStringLiteral("id")).asInt(),
                           selectedField(QStringLiteral("Fahrzeugbeschreibung")).asText(), true);
    accept();
}

Tproduktauswahlmaske::Tproduktauswahlmaske(Database& db, Selection& selection, Tproduktanlegen& create,
                                           Tproduktanpassen& edit, QWidget* parent)
    : ItemSearchWindow(
          db, selection, "produktauswahlmaske", QStringLiteral("Produktauswahlmaske"), "produkt",
          QStringLiteral("Produkt"), QStringLiteral("Artikelbezeichnung"), create, edit,
          [&edit](const QString& id) { edit.setId(id); }, parent)
{
}

void Tproduktauswahlmaske::buildStatement(Query& q)
{
    // Same filter as the vehicle search, against the products.
    Products::buildSearch(q, filterText(), showInactive());
}

void Tproduktauswahlmaske::Button4Click()
{
    if (!Access::check(Access::Action::Weigh))
        return;
    if (!hasSelection())
        return;
    // true clears the product's hand marker before the chosen row is written.
    m_selection.setProduct(selectedField(QStringLiteral("id")).asInt(),
                           selectedField(QStringLiteral("Artikelbezeichnung")).asText(), true);
    accept();
}
