/*
 * A dialog that creates or edits one company together with its preferred article, its preferred
 * vehicle and its assigned vehicles. The hidden art field sets the mode: "neu" clears the form and
 * covers the article and vehicle groups with a notice, while an id loads the company and, through
 * zuordnungen_laden, its assignment lists. Saving checks role, name and tag owner, then inserts or
 * updates; after an insert the dialog switches to edit mode on the new id. The picture buttons and
 * double clicks change preferences and assignments through runAssignment, which afterwards reloads
 * everything by setting the art again. Six queries feed three list models and two read-only
 * fields.
 */
#include "Tfirmaanlegen.h"

#include "Access.h"
#include "Companies.h"
#include "Database.h"
#include "DatabaseError.h"
#include "ErrorBoundary.h"
#include "PictureButton.h"
#include "Prompt.h"
#include "Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>

using ErrorBoundary::guard;
using Ui::buddy;
using Ui::named;

namespace {

// A read-only list with room for several entries; double clicks on it are connected to the
// assignment actions.
QListView* list(const char* name, const QString& accessible)
{
    auto* l = named(new QListView, name);
    l->setAccessibleName(accessible);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l->setMinimumHeight(120);
    return l;
}

// Read-only fields that show the preferred article and vehicle; a double click on them removes the
// preference.
QLineEdit* display(const char* name)
{
    auto* e = named(new QLineEdit, name);
    e->setReadOnly(true);
    return e;
}

} // namespace

