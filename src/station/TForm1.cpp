/*
 * The station's main window builds three columns: the selection group and first-weighing button,
 * then the weight panel, stacked video/configuration/administration pages with page buttons,
 * server state and information box, then the evaluation button, today's lists and second-weighing
 * button. Three entry panels, the login panel and the database lock float over them, sized by
 * placeOverlays. It wires the scale's read cycle, the pending weighing, the selection and the
 * lists to these widgets and hands weighing and tag work to WeighingDesk and TagDesk through
 * callbacks. Opening runs openDatabase, ADOConnection1AfterConnect, openKonfiguration and
 * konfigurationAfterOpen; on a server database an outbox takes over while the server is gone, and
 * tickets queued meanwhile are shown once it returns. Most handlers go through act, so they run
 * only for roles Access allows and inside ErrorBoundary.
 */
#include "TForm1.h"

#include "Outbox.h"

#include "WeighingPhotos.h"

#include "AdminPage.h"
#include "ConfigPage.h"
#include "Access.h"
#include "DatabaseError.h"
#include "DatabaseLockPanel.h"
#include "StationDatabase.h"
#include "StationIdentity.h"
#include "ErrorBoundary.h"
#include "ExportPlace.h"
#include "Roles.h"
#include "GermanText.h"
#include "ItemWindows.h"
#include "LoginPanel.h"
#include "MessageWindow.h"
#include "Modal.h"
#include "PhotoCapture.h"
#include "PictureButton.h"
#include "Prompt.h"
#include "Query.h"
#include "SearchWindows.h"
#include "TAuswertung.h"
#include "TAuswertungsdruck.h"
#include "TagDesk.h"
#include "UserSession.h"
#include "Tkennwort_aendern_seite.h"
#include "TProtokoll.h"
#include "JournalAnchors.h"
#include "UserGrid.h"
#include "SoftwareIdentity.h"
#include "SelectionGroup.h"
#include "SelectionPanel.h"
#include "Tdruck_wiegung.h"
#include "Tfirmaanlegen.h"
#include "TicketError.h"
#include "TodayListsView.h"
#include "Ui.h"
#include "VideoPage.h"
#include "WebcamView.h"
#include "WeighingCommands.h"
#include "WeighingDesk.h"
#include "WeighingRecorder.h"
#include "WeightDisplay.h"
#include "WeightPanel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QTimer>
#include <QWindow>

using ErrorBoundary::guard;

