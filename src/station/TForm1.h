#pragma once

#include "Configuration.h"
#include "Database.h"
#include "DeviceHub.h"
#include "MessageLog.h"
#include "PendingWeighing.h"
#include "ActivationWatcher.h"
#include "TagGate.h"
#include "QueryModel.h"
#include "Selection.h"
#include "TodayLists.h"
#include "Login.h"
#include "UserTableModel.h"

#include <optional>

#include <QPointer>
#include <QWidget>

class AdminPage;
class ConfigPage;
class DatabaseLockPanel;
class DatabaseError;
class Outbox;
class LoginPanel;
class MessageWindow;
class PictureButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWindow;
class SelectionGroup;
class SelectionPanel;
class TProtokoll;
class TodayListsView;
class VideoPage;
class WeightDisplay;
class TFirmenauswahlmaske;
class Tproduktauswahlmaske;
class Tfirmaanlegen;
class Tfahrzeuganlegen;
class TFahrzeugauswahlmaske;
class Tfahrzeuganpassen;
class Tproduktanpassen;
class Tproduktanlegen;
class Tdruck_wiegung;
class Tkennwort_aendern_seite;
class TAuswertung;
class TAuswertungsdruck;
class TagDesk;
class UserSession;
class WeighingDesk;

// The main window of the weighing station. Its controls hold the state of the weighing in progress
// and are named as the other windows and the tests know them; the work is done by the device hub,
// the read cycle and the other parts' logic.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    // appDir is the station's folder: Data/daten.db and Dokumentation/ lie below it.
    explicit TForm1(const QString& appDir, QWidget* parent = nullptr);
    ~TForm1() override;

    QString appDir() const { return m_appDir; }
    Database& database() { return m_db; }
    // The outbox of a station on a server; none on the file.
    Outbox* outbox() { return m_outbox.get(); }
    MessageLog& messageLog() { return m_log; }
    DeviceHub& devices() { return m_devices; }
    // The site's and this station's settings as read when the configuration query was last opened.
    const Configuration& configuration() const { return m_config; }
    // The name under which this station keeps its settings; empty until the database was opened.
    QString stationName() const { return m_station; }
    bool isConfigurationOpen() const { return m_configOpen; }
    Selection& selection() { return m_selection; }
    // The weighing in progress: armed, waiting for the scale's reply, or none.
    PendingWeighing& pendingWeighing() { return m_weighing; }
    QString photoDir() const;

    // The red error panel: shown with its caption, or hidden.
    void setFehlertext(const QString& text, bool visible);

    // Handlers named as the operator's actions are.
    void FormCreate();
    void FormActivate();
    void konfigurationAfterOpen();
    void Button10Click();
    void Image7Click();
    void Button13Click();
    void Button16Click();
    void Button17Click();
    // Takes the photos of a weighing (name: its weigh number) of kind from the webcam page, the
    // weight shown in the overlay.
    void webcambilder_speichern(const QString& name, const QString& kind, const QString& weight);
    Tdruck_wiegung* ticketForm() const { return m_druck; }
    // The pause before a photo, so the overlay and the webcam picture are on the screen; tests
    // shorten it.
    static int photoSettleMs;
    void auswahl_zuruecksetzen();
    // The weighing commands: check, then arm the weighing for the scale's next reply. True when
    // they armed it. byTag: a read RFID tag started it.
    bool Image5Click(bool byTag = false);
    bool Image6Click(bool byTag = false);
    bool Image11Click(bool byTag = false);
    // The RFID reader: a read, the tag lookup on every change of graireader, the two commands.
    TagDesk& tags() { return *m_tags; }
    const TagGate& tagGate() const { return m_gate; }
    WeighingDesk& weighingDesk() { return *m_desk; }
    // "Simulation Alibi" and pasted replies: a Superuser logged in with user control on.
    bool testToolsAllowed() const;
    // Users: the login, the password change and logging off.
    UserSession& session() { return *m_session; }
    // The user logged in now, if any.
    const std::optional<Login::User>& user() const;
    // Opens the evaluation.
    void Image9Click();
    TAuswertung* auswertung() const { return m_auswertung; }
    // Deletes the current open first weighing after asking.
    void Image12Click();
    TodayLists& todayLists() { return m_today; }
    TodayListsView* todayListsView() const { return m_lists; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Appends the journal's head to the anchor file beside the program.
    void noteAnchor();
    void startOutbox();
    bool startOffline(const DatabaseError& e);
    void showServerState();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildWindow();
    QWidget* buildWeightPanel();
    QWidget* buildCentre();
    QWidget* buildRightColumn();
    void wireScale();

    void showPage(int index);
    void openDatabase();
    void ADOConnection1AfterConnect();
    void openKonfiguration();
    void placeOverlays();
    // The webcam page drawn offscreen, cut to a region relative to the window's outer corner.
    QImage renderVideo(const QRect& region) const;
    void createDialogs();
    void wireSelection();
    void openPanel(int index);
    void quickEntry(int index);
    void wireLists();
    void showTicket(qint64 number, bool preview);
    void applyTestTools();
    void refreshLists();

    QString m_appDir;
    Database m_db;
    MessageLog m_log;
    // While the server is away the station weighs on with it; gone before the database.
    std::unique_ptr<Outbox> m_outbox;
    // Tickets of weighings the server stored just before it went away (number, preview): they need
    // its rows and print when it answers again.
    QList<std::pair<qint64, bool>> m_ticketsAwaitingServer;
    DeviceHub m_devices;
    PendingWeighing m_weighing;
    TagGate m_gate;
    UserTableModel m_userTable;
    ActivationWatcher m_activation;
    Configuration m_config;
    QString m_station;
    Selection m_selection;
    TodayLists m_today;
    // The quick-entry row last looked up, shown in the grid of the page "Administration".
    Query m_schnelleingabe;
    std::unique_ptr<QueryModel> m_schnelleingabeModel;
    bool m_configOpen = false;
    bool m_activatedOnce = false;

    SelectionGroup* m_group = nullptr;
    SelectionPanel* m_panels[3] = {};
    LoginPanel* m_login = nullptr;
    DatabaseLockPanel* m_lock = nullptr;
    WeightDisplay* m_gewicht = nullptr;
    QLineEdit* m_tara = nullptr;
    QRadioButton* m_aus = nullptr;
    QStackedWidget* m_anzeige = nullptr;
    QPushButton* m_pageButtons[3] = {};
    VideoPage* m_video = nullptr;
    ConfigPage* m_configPage = nullptr;
    AdminPage* m_admin = nullptr;
    MessageWindow* m_serverfenster = nullptr;
    QLabel* m_fehlertext = nullptr;
    QLabel* m_serverstatus = nullptr;
    TodayListsView* m_lists = nullptr;
    QWidget* m_centre = nullptr;

    // The dialogs, created once after the main window and kept for the whole run.
    TFirmenauswahlmaske* m_firmenauswahl = nullptr;
    Tproduktauswahlmaske* m_produktauswahl = nullptr;
    Tfirmaanlegen* m_firmaanlegen = nullptr;
    Tfahrzeuganlegen* m_fahrzeuganlegen = nullptr;
    TFahrzeugauswahlmaske* m_fahrzeugauswahl = nullptr;
    Tfahrzeuganpassen* m_fahrzeuganpassen = nullptr;
    Tproduktanpassen* m_produktanpassen = nullptr;
    Tproduktanlegen* m_produktanlegen = nullptr;
    Tdruck_wiegung* m_druck = nullptr;
    Tkennwort_aendern_seite* m_kennwortDialog = nullptr;
    TProtokoll* m_protokoll = nullptr;
    TAuswertung* m_auswertung = nullptr;
    UserSession* m_session = nullptr;
    TagDesk* m_tags = nullptr;
    WeighingDesk* m_desk = nullptr;
    TAuswertungsdruck* m_auswertungsdruck = nullptr;
};