Tfirmaanlegen::Tfirmaanlegen(Database& db, const QString& photoDir, QWidget* parent)
    : QDialog(parent), m_db(db), m_photoDir(photoDir), m_firmendetails(db), m_vorzugartikel(db), m_vorzugfahrzeuge(db),
      m_verfuegbare_produkte(db), m_zugeordnete_fahrzeuge(db), m_fahrzeugstamm(db),
      m_productModel(m_verfuegbare_produkte, {{QStringLiteral("Artikelbezeichnung"), QStringLiteral("Artikel")}}),
      m_assignedModel(m_zugeordnete_fahrzeuge, {{QStringLiteral("Fahrzeugbeschreibung"), QStringLiteral("Fahrzeug")}}),
      m_vehicleModel(m_fahrzeugstamm, {{QStringLiteral("Fahrzeugbeschreibung"), QStringLiteral("Fahrzeug")}})
{
    setObjectName(QStringLiteral("firmaanlegen"));
    setWindowTitle(QStringLiteral("Firma anlegen"));
    auto* outer = new QVBoxLayout(this);

    m_art = named(new QLineEdit(this), "art");
    m_art->hide();
    // Every change of the hidden text reloads; setting the same text again does not, which is why
    // reload clears it first.
    connect(m_art, &QLineEdit::textChanged, this, guard([this] { artChanged(m_art->text()); }));

    auto* info = new QGroupBox(QStringLiteral("Firmeninformation"));
    auto* ig = new QGridLayout(info);
    m_name = named(new QLineEdit, "firmenname");
    m_address = named(new QLineEdit, "adresse");
    m_plz = named(new QLineEdit, "plz");
    m_ort = named(new QLineEdit, "ort");
    m_rfid = named(new QLineEdit, "rfid");
    m_trigger = named(new QComboBox, "rfid_ausloeser");
    m_trigger->setEditable(true);
    // The combo is editable, so a trigger outside the two listed ones can be typed and is saved as
    // typed.
    m_trigger->addItems({QStringLiteral("Einzelwiegung"), QStringLiteral("Ein-Ausfahrt")});
    m_kunde = named(new QCheckBox(QStringLiteral("Kunde")), "kunde");
    m_lieferant = named(new QCheckBox(QStringLiteral("Lieferant")), "Lieferant");
    m_inaktiv = named(new QCheckBox(QStringLiteral("Inaktiv")), "Inaktiv");
    int row = 0;
    // Each label goes in column 0 and its field spans columns 1 to 3; after the six rows, row is
    // 6, where the three checkboxes go.
    for (auto [text, w] : {std::pair<const char*, QWidget*>{"Firmenname:", m_name},
                           {"Adresse:", m_address},
                           {"Plz.:", m_plz},
                           {"Ort:", m_ort},
                           {"RFID:", m_rfid},
                           {"RFID Auslöser:", m_trigger}}) {
        ig->addWidget(buddy(QString::fromUtf8(text), w), row, 0);
        ig->addWidget(w, row++, 1, 1, 3);
    }
    ig->addWidget(m_kunde, row, 1);
    ig->addWidget(m_lieferant, row, 2);
    ig->addWidget(m_inaktiv, row, 3);
    outer->addWidget(info);

    m_groups = new QWidget;
    auto* gl = new QHBoxLayout(m_groups);
    gl->setContentsMargins(0, 0, 0, 0);
    auto* articleBox = new QGroupBox(QStringLiteral("Artikel"));
    auto* ag = new QGridLayout(articleBox);
    m_prefArticle = display("DBEdit1");
    m_products = list("DBLookupListBox1", QStringLiteral("verfügbare Artikel"));
    m_products->setModel(&m_productModel);
    m_image1 = new PictureButton(QStringLiteral("Image1"), Icons::Kind::Product,
                                 QStringLiteral("Als bevorzugten Artikel setzen"), false, 28);
    m_image4 = new PictureButton(QStringLiteral("Image4"), Icons::Kind::Reset,
                                 QStringLiteral("Bevorzugten Artikel entfernen"), false, 28);
    ag->addWidget(buddy(QStringLiteral("bevorzugter Artikel:"), m_prefArticle), 0, 0);
    ag->addWidget(m_prefArticle, 1, 0);
    ag->addWidget(m_image4, 1, 1);
    ag->addWidget(buddy(QStringLiteral("verfügbare Artikel:"), m_products), 2, 0);
    ag->addWidget(m_products, 3, 0);
    ag->addWidget(m_image1, 3, 1, Qt::AlignTop);
    gl->addWidget(articleBox);

    auto* vehicleBox = new QGroupBox(QStringLiteral("Fahrzeuge"));
    auto* vg = new QGridLayout(vehicleBox);
    m_assigned = list("DBLookupListBox3", QStringLiteral("zugeordnete Fahrzeuge"));
    m_assigned->setModel(&m_assignedModel);
    m_vehicles = list("DBLookupListBox2", QStringLiteral("verfügbare Fahrzeuge"));
    m_vehicles->setModel(&m_vehicleModel);
    m_prefVehicle = display("DBEdit2");
    m_image2 = new PictureButton(QStringLiteral("Image2"), Icons::Kind::Vehicle, QStringLiteral("Fahrzeug zuordnen"),
                                 false, 28);
    m_image3 = new PictureButton(QStringLiteral("Image3"), Icons::Kind::Delete, QStringLiteral("Zuordnung entfernen"),
                                 false, 28);
    m_image5 = new PictureButton(QStringLiteral("Image5"), Icons::Kind::FirstWeighing,
                                 QStringLiteral("Als bevorzugtes Fahrzeug setzen"), false, 28);
    m_image6 = new PictureButton(QStringLiteral("Image6"), Icons::Kind::Reset,
                                 QStringLiteral("Bevorzugtes Fahrzeug entfernen"), false, 28);
    vg->addWidget(buddy(QStringLiteral("zugeordnete Fahrzeuge:"), m_assigned), 0, 0);
    vg->addWidget(buddy(QStringLiteral("verfügbare Fahrzeuge:"), m_vehicles), 0, 2);
    vg->addWidget(m_assigned, 1, 0, 3, 1);
    vg->addWidget(m_image2, 1, 1);
    vg->addWidget(m_image3, 2, 1);
    vg->addWidget(m_image5, 3, 1, Qt::AlignTop);
    vg->addWidget(m_vehicles, 1, 2, 3, 1);
    vg->addWidget(buddy(QStringLiteral("bevorzugtes Fahrzeug:"), m_prefVehicle), 4, 0);
    vg->addWidget(m_prefVehicle, 5, 0);
    vg->addWidget(m_image6, 5, 1);
    gl->addWidget(vehicleBox, 1);
    outer->addWidget(m_groups, 1);

    // The notice is a child of the groups widget, so it lies over both groups when it is raised.
    m_panel1 =
        named(new QLabel(QStringLiteral("Um Artikel und Fahrzeuge anlegen zu können, müssen Sie die Firma zuerst "
                                        "anlegen!"),
                         m_groups),
              "Panel1");
    m_panel1->setAlignment(Qt::AlignCenter);
    m_panel1->setWordWrap(true);
    m_panel1->setAutoFillBackground(true);
    m_panel1->setStyleSheet(QStringLiteral("background: #fff6d5; border: 1px solid #c8a400; font-size: 12pt;"));
    // The filter keeps the notice the size of the groups on every resize, see eventFilter.
    m_groups->installEventFilter(this);

    auto* buttons = new QHBoxLayout;
    m_save = named(new QPushButton(QStringLiteral("Firma anlegen")), "Button1");
    m_erase = named(new QPushButton(QStringLiteral("unwiederruflich löschen DSGVO")), "Button2");
    m_erase->setStyleSheet(QStringLiteral("color: #b00000;"));
    buttons->addWidget(m_erase);
    buttons->addStretch();
    buttons->addWidget(m_save);
    outer->addLayout(buttons);

    connect(m_save, &QPushButton::clicked, this, guard([this] { Button1Click(); }));
    connect(m_erase, &QPushButton::clicked, this, guard([this] { Button2Click(); }));
    connect(m_image1, &QToolButton::clicked, this, guard([this] { Image1Click(); }));
    connect(m_image2, &QToolButton::clicked, this, guard([this] { Image2Click(); }));
    connect(m_image3, &QToolButton::clicked, this, guard([this] { Image3Click(); }));
    connect(m_image4, &QToolButton::clicked, this, guard([this] { Image4Click(); }));
    connect(m_image5, &QToolButton::clicked, this, guard([this] { Image5Click(); }));
    connect(m_image6, &QToolButton::clicked, this, guard([this] { Image6Click(); }));
    connect(m_products, &QListView::doubleClicked, this, guard([this] { Image1Click(); }));
    connect(m_vehicles, &QListView::doubleClicked, this, guard([this] { Image2Click(); }));
    connect(m_assigned, &QListView::doubleClicked, this, guard([this] { Image3Click(); }));
    Ui::onDoubleClick(m_prefArticle, [this] { ErrorBoundary::run([this] { Image4Click(); }); });
    Ui::onDoubleClick(m_prefVehicle, [this] { ErrorBoundary::run([this] { Image6Click(); }); });
    resize(760, 560);
    // Enter saves, whatever has the focus; the erasure is only ever a click.
    Ui::defaultButton(this, m_save);
    // With the preferred fields still empty, the buttons that remove a preference start hidden.
    updateButtons();
}