namespace {

// A handler that acts only for a role that may: asked whatever pressed it.
template <class F>
auto act(Access::Action action, F f)
{
    // The permission check wraps f first, then ErrorBoundary wraps both, so a refused or failing
    // handler never escapes into the signal that called it.
    return guard(Access::gated(action, std::move(f)));
}

// Values match the order pages are added to m_anzeige in buildCentre and the order of
// m_pageButtons; showPage indexes both with them.
enum Page
{
    Videoansicht = 0,
    Konfiguration = 1,
    Administration = 2
};

// Unparented until a layout takes it.
QFrame* panel(const char* name)
{
    auto* f = new QFrame;
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// Sets an edit's text only when it differs, as a change handler expects.
void setEdit(QLineEdit* edit, const QString& text)
{
    // Comparing first leaves an unchanged edit untouched, so a textChanged handler that writes
    // back the same value does not reset the text again.
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

// m_devices, m_weighing, m_userTable, m_today and m_schnelleingabe take m_log or m_db, which are
// constructed first only if declared before them, since members are built in declaration order.
TForm1::TForm1(const QString& appDir, QWidget* parent)
    : QWidget(parent), m_appDir(QDir(appDir).absolutePath()), m_devices(m_log), m_weighing(m_log), m_userTable(m_db), m_today(m_db), m_schnelleingabe(m_db)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Pondamir Version %1").arg(SoftwareIdentity::version()));
    // No export is ever saved over the station's database, its key or its photos.
    ExportPlace::setStationFolder(m_appDir);
    QFont f(QStringLiteral("Calibri"));
    // Carlito is the fallback family where Calibri is not installed.
    f.setFamilies({QStringLiteral("Calibri"), QStringLiteral("Carlito")});
    f.setPointSize(10);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // buildWindow comes first: wireScale, the session controls and everything after use the
    // widgets it creates.
    buildWindow();
    wireScale();
    // Created before the session, whose controls include this dialog.
    m_kennwortDialog = new Tkennwort_aendern_seite(m_db, this);
    m_protokoll = new TProtokoll(m_db, JournalAnchors::fileIn(m_appDir), this);
    UserSession::Controls controls{this,
                                   m_login,
                                   m_group->kennwortAendern,
                                   m_group->abmelden,
                                   m_group->angemeldet,
                                   {m_pageButtons[0], m_pageButtons[1], m_pageButtons[2]},
                                   m_anzeige,
                                   m_kennwortDialog};
    m_session = new UserSession(m_db, m_userTable, controls, [this] { openKonfiguration(); },
                                [this](int page) { showPage(page); }, this);
    // The session stays locked until konfigurationAfterOpen passes the user-control setting to
    // configurationApplied.
    m_session->lockUntilConfigured();
    m_admin->userGrid->setModel(&m_userTable);
    resize(1237, 844);
    // Centres on the primary screen, e.g. available 1920x1040 has centre (959,519) and the
    // 1237x844 rect has centre (618,421), so the window moves to (341,98).
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());

    // Each later activation runs FormActivate inside ErrorBoundary; the first one comes from
    // showEvent.
    connect(&m_activation, &ActivationWatcher::activated, this, [this] { ErrorBoundary::run([this] { FormActivate(); }); });
    // The database opens here while m_desk is still null, so konfigurationAfterOpen skips
    // applyTestTools on this first pass.
    FormCreate();
    createDialogs();
    wireSelection();
    wireLists();
    // The desk reaches the form only through these callbacks: configuration, error text, test-tool
    // check, list refresh, reset, counter, photos and tickets.
    m_desk = new WeighingDesk(
        {m_db, m_log, m_devices, m_selection, m_today, m_weighing, m_gate, m_tara, m_aus, m_admin->graireader,
         [this]() -> const Configuration& { return m_config; },
         [this](const QString& text, bool visible) { setFehlertext(text, visible); },
         [this] { return testToolsAllowed(); }, [this] { refreshLists(); }, [this] { auswahl_zuruecksetzen(); },
         [this](qint64 number) {
             // The counter never goes back: with 120 stored and 118 reported it stays 120.
             m_config.wiegenummer = qMax(m_config.wiegenummer, number);
             m_configPage->showCounter(m_config.wiegenummer);
         },
         [this](const QString& number, const QString& kind, const QString& weight) {
             webcambilder_speichern(number, kind, weight);
         },
         [this](qint64 number, bool preview) { showTicket(number, preview); }},
        this);
    // Tag reads run through the same three weighing handlers as the buttons, passing on the byTag
    // flag they are given.
    m_tags = new TagDesk({m_db, m_log, m_devices, m_selection, m_today, m_lists, m_weighing, m_gate, m_firmaanlegen,
                          m_admin->graireader, m_admin->blockauslesen, m_admin->fehllesung,
                          [this](bool byTag) { return Image11Click(byTag); },
                          [this](bool byTag) { return Image5Click(byTag); },
                          [this](bool byTag) { return Image6Click(byTag); },
                          [this](const QString& text, bool visible) { setFehlertext(text, visible); }},
                         this);
    // On every change of user the test tools are re-evaluated, and with an open database and
    // someone logged in the lock panel's remember runs.
    connect(m_session, &UserSession::userChanged, this, [this] {
        applyTestTools();
        if (m_db.isOpen() && m_session->user())
            m_lock->remember();
    });
    // Now that m_desk exists, this covers the pass skipped during FormCreate.
    applyTestTools();
    // The journal's head is anchored at least once a day, also on a station that runs for weeks.
    auto* anchors = new QTimer(this);
    // Hourly ticks; noteAnchor returns early while the database is closed or diverted, so anchors
    // are only taken from the server's journal.
    anchors->setInterval(std::chrono::hours(1));
    connect(anchors, &QTimer::timeout, this, [this] { noteAnchor(); });
    anchors->start();
}

QString TForm1::photoDir() const
{
    // Photos and documents of weighings lie in "Dokumentation" under the station folder.
    return QDir(m_appDir).filePath(QStringLiteral("Dokumentation"));
}

void TForm1::createDialogs()
{
    // Each create or adjust dialog is made before the search mask that takes it by reference, and
    // m_auswertungsdruck before m_auswertung.
    m_firmaanlegen = new Tfirmaanlegen(m_db, photoDir(), this);
    m_firmenauswahl = new TFirmenauswahlmaske(m_db, m_selection, *m_firmaanlegen, this);
    m_druck = new Tdruck_wiegung(m_db, photoDir(), this);
    m_auswertungsdruck = new TAuswertungsdruck(this);
    // The evaluation previews a weighing's ticket through the same print dialog as the lists use.
    m_auswertung = new TAuswertung(m_db, m_log, photoDir(), *m_auswertungsdruck, [this](const QString& number) {
        m_druck->setWeighNumber(number);
        m_druck->preview();
    }, this);
    m_produktanlegen = new Tproduktanlegen(m_db, this);
    m_produktanpassen = new Tproduktanpassen(m_db, this);
    m_produktauswahl = new Tproduktauswahlmaske(m_db, m_selection, *m_produktanlegen, *m_produktanpassen, this);
    m_fahrzeuganlegen = new Tfahrzeuganlegen(m_db, this);
    m_fahrzeuganpassen = new Tfahrzeuganpassen(m_db, this);
    m_fahrzeugauswahl = new TFahrzeugauswahlmaske(m_db, m_selection, *m_fahrzeuganlegen, *m_fahrzeuganpassen, this);
}

void TForm1::wireSelection()
{
    // The order must follow Selection::Item's numbering, since an item's value indexes this array;
    // Tara, the highest value here, goes to the tare edit instead.
    QLabel* labels[Selection::Tara] = {m_group->firmaHand,        m_group->produktHand,     m_group->fahrzeugHand,
                                       m_group->firmaGewaehlt,    m_group->firmaAdresse,    m_group->firmaPlzOrt,
                                       m_group->firmaId,          m_group->produktGewaehlt, m_group->produktId,
                                       m_group->fahrzeugGewaehlt, m_group->fahrzeugId};
    // A vector copy captured by value outlives the constructor's local array.
    std::vector<QLabel*> byItem(labels, labels + Selection::Tara);
    connect(&m_selection, &Selection::changed, this, [this, byItem](Selection::Item item, const QString& value) {
        if (item == Selection::Tara) {
            // Compared first, so the tare edit's own textChanged does not fire for a value it
            // already shows.
            if (m_tara->text() != value)
                m_tara->setText(value);
        } else {
            byItem[size_t(item)]->setText(value);
        }
    });
    // Allowed edits go into the selection, whose changed signal finds the edit already equal;
    // refused edits are set back to the selection's value.
    connect(m_tara, &QLineEdit::textChanged, this, [this](const QString& t) {
        // A tare typed by someone who may not weigh is not taken: the field shows the selection's.
        if (Access::allows(Access::Action::Weigh))
            m_selection.set(Selection::Tara, t);
        else
            setEdit(m_tara, m_selection.value(Selection::Tara));
    });

    QDialog* searches[3] = {m_firmenauswahl, m_produktauswahl, m_fahrzeugauswahl};
    PictureButton* openers[3] = {m_group->image1, m_group->image2, m_group->image3};
    // Index 0 is company, 1 product, 2 vehicle, in step with searches, openers and the groups in
    // quickEntry.
    for (int i = 0; i < 3; ++i) {
        SelectionPanel* p = m_panels[i];
        connect(openers[i], &QToolButton::clicked, this, act(Access::Action::Weigh, [this, i] { openPanel(i); }));
        // The panel is hidden before the search dialog runs modally.
        connect(p->search, &QPushButton::clicked, this, act(Access::Action::Weigh, [p, dialog = searches[i]] {
                    p->hide();
                    Modal::run(dialog);
                }));
        connect(p->insert, &QPushButton::clicked, this, act(Access::Action::Weigh, [this, i] { quickEntry(i); }));
        connect(p->edit, &QLineEdit::returnPressed, this, act(Access::Action::Weigh, [this, i] { quickEntry(i); }));
        // Cancel needs no permission: it only hides the panel.
        connect(p->cancel, &QPushButton::clicked, p, &QWidget::hide);
    }
}

void TForm1::openPanel(int index)
{
    // Geometry is recomputed first, so the panel lands over the page area as it is laid out now.
    placeOverlays();
    m_panels[index]->show();
    m_panels[index]->raise();
    m_panels[index]->edit->setFocus();
}

void TForm1::quickEntry(int index)
{
    SelectionPanel* p = m_panels[index];
    const Selection::Group groups[3] = {Selection::Group::Company, Selection::Group::Product,
                                        Selection::Group::Vehicle};
    if (!m_selection.quickEntry(m_db, groups[index], p->edit->text()))
        return; // an empty text leaves the panel open
    p->hide();
    p->edit->clear();
    // After a successful entry the administration page's quick-entry grid is refilled with the
    // statement for that group.
    m_schnelleingabe.setSql(Selection::quickEntryStatement(groups[index]));
    m_schnelleingabe.open();
    m_schnelleingabeModel->reload();
}

TForm1::~TForm1()
{
    // Removes the quiet handler startOutbox may have installed, which captures this window.
    ErrorBoundary::setQuiet({});
    // The windows go while the database, the lists and the selection they show are still there.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void TForm1::buildWindow()
{
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    auto* left = new QVBoxLayout;
    m_group = new SelectionGroup;
    m_group->setFixedWidth(250);
    // The selection group takes the spare height of the left column.
    left->addWidget(m_group, 1);
    QFrame* panel2 = panel("Panel2");
    auto* p2 = new QVBoxLayout(panel2);
    auto* image5 = new PictureButton(QStringLiteral("Image5"), Icons::Kind::FirstWeighing,
                                     QStringLiteral("Erstwiegung"), true, 64);
    p2->addWidget(image5);
    connect(image5, &QToolButton::clicked, this, act(Access::Action::Weigh, [this] { Image5Click(); }));
    panel2->setFixedWidth(250);
    left->addWidget(panel2);
    root->addLayout(left);

    m_centre = buildCentre();
    root->addWidget(m_centre, 1);
    root->addWidget(buildRightColumn());

    // Children of the window outside any layout, so they float over it and placeOverlays sizes
    // them.
    m_panels[0] = new SelectionPanel("firmenauswahl", QStringLiteral("Firmenauswahl"), "firma_einfuegen", "Button1",
                                     "Button2", "Button3", this);
    m_panels[1] = new SelectionPanel("produktauswahl", QStringLiteral("Produktauswahl"), "produkt_einfuegen", "Button4",
                                     "Button5", "Button6", this);
    m_panels[2] = new SelectionPanel("fahrzeugauswahl", QStringLiteral("Fahrzeugauswahl"), "fahrzeug_einfuegen",
                                     "Button7", "Button8", "Button9", this);
    // Created after the columns and panels, so they stack above them as later siblings.
    m_login = new LoginPanel(this);
    m_lock = new DatabaseLockPanel(m_db, m_appDir, m_log, this);
    // The lock panel's success path repeats openDatabase's steps after a connection: after-connect
    // work, then the configuration.
    m_lock->retry = [this] { openDatabase(); };
    m_lock->offline = [this](const DatabaseError& e) { return startOffline(e); };
    m_lock->made = [this] {
        ADOConnection1AfterConnect();
        openKonfiguration();
    };

    connect(m_group->image4, &QToolButton::clicked, this, act(Access::Action::Weigh, [this] { auswahl_zuruecksetzen(); }));
}

QWidget* TForm1::buildWeightPanel()
{
    auto* p = new WeightPanel;
    m_gewicht = p->gewicht;
    m_tara = p->tara;
    m_aus = p->aus;
    // Display and read cycle both start from "0".
    m_gewicht->setText(QStringLiteral("0"));
    m_devices.cycle().setWeight(QStringLiteral("0"));
    connect(p->image7, &QToolButton::clicked, this, act(Access::Action::Weigh, [this] { Image7Click(); }));
    connect(p->image11, &QToolButton::clicked, this, act(Access::Action::Weigh, [this] { Image11Click(); }));
    return p;
}

QWidget* TForm1::buildCentre()
{
    auto* centre = new QWidget;
    auto* v = new QVBoxLayout(centre);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(buildWeightPanel());

    m_anzeige = new QStackedWidget;
    m_anzeige->setObjectName(QStringLiteral("anzeige"));

    m_video = new VideoPage;
    m_anzeige->addWidget(m_video);

    m_configPage = new ConfigPage;
    m_configPage->setObjectName(QStringLiteral("Konfiguration"));
    m_anzeige->addWidget(m_configPage);
    connect(m_configPage->saveButton(), &QPushButton::clicked, this, act(Access::Action::Configure, [this] { Button10Click(); }));

    m_admin = new AdminPage;
    m_admin->setObjectName(QStringLiteral("Administration"));
    m_anzeige->addWidget(m_admin);
    connect(m_admin->abfragen, &QPushButton::clicked, this, act(Access::Action::Administer, [this] { Button17Click(); }));
    connect(m_admin->protokollPruefen, &QPushButton::clicked, this, act(Access::Action::Administer, [this] {
                // While diverted the station works on its outbox, and the protocol check needs the
                // server.
                if (m_db.diverted()) {
                    Prompt::instance().message(QStringLiteral("Das Wiegeprotokoll wird auf dem Datenbankserver geprüft, "
                                                              "und er ist gerade nicht erreichbar."));
                    return;
                }
                m_protokoll->pruefen();
                Modal::run(m_protokoll);
            }));
    // The model starts with no columns and no statement; quickEntry sets the statement and reloads
    // it.
    m_schnelleingabeModel = std::make_unique<QueryModel>(m_schnelleingabe, std::vector<QueryModel::Column>{});
    m_admin->schnelleingabeGrid->setModel(m_schnelleingabeModel.get());
    connect(m_configPage->captureButton(), &QPushButton::clicked, this, act(Access::Action::Configure, [this] { Button16Click(); }));
    v->addWidget(m_anzeige, 1);

    auto* buttons = new QHBoxLayout;
    const char* names[3] = {"videoansicht_erlauben", "konfiguration_erlauben", "administration_erlauben"};
    const char* captions[3] = {"Videoansicht", "Konfiguration", "Administration"};
    for (int i = 0; i < 3; ++i) {
        m_pageButtons[i] = new QPushButton(QString::fromLatin1(captions[i]));
        m_pageButtons[i]->setObjectName(QString::fromLatin1(names[i]));
        m_pageButtons[i]->setCheckable(true);
        m_pageButtons[i]->setAutoExclusive(true);
        // A page its role may not see is not opened, however its button was pressed.
        connect(m_pageButtons[i], &QPushButton::clicked, this, [this, i] {
            const Access::Action needs[3] = {Access::Action::Weigh, Access::Action::Configure, Access::Action::Administer};
            if (Access::check(needs[i]))
                showPage(i);
            else
                m_pageButtons[m_anzeige->currentIndex()]->setChecked(true);
        });
        buttons->addWidget(m_pageButtons[i]);
    }
    m_pageButtons[0]->setChecked(true);
    buttons->addStretch();
    // Whether the station works on the server or on its outbox, all the time (stations on a server).
    m_serverstatus = new QLabel;
    m_serverstatus->setObjectName(QStringLiteral("serverstatus"));
    m_serverstatus->setTextFormat(Qt::PlainText);
    m_serverstatus->setWordWrap(true); // gives way on a small screen rather than push the page buttons
    // Stays hidden until showServerState, which shows it only when an outbox exists.
    m_serverstatus->hide();
    buttons->addWidget(m_serverstatus);
    v->addLayout(buttons);

    auto* info = new QGroupBox(QStringLiteral("Information"));
    info->setObjectName(QStringLiteral("GroupBox5"));
    auto* il = new QVBoxLayout(info);
    m_fehlertext = new QLabel;
    m_fehlertext->setObjectName(QStringLiteral("Fehlertext"));
    // Read out as the message it shows.
    m_fehlertext->setAccessibleDescription(QStringLiteral("Fehler"));
    m_fehlertext->setWordWrap(true);
    m_fehlertext->setTextFormat(Qt::PlainText);
    m_fehlertext->setStyleSheet(QStringLiteral("background: #d62020; color: white; font-size: 13pt;"
                                               " font-weight: bold; padding: 6px;"));
    m_fehlertext->hide();
    m_serverfenster = new MessageWindow;
    m_serverfenster->setObjectName(QStringLiteral("serverfenster"));
    m_serverfenster->setAccessibleName(QStringLiteral("Information"));
    m_serverfenster->setMaximumHeight(130);
    il->addWidget(m_fehlertext);
    il->addWidget(m_serverfenster);
    v->addWidget(info);
    // Every line appended to the message log appears in the information window.
    connect(&m_log, &MessageLog::lineAppended, m_serverfenster, &MessageWindow::appendLine);
    return centre;
}

QWidget* TForm1::buildRightColumn()
{
    auto* right = new QWidget;
    right->setFixedWidth(372);
    auto* v = new QVBoxLayout(right);
    v->setContentsMargins(0, 0, 0, 0);
    QFrame* panel4 = panel("Panel4");
    auto* p4 = new QVBoxLayout(panel4);
    auto* image9 =
        new PictureButton(QStringLiteral("Image9"), Icons::Kind::Evaluation, QStringLiteral("Auswertungen"), true, 40);
    connect(image9, &QToolButton::clicked, this, act(Access::Action::Evaluate, [this] { Image9Click(); }));
    p4->addWidget(image9);
    // Image5 (first weighing) lies in the left column; Image6 and Image11 are created here and there.
    v->addWidget(panel4);
    // Today's lists take the column's spare height.
    m_lists = new TodayListsView(m_today);
    v->addWidget(m_lists, 1);
    QFrame* panel3 = panel("Panel3");
    auto* p3 = new QVBoxLayout(panel3);
    auto* image6 = new PictureButton(QStringLiteral("Image6"), Icons::Kind::SecondWeighing,
                                     QStringLiteral("Zweitwiegung"), true, 64);
    connect(image6, &QToolButton::clicked, this, act(Access::Action::Weigh, [this] { Image6Click(); }));
    p3->addWidget(image6);
    v->addWidget(panel3);
    return right;
}

void TForm1::wireScale()
{
    ReadCycle& cycle = m_devices.cycle();
    // The pending weighing is the client that receives the cycle's triggered replies.
    cycle.setTriggerClient(&m_weighing);
    connect(&cycle, &ReadCycle::weightChanged, m_gewicht, &WeightDisplay::setText);
    // wiegeart and Alibitext show the weighing in progress; it lives in m_weighing, not in them.
    m_admin->wiegeart->setReadOnly(true);
    m_admin->alibitext->setReadOnly(true);
    // Display state, the two read-only fields and the cycle's trigger wish all follow the pending
    // weighing.
    connect(&m_weighing, &PendingWeighing::changed, this, [this] {
        m_gewicht->setWeighing(m_weighing.busy());
        setEdit(m_admin->wiegeart, m_weighing.kind());
        setEdit(m_admin->alibitext, m_weighing.alibi());
        m_devices.cycle().triggerWishChanged();
    });
    // Each stored weighing touches the station database file.
    connect(&m_weighing, &PendingWeighing::stored, this, [this] { StationDatabase::touch(m_appDir); });
    connect(&m_weighing, &PendingWeighing::givenUp, this,
            [this] { setFehlertext(PendingWeighing::GivenUpReason, true); });
    // m_desk is assigned later in the constructor; the commit only calls it when a triggered reply
    // arrives.
    m_weighing.setCommit([this](const ArmedWeighing& weighing, const ReplyParser::TriggeredReply& reply) {
        // Whatever goes wrong in storing, the read cycle that called in here goes on.
        ErrorBoundary::run([&] { m_desk->commit(weighing, reply); });
    });
    connect(&cycle, &ReadCycle::requestChanged, this,
            [this](const QString& t) { setEdit(m_admin->waagenanfrage, t); });
    connect(m_admin->waagenanfrage, &QLineEdit::textChanged, this, [this](const QString& t) {
        // Refused edits are set back to the cycle's request, and setEdit keeps that write-back
        // from repeating.
        if (Access::allows(Access::Action::Administer))
            m_devices.cycle().setRequest(t);
        else
            setEdit(m_admin->waagenanfrage, m_devices.cycle().request());
    });
    connect(m_admin->gewichtsprotokoll, &QCheckBox::toggled, this, [this](bool on) {
        if (Access::allows(Access::Action::Administer)) {
            m_devices.cycle().setWeightLogging(on);
        } else {
            // Blocked, so setting the box back does not emit toggled again and re-enter this
            // handler.
            const QSignalBlocker block(m_admin->gewichtsprotokoll);
            m_admin->gewichtsprotokoll->setChecked(!on);
        }
    });

    // A line written or pasted into a reply memo is handled like one received from the scale, and
    // what it stores is marked as simulated; the handler empties the memo again. A test tool of a
    // Superuser: for anyone else the memo takes nothing.
    auto forward = [this](QPlainTextEdit* memo, void (ReadCycle::*handler)(const QString&)) {
        // The memo is emptied under a blocker before anything else, so clearing it does not
        // re-trigger this handler; it is emptied even when test tools are off.
        connect(memo, &QPlainTextEdit::textChanged, this, guard([this, memo, handler] {
                    const QString line = memo->toPlainText();
                    if (line.isEmpty())
                        return;
                    {
                        const QSignalBlocker block(memo);
                        memo->clear();
                    }
                    if (m_desk->testTools())
                        (m_devices.cycle().*handler)(line);
                }));
    };
    forward(m_admin->ausloeser, &ReadCycle::waage_antwort_ausloeserChange);
    forward(m_admin->laufend, &ReadCycle::waage_antwort_laufendChange);
    // Edits in memo1 pass the current text of ausloeser to the trigger handler, when that memo
    // holds text and test tools are on.
    connect(m_admin->memo1, &QPlainTextEdit::textChanged, this, guard([this] {
                if (!m_admin->ausloeser->toPlainText().isEmpty() && m_desk->testTools())
                    m_devices.cycle().waage_antwort_ausloeserChange(m_admin->ausloeser->toPlainText());
            }));
    connect(m_admin->simulationAlibi, &QPushButton::clicked, this, act(Access::Action::TestTools, [this] { Button13Click(); }));
}

void TForm1::showPage(int index)
{
    // No access check here; the page-button handler checks before calling it.
    m_anzeige->setCurrentIndex(index);
    m_pageButtons[index]->setChecked(true);
}

void TForm1::setFehlertext(const QString& text, bool visible)
{
    m_fehlertext->setText(text);
    m_fehlertext->setVisible(visible);
}

void TForm1::FormCreate()
{
    // A failing step ends the creation; the station still opens its window.
    ErrorBoundary::run([this] { openDatabase(); });
}

void TForm1::openDatabase()
{
    // Reset first, so any step that fails leaves it false and the next FormActivate tries again.
    m_configOpen = false;
    if (!m_db.isOpen()) {
        // When the lock panel does not open the database, the configuration stays unopened.
        if (!m_lock->open())
            return;
        ADOConnection1AfterConnect();
    }
    openKonfiguration();
}

void TForm1::ADOConnection1AfterConnect()
{
    // After each connection: database description, a journal anchor, the user table and the lists.
    m_admin->datenbank->setText(m_db.description());
    noteAnchor();
    m_userTable.reload();
    refreshLists();
}

void TForm1::refreshLists()
{
    showServerState(); // what waits in the outbox changed with what the lists show
    m_today.refreshAll();
    m_lists->reloadAll();
}

void TForm1::openKonfiguration()
{
    // Stays false if establish or load throws.
    m_configOpen = false;
    // Every time: a database made anew meanwhile has no settings for this station yet.
    {
        const StationIdentity::Established e = StationIdentity::establish(m_db, m_appDir);
        m_station = e.name;
        if (e.added == Configuration::Added::DevicesOff)
            m_log.append(QStringLiteral("Neue Station \"%1\": Waage, Zusatzanzeige, RFID und Video sind ausgeschaltet, "
                                        "bis ihre Geräte auf der Seite Konfiguration eingetragen sind.")
                             .arg(m_station));
    }
    startOutbox(); // under the station's name, once it has one
    // Loaded only after the station has its name.
    m_config = Configuration::load(m_db, m_station);
    m_configOpen = true;
    konfigurationAfterOpen();
}

void TForm1::konfigurationAfterOpen()
{
    const Configuration& c = m_config;
    m_configPage->show(c, m_station);
    m_session->configurationApplied(c.benutzersteuerung);
    m_serverfenster->setVisible(c.serverfenster);
    if (c.video)
        m_video->browser()->open(QUrl::fromUserInput(c.url_webcam));
    m_gate.setEmptyLimit(c.emptyBridge());
    m_devices.apply(c);
    // Null during FormCreate; the constructor applies the test tools once the desk exists.
    if (m_desk)
        applyTestTools();
}

void TForm1::FormActivate()
{
    // Every activation returns to the video page and clears selection and pending weighing; the
    // database is reopened only while no configuration is open.
    showPage(Videoansicht);
    auswahl_zuruecksetzen();
    if (!m_configOpen)
        ErrorBoundary::run([this] { openDatabase(); });
}

void TForm1::Button10Click()
{
    // Works on a copy, so a refused or failed save leaves m_config as it was.
    Configuration changed = m_config;
    QString error;
    if (!m_configPage->collect(changed, error)) {
        Prompt::instance().message(error);
        return;
    }
    try {
        // The last argument tells save whether the weighing counter was edited.
        changed.save(m_db, m_station, changed.wiegenummer != m_config.wiegenummer);
    } catch (const DatabaseError& e) {
        Prompt::instance().message(e.explained());
        return;
    }
    // Reloading shows and applies what was actually stored.
    openKonfiguration();
}

void TForm1::Image7Click()
{
    m_devices.cycle().setRequest(QStringLiteral("Z"));
}

void TForm1::Button13Click()
{
    m_desk->simulateAlibi();
}

bool TForm1::testToolsAllowed() const
{
    // Off whenever user control is off, whatever the role; the session check covers calls before
    // the session exists.
    return m_config.benutzersteuerung && m_session && m_session->user() &&
           Roles::parse(m_session->user()->role) == Roles::Role::Superuser;
}

void TForm1::applyTestTools()
{
    // Hidden and disabled for everyone else; the handlers ask again.
    const bool allowed = testToolsAllowed();
    for (QWidget* w : std::initializer_list<QWidget*>{m_admin->simulationAlibi, m_admin->ausloeser, m_admin->laufend,
                                                      m_admin->memo1})
        w->setEnabled(allowed);
    m_admin->simulationAlibi->setVisible(allowed);
}

// Pause in milliseconds before photos are taken, shared by every instance of the class.
int TForm1::photoSettleMs = 1000;

void TForm1::Button16Click()
{
    // Test photos under a name that no weighing has, so no weighing's evidence is overwritten.
    webcambilder_speichern(QString::fromLatin1(PhotoCapture::TestName), m_weighing.kind(), m_devices.cycle().weight());
}

void TForm1::webcambilder_speichern(const QString& name, const QString& kind, const QString& weight)
{
    m_video->showOverlay(name, weight);
    showPage(Videoansicht);
    // Paints at once, so the overlay is on screen before the pause starts.
    repaint();
    // The webcam page keeps drawing during the pause; operator input and device events wait.
    QElapsedTimer wait;
    wait.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 20);
    } while (wait.elapsed() < photoSettleMs);
    const QList<PhotoCapture::Shot> shots = PhotoCapture::plan(m_config, name, kind, photoDir());
    for (const QString& problem :
         PhotoCapture::take(shots, photoDir(), [this](const QRect& region) { return renderVideo(region); }))
        m_log.append(problem);
    QStringList files;
    for (const PhotoCapture::Shot& shot : shots)
        files << shot.file;
    for (const QString& problem : WeighingPhotos::keep(m_db, files))
        m_log.append(problem);
    m_video->hideOverlay();
}