bool Tfirmaanlegen::eventFilter(QObject* watched, QEvent* event)
{
    // The notice covers both groups whatever their size.
    if (watched == m_groups && event->type() == QEvent::Resize)
        m_panel1->setGeometry(m_groups->rect());
    // The resize is still passed on: the filter only follows it and consumes nothing.
    return QDialog::eventFilter(watched, event);
}

void Tfirmaanlegen::setArt(const QString& art)
{
    m_art->setText(art);
}

QString Tfirmaanlegen::art() const
{
    return m_art->text();
}

void Tfirmaanlegen::setTag(const QString& tag)
{
    m_rfid->setText(tag);
}

qint64 Tfirmaanlegen::companyId() const
{
    // Reads the id column of m_firmendetails, so it refers to a company only after loadCompany
    // opened its row.
    return m_firmendetails.field(QStringLiteral("id")).asInt();
}

void Tfirmaanlegen::artChanged(const QString& art)
{
    // An empty art does nothing; reload and the save after an insert set it empty first so that
    // the next value is always a change.
    if (art.isEmpty())
        return;
    if (art == QLatin1String("neu"))
        loadNew();
    else
        loadCompany(art.toLongLong());
}

void Tfirmaanlegen::loadNew()
{
    // The geometry is set here as well, because the resize filter may not have run yet for a
    // window not yet shown.
    m_panel1->setGeometry(m_groups->rect());
    m_panel1->show();
    m_panel1->raise();
    for (QLineEdit* e : {m_name, m_address, m_plz, m_ort, m_rfid})
        e->clear();
    for (QCheckBox* c : {m_kunde, m_lieferant, m_inaktiv})
        c->setChecked(false);
    m_trigger->setCurrentText(QStringLiteral("Einzelwiegung"));
    // The company and preference queries are closed, so no row of a company shown before remains.
    m_firmendetails.close();
    m_vorzugartikel.close();
    m_vorzugfahrzeuge.close();
    m_zugeordnete_fahrzeuge.close();
    m_verfuegbare_produkte.setSql(
        QStringLiteral(" Select * from Produktstamm where artikelbezeichnung<>'' order by artikelbezeichnung asc"));
    m_fahrzeugstamm.setSql(QStringLiteral(
        " Select * from fahrzeugstamm where fahrzeugbeschreibung<>'' order by fahrzeugbeschreibung asc"));
    openGuarded(m_verfuegbare_produkte, m_productModel, m_products);
    openGuarded(m_fahrzeugstamm, m_vehicleModel, m_vehicles);
    // The assigned list is reloaded over its closed query, which drops the previous company's
    // vehicles.
    m_assignedModel.reload();
    m_prefArticle->clear();
    m_prefVehicle->clear();
    m_save->setText(QStringLiteral("Firma anlegen"));
    updateButtons();
}