QImage TForm1::renderVideo(const QRect& region) const
{
    // The webcam page with its overlay draws itself: what lies over it on the screen is not in it.
    const QImage page = m_video->grab().toImage();
    // The video page's origin in frame coordinates: with an 8-pixel border and a 30-pixel title
    // bar the offset is (8,30), so a page at (266,80) has origin (274,110).
    const QPoint origin = m_video->mapTo(this, QPoint(0, 0)) + (geometry().topLeft() - frameGeometry().topLeft());
    const QRect inPage = region.translated(-origin);
    // A region beside the page holds no camera picture: the whole page is kept instead.
    if (inPage.isEmpty() || !inPage.intersects(m_video->rect()))
        return page;
    const qreal ratio = page.devicePixelRatio();
    // Logical pixels become device pixels: at ratio 2 the region (26,40,640,480) is cut as
    // (52,80,1280,960) and scaled back to 640x480.
    const QImage cut = page.copy(QRect(inPage.topLeft() * ratio, inPage.size() * ratio));
    return ratio == 1.0 ? cut : cut.scaled(inPage.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void TForm1::Button17Click()
{
    const QPoint p = frameGeometry().topLeft();
    // Shows the window frame's top-left as "x/y", e.g. "341/98".
    m_admin->koordinaten->setText(QStringLiteral("%1/%2").arg(p.x()).arg(p.y()));
}

void TForm1::auswahl_zuruecksetzen()
{
    m_selection.reset();
    m_admin->graireader->clear();
    // Clears the selection, the tag reader field and the armed weighing.
    m_weighing.disarm(); // wiegeart and Alibitext follow
}

void TForm1::wireLists()
{
    connect(m_lists, &TodayListsView::ticketRequested, this, act(Access::Action::Weigh, [this](TodayLists::List list) {
                const QString number = m_today.weighNumber(list);
                // No weighing number means no current row: nothing is shown.
                if (number.isEmpty())
                    return;
                m_druck->setWeighNumber(number);
                m_druck->preview();
            }));
    connect(m_lists, &TodayListsView::photosRequested, this, act(Access::Action::Weigh, [this](TodayLists::List list) {
                for (const QString& file : m_today.photoFiles(list, photoDir()))
                    PhotoViewer::open(file);
            }));
    connect(m_lists, &TodayListsView::deleteRequested, this, act(Access::Action::DeleteWeighing, [this](TodayLists::List list) {
                // The weighing named in the question is the one deleted, whatever the lists show by
                // the time it is answered.
                const qint64 id = m_today.currentId(list);
                // An id of 0 means the list has no current weighing.
                if (id == 0)
                    return;
                const std::optional<QString> reason = Prompt::instance().reason(
                    QStringLiteral("Möchten Sie die Wiegung wirklich unwiederruflich löschen?\n\n") +
                        m_today.currentDescription(list),
                    QStringLiteral("Löschen"));
                if (!reason)
                    return;
                m_today.deleteWeighing(list, id, *reason);
                m_lists->reload(list);
            }));
    connect(static_cast<QToolButton*>(m_lists->image12()), &QToolButton::clicked, this,
            act(Access::Action::DeleteWeighing, [this] { Image12Click(); }));
}

void TForm1::Image12Click()
{
    // Deletes the current first weighing; its question names the company from the first-weighing
    // query's Firmagesamt field.
    const Query& first = m_today.query(TodayLists::Erstwiegungen);
    const qint64 id = m_today.currentId(TodayLists::Erstwiegungen);
    if (id == 0)
        return;
    const std::optional<QString> reason = Prompt::instance().reason(
        QStringLiteral("Möchten Sie die Erstwiegung von ") + first.field(QStringLiteral("Firmagesamt")).asText() +
            QStringLiteral(" löschen?\n\n") + m_today.currentDescription(TodayLists::Erstwiegungen),
        QStringLiteral("Löschen"));
    if (!reason)
        return;
    m_today.deleteWeighing(TodayLists::Erstwiegungen, id, *reason);
    m_lists->reload(TodayLists::Erstwiegungen);
}

bool TForm1::Image5Click(bool byTag)
{
    // Returns the desk's result, so TagDesk learns whether the weighing went through.
    return m_desk->first(byTag);
}

bool TForm1::Image6Click(bool byTag)
{
    return m_desk->second(byTag);
}

bool TForm1::Image11Click(bool byTag)
{
    return m_desk->single(byTag);
}

void TForm1::showTicket(qint64 number, bool preview)
{
    // A weighing the server stored just before it went away is not in the outbox: its ticket waits
    // for the server rather than showing an error or an empty form.
    const auto awaitServer = [&] {
        // Queued with its preview flag and replayed by startOutbox's stateChanged handler.
        m_ticketsAwaitingServer.append({number, preview});
        m_log.append(QStringLiteral("Der Beleg zu Wiegenummer %1 wird gedruckt, sobald der Datenbankserver wieder "
                                    "antwortet.")
                         .arg(number));
    };
    // A ticket that fails is reported; the weighing it belongs to is stored already.
    try {
        if (m_db.diverted()) {
            Query q(m_db);
            q.setSql(QStringLiteral("select count(*) from wiegung where wiegenummer=?"), {number});
            q.open();
            // A count of 0 while diverted means the server stored this weighing before the outage.
            if (q.field(0, 0).asInt() == 0) {
                awaitServer();
                return;
            }
        }
        m_druck->setWeighNumber(QString::number(number));
        if (preview)
            m_druck->preview();
        else
            m_druck->print();
    } catch (const TicketError& e) {
        Prompt::instance().message(e.message());
    } catch (const DatabaseError& e) {
        // Unreachable while diverted queues the ticket; any other database error is shown.
        if (e.reason() == DatabaseError::Reason::Unreachable && m_db.diverted()) {
            awaitServer();
            return;
        }
        Prompt::instance().message(e.text());
    }
}

void TForm1::Image9Click()
{
    // The evaluation needs the server and is refused while the station works on its outbox.
    if (m_db.diverted()) {
        Prompt::instance().message(QStringLiteral("Die Auswertung braucht den Datenbankserver, und er ist gerade nicht "
                                                  "erreichbar. Die Station speichert die Wägungen in ihrem Ausgang."));
        return;
    }
    Modal::run(m_auswertung);
}

bool TForm1::startOffline(const DatabaseError& e)
{
    // Only a station that has worked with this server has the copies to identify trucks with.
    const QString name = StationIdentity::stored(m_appDir);
    const QString path = QDir(m_appDir).filePath(QStringLiteral("Data/daten.db"));
    const QString address = Database::serverAddressFor(path);
    // Without a stored station name, a server address for the local file or an existing outbox
    // file the station cannot work offline, and false leaves the lock panel in charge.
    if (name.isEmpty() || address.isEmpty() || !QFileInfo::exists(Outbox::fileIn(m_appDir)))
        return false;
    m_db.keepServer(address, path);
    m_station = name;
    startOutbox();
    // No outbox opened: the database is closed again and offline start is refused.
    if (!m_outbox) {
        m_db.close();
        return false;
    }
    m_log.append(e.message());
    // Diverted at once, since the server is already known to be unreachable.
    m_outbox->divert();
    return true;
}

void TForm1::startOutbox()
{
    // A no-op once an outbox exists or on a non-server database, so openKonfiguration may call it
    // every time.
    if (m_outbox || m_db.kind() != Database::Kind::Server)
        return;
    auto outbox = std::make_unique<Outbox>(m_db, m_appDir, m_station, m_log);
    try {
        outbox->open();
    } catch (const DatabaseError& e) {
        m_log.append(QStringLiteral("Ohne Ausgang: fällt der Datenbankserver aus, kann die Station nicht weiterwiegen. ") +
                     e.message());
        // Without an outbox the station goes on, only logged.
        return;
    }
    m_outbox = std::move(outbox);
    // The database diverts to the outbox as soon as it finds the server unreachable.
    m_db.onUnreachable = [this] { m_outbox->divert(); };
    // What fails because the server went away is told by the state display, not in a message box.
    ErrorBoundary::setQuiet([this](const DatabaseError& e) {
        // Only unreachable-server errors while diverted are kept quiet; all others still reach the
        // error display.
        if (e.reason() != DatabaseError::Reason::Unreachable || !m_db.diverted())
            return false;
        m_log.append(e.message());
        return true;
    });
    // The lists show what the station now works on.
    connect(m_outbox.get(), &Outbox::stateChanged, this, [this] { ErrorBoundary::run([this] { refreshLists(); }); });
    // Back on the server: the tickets that waited for it, once the handover is done.
    connect(m_outbox.get(), &Outbox::stateChanged, this, [this] {
        if (m_db.diverted() || m_ticketsAwaitingServer.isEmpty())
            return;
        // Deferred until the state change has finished; exchange empties the queue first, so a
        // ticket that fails again is queued anew instead of looped over now.
        QTimer::singleShot(0, this, [this] {
            const auto waiting = std::exchange(m_ticketsAwaitingServer, {});
            for (const auto& [number, preview] : waiting)
                showTicket(number, preview);
        });
    });
    try {
        // Refreshed only with a live connection; a failure is logged and the state is still shown.
        if (m_db.connected())
            m_outbox->refresh();
    } catch (const DatabaseError& e) {
        m_log.append(QStringLiteral("Ausgang nicht aufgefrischt: ") + e.message());
    }
    showServerState();
}

void TForm1::showServerState()
{
    // Without an outbox the label stays hidden.
    if (!m_outbox)
        return;
    const QString text = m_outbox->stateText();
    m_serverstatus->setText(text);
    m_serverstatus->setAccessibleName(text);
    // Yellow background while the outbox is working, green text otherwise.
    m_serverstatus->setStyleSheet(m_outbox->working() ? QStringLiteral("background: #ffd24d; padding: 2px 6px;")
                                                      : QStringLiteral("color: #2a6a2a; padding: 2px 6px;"));
    m_serverstatus->show();
}

void TForm1::noteAnchor()
{
    // The outbox's entries are not the site's journal: anchors are only taken of the server's.
    if (!m_db.isOpen() || m_db.diverted())
        return;
    try {
        QString error;
        // A failed note is logged, not shown as an error.
        if (!JournalAnchors::note(m_db, JournalAnchors::fileIn(m_appDir), &error))
            m_log.append(error);
    } catch (const DatabaseError& e) {
        m_log.append(e.text());
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // On closing: an anchor, a touch of the database file when open, then the devices are shut
    // down.
    noteAnchor();
    if (m_db.isOpen())
        StationDatabase::touch(m_appDir);
    m_devices.shutdown();
    event->accept();
}

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The native window exists once shown, so activation can be watched from here on.
    m_activation.watch(windowHandle());
    placeOverlays();
    // The first show runs FormActivate directly; later activations come from m_activation.
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        FormActivate();
    }
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void TForm1::placeOverlays()
{
    // Login and lock cover the whole client area.
    m_login->setGeometry(rect());
    m_lock->setGeometry(rect());
    // The entry panels lie over the page area of the centre, one beside the other.
    const QRect area(m_centre->mapTo(this, m_anzeige->geometry().topLeft()), m_anzeige->size());
    // E.g. a page area 700 wide gives w = 700/3 - 8 = 225, panels at left+8, +241 and +474, each
    // 150 high.
    const int w = qMin(300, area.width() / 3 - 8);
    for (int i = 0; i < 3; ++i)
        m_panels[i]->setGeometry(area.left() + 8 + i * (w + 8), area.top() + 8, w, 150);
}

const std::optional<Login::User>& TForm1::user() const
{
    // m_session is set in the constructor, so this always has a session to ask.
    return m_session->user();
}