void Tfirmaanlegen::loadCompany(qint64 id)
{
    // The notice goes away first, so the groups can be used for an existing company.
    m_panel1->hide();
    m_firmendetails.setSql(QStringLiteral("Select * from firmenstamm where id =?"), {id});
    try {
        m_firmendetails.open();
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.statement());
        // On a failing open the fields keep their previous content and the save button keeps its
        // text.
        return;
    }
    auto text = [this](const char* c) { return m_firmendetails.field(QString::fromLatin1(c)).asText(); };
    m_name->setText(text("Firmenname"));
    m_address->setText(text("Adresse"));
    m_plz->setText(text("plz"));
    m_ort->setText(text("ort"));
    m_rfid->setText(text("rfid"));
    m_trigger->setCurrentText(text("rfid_ausloeser"));
    m_inaktiv->setChecked(m_firmendetails.field(QStringLiteral("inaktiv")).asBool());
    bool kunde = false, lieferant = false;
    // Companies::boxes splits the stored Kunde_Lieferant value into the two checkbox states.
    Companies::boxes(text("Kunde_Lieferant"), kunde, lieferant);
    m_kunde->setChecked(kunde);
    m_lieferant->setChecked(lieferant);
    zuordnungen_laden();
    m_save->setText(QStringLiteral("Änderung speichern"));
}

// On failure the query is closed, but the model is still reloaded and row 0 selected, so the list
// shows nothing stale.
void Tfirmaanlegen::openGuarded(Query& q, QueryModel& model, QListView* view)
{
    try {
        q.open();
    } catch (const DatabaseError& e) {
        q.close();
        Prompt::instance().message(e.statement());
    }
    model.reload();
    Ui::selectRow(view, 0);
}

void Tfirmaanlegen::zuordnungen_laden()
{
    const qint64 id = companyId();
    // The preferred article and vehicle come from the company row, in the same columns the search
    // window's take-over uses.
    const qint64 article = m_firmendetails.field(QStringLiteral("RFID_Material")).asInt();
    const qint64 vehicle = m_firmendetails.field(QStringLiteral("RFID_Fahrzeug")).asInt();
    // A failing lookup shows its statement and empties only its own field; the other lookups still
    // run.
    auto openOne = [](Query& q, QLineEdit* shown, const char* column) {
        try {
            q.open();
            shown->setText(q.field(QString::fromLatin1(column)).asText());
        } catch (const DatabaseError& e) {
            Prompt::instance().message(e.statement());
            shown->clear();
        }
    };
    m_vorzugartikel.setSql(QStringLiteral(" Select * from Produktstamm where id =?"), {article});
    openOne(m_vorzugartikel, m_prefArticle, "Artikelbezeichnung");
    m_vorzugfahrzeuge.setSql(QStringLiteral(" Select * from fahrzeugstamm where id =?"), {vehicle});
    openOne(m_vorzugfahrzeuge, m_prefVehicle, "Fahrzeugbeschreibung");

    m_verfuegbare_produkte.clear();
    // The available articles skip inactive ones and the current preferred article, which is
    // already shown above the list.
    m_verfuegbare_produkte.add(QStringLiteral(" Select * from Produktstamm  "))
        .add(QStringLiteral(" where (artikelbezeichnung is not null ) and (inaktiv=0 ) and (id <>?)"))
        .add(QStringLiteral(" order by artikelbezeichnung asc"))
        .bind(article);
    openGuarded(m_verfuegbare_produkte, m_productModel, m_products);

    m_zugeordnete_fahrzeuge.clear();
    // The aliases give the columns the names the model and selected() look up:
    // Fahrzeugbeschreibung for display and fahrzeug_id for actions.
    m_zugeordnete_fahrzeuge
        .add(QStringLiteral(" Select fahrzeug_zu_firma.ID as \"fahrzeug_zu_firma.ID\", fahrzeug_zu_firma.fahrzeug_id as"
                            " fahrzeug_id, fahrzeugstamm.Fahrzeugbeschreibung as Fahrzeugbeschreibung"
                            " from fahrzeug_zu_firma,fahrzeugstamm,firmenstamm"
                            " where (fahrzeug_zu_firma.fahrzeug_id=fahrzeugstamm.id) and"
                            " (fahrzeug_zu_firma.firmen_id= firmenstamm.id) "))
        .add(QStringLiteral(" and (firmen_id =?)"))
        .bind(id);
    openGuarded(m_zugeordnete_fahrzeuge, m_assignedModel, m_assigned);

    // Every active named vehicle that this company does not have yet.
    m_fahrzeugstamm.setSql(QStringLiteral("select * from fahrzeugstamm where (fahrzeugbeschreibung is not null) and"
                                          " (inaktiv=0) and  (id not in (select fahrzeug_id from fahrzeug_zu_firma"
                                          " where firmen_id=?)) order by fahrzeugbeschreibung"),
                           {id});
    openGuarded(m_fahrzeugstamm, m_vehicleModel, m_vehicles);
    updateButtons();
}

void Tfirmaanlegen::updateButtons()
{
    m_image4->setVisible(!m_prefArticle->text().isEmpty());
    m_image6->setVisible(!m_prefVehicle->text().isEmpty());
    // Removing an assignment and choosing the preferred vehicle both act on the assigned list, so
    // their buttons show only while it has rows.
    const bool assigned = m_zugeordnete_fahrzeuge.rowCount() > 0;
    m_image3->setVisible(assigned);
    m_image5->setVisible(assigned);
}

void Tfirmaanlegen::reload()
{
    // The id is cleared and set again, so textChanged fires twice and artChanged loads once, for
    // "neu" as well as for an id.
    const QString id = m_art->text();
    setArt(QString());
    setArt(id);
}

void Tfirmaanlegen::Button1Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    // The checks run in order role, name, tag owner, and each failure shows its message and leaves
    // the dialog open.
    if (!m_kunde->isChecked() && !m_lieferant->isChecked()) {
        Prompt::instance().message(QStringLiteral("Es muss Kunde oder Lieferant gewählt werden!"));
        return;
    }
    if (m_name->text().isEmpty()) {
        Prompt::instance().message(QStringLiteral("Der Firmennamen muss ausgefüllt sein!"));
        return;
    }
    Companies::Data d;
    d.name = m_name->text();
    d.address = m_address->text();
    d.plz = m_plz->text();
    d.ort = m_ort->text();
    // A tag of 11 characters as the reader delivers it; blanks around it are no part of it.
    d.rfid = m_rfid->text().trimmed();
    d.trigger = m_trigger->currentText();
    // In new mode self is 0 and no company is left out of the tag check; when editing, the
    // company's own tag does not count as taken.
    const qint64 self = m_art->text() == QLatin1String("neu") ? 0 : companyId();
    if (const QString owner = Companies::tagOwner(m_db, d.rfid, self); !owner.isEmpty()) {
        Prompt::instance().message(Companies::tagTaken(d.rfid, owner));
        return;
    }
    d.inactive = m_inaktiv->isChecked();
    d.kunde = m_kunde->isChecked();
    d.lieferant = m_lieferant->isChecked();
    try {
        if (m_art->text() == QLatin1String("neu")) {
            // insert returns the new row's key, which becomes the art below.
            const qint64 id = Companies::insert(m_db, d);
            // The row just inserted, by its own key, in edit mode; the editor stays open.
            setArt(QString());
            setArt(QString::number(id));
        } else if (Companies::update(m_db, companyId(), d)) {
            accept();
        } else {
            Prompt::instance().message(QStringLiteral("Die Firma wurde inzwischen gelöscht; die Änderung wurde nicht "
                                                      "gespeichert."));
        }
    } catch (const DatabaseError& e) {
        // Another station gave the tag to a company meanwhile: the database refused the second owner.
        if (const QString owner = Companies::tagOwner(m_db, d.rfid, self); !owner.isEmpty())
            Prompt::instance().message(Companies::tagTaken(d.rfid, owner));
        else
            Prompt::instance().message(e.statement());
    }
}

void Tfirmaanlegen::Button2Click()
{
    // Only a loaded existing company can be erased; this test runs before the access check.
    if (m_art->text() == QLatin1String("neu") || !m_firmendetails.hasCurrentRow())
        return;
    if (!Access::check(Access::Action::EraseCompany))
        return;
    // reason yields no value when the operator cancels, and the erasure is then skipped.
    const std::optional<QString> reason = Prompt::instance().reason(
        QStringLiteral("Es werden alle Datensätze von ") + m_name->text() +
            QStringLiteral(" gelöscht, dieser Vorgang kann nicht rückgängig gemacht werden!!!"),
        QStringLiteral("Löschen"));
    if (!reason)
        return;
    try {
        // The photo directory and the given reason go along with the company id to
        // Companies::erase.
        Companies::erase(m_db, companyId(), m_photoDir, *reason);
    } catch (const DatabaseError& e) {
        Prompt::instance().message(QStringLiteral("Die Firma wurde nicht gelöscht.\n\n") + e.text());
        return;
    }
    // After the erasure the details are closed and the art cleared, so the next setArt with any
    // value loads again.
    m_firmendetails.close();
    setArt(QString());
    accept();
}

void Tfirmaanlegen::runAssignment(const std::function<void(qint64 company)>& action)
{
    // Without a loaded company, as in new mode, no assignment is made.
    if (!m_firmendetails.hasCurrentRow())
        return;
    try {
        // A DatabaseError, including "Kein Eintrag gewählt." thrown by selected, returns without a
        // message and without a reload; other exceptions go on to the slot's guard.
        action(companyId());
    } catch (const DatabaseError&) {
        return; // nothing changed, nothing to reload
    }
    // Reloading reads the company again, so the preferred fields, the three lists and the buttons
    // show the change.
    reload();
}

namespace {
// The key of the selected entry of a list, or throws when there is none.
qint64 selected(const QListView* view, const QueryModel& model, const Query& q, const char* column)
{
    // queryRow maps the view's current row to the query row; a negative row means no entry is
    // selected.
    const int row = model.queryRow(Ui::currentRow(view));
    if (row < 0)
        throw DatabaseError(QStringLiteral("Kein Eintrag gewählt."));
    // The key column is looked up by name; the assigned list uses fahrzeug_id, not the id of the
    // link row.
    return q.field(row, q.columnIndex(QString::fromLatin1(column))).asInt();
}
} // namespace

void Tfirmaanlegen::Image1Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    runAssignment([this](qint64 c) {
        // The article selected in the available list becomes the company's preferred one, and the
        // reload then takes it out of that list.
        Companies::setPreferredArticle(m_db, c, selected(m_products, m_productModel, m_verfuegbare_produkte, "id"));
    });
}

void Tfirmaanlegen::Image4Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    // 0 clears the preferred article, the same value applyPreferences treats as none.
    runAssignment([this](qint64 c) { Companies::setPreferredArticle(m_db, c, 0); });
}

void Tfirmaanlegen::Image2Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    runAssignment([this](qint64 c) {
        // The selected available vehicle is linked to the company; after the reload it is listed
        // as assigned and no longer as available.
        Companies::assignVehicle(m_db, c, selected(m_vehicles, m_vehicleModel, m_fahrzeugstamm, "id"));
    });
}

void Tfirmaanlegen::Image3Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    runAssignment([this](qint64 c) {
        // The link is removed by the vehicle's id, so after the reload the vehicle is listed as
        // available again.
        Companies::removeVehicle(m_db, c,
                                 selected(m_assigned, m_assignedModel, m_zugeordnete_fahrzeuge, "fahrzeug_id"));
    });
}

void Tfirmaanlegen::Image5Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    runAssignment([this](qint64 c) {
        // Only an assigned vehicle can become the preferred one, since the id comes from the
        // assigned list.
        Companies::setPreferredVehicle(m_db, c,
                                       selected(m_assigned, m_assignedModel, m_zugeordnete_fahrzeuge, "fahrzeug_id"));
    });
}

void Tfirmaanlegen::Image6Click()
{
    if (!Access::check(Access::Action::MasterData))
        return;
    // 0 clears the preferred vehicle, and the take-over then brings no vehicle and no stored tare.
    runAssignment([this](qint64 c) { Companies::setPreferredVehicle(m_db, c, 0); });
}
