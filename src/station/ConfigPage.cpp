/*
 * Builds the configuration page from two group boxes, one for this station's video, devices and
 * printing and one for the site's weigh number, user control and scale limits, and moves values
 * between those widgets and a Configuration. show fills every field from a configuration, and
 * showCounter updates only the weigh number. collect reads the fields back, checks every number
 * and weight, and writes nothing until all of them pass. The serial device list is built in the
 * constructor and rebuilt on every show event. The text byPortNumber stands in that list for an
 * empty device, and show and collect translate it in both directions.
 */
#include "ConfigPage.h"

#include "GermanText.h"
#include "Ui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>

namespace {

// The box is made without a parent and belongs to the page once a layout places it; the Latin-1
// object name lets other code and tests find it.
QCheckBox* check(const char* name, const QString& text)
{
    auto* c = new QCheckBox(text);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QLineEdit* edit(const char* name)
{
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// setBuddy ties the label to its field, so the label's mnemonic and accessibility point at the
// field; a name is set only where a caller passes one.
QLabel* buddy(const QString& text, QWidget* w, const char* name = nullptr)
{
    auto* l = new QLabel(text);
    l->setBuddy(w);
    if (name)
        l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Reads a whole number from the trimmed text. An empty or non-numeric field fails, writes a
// message naming the field and leaves out untouched. For example " 42 " gives 42, while "4,2"
// fails.
bool readInt(const QLineEdit* e, const QString& label, int& out, QString& error)
{
    bool ok = false;
    const int v = e->text().trimmed().toInt(&ok);
    if (!ok) {
        error = QStringLiteral("Bitte bei \"%1\" eine ganze Zahl eingeben.").arg(label);
        return false;
    }
    out = v;
    return true;
}

// A weight as the operator types it; an empty optional field means its default.
bool readWeight(const QLineEdit* e, const QString& label, bool optional, std::optional<double>& out, QString& error)
{
    // Only an optional field may be empty; a required field goes to the parser like any other
    // text.
    if (optional && e->text().trimmed().isEmpty()) {
        out.reset();
        return true;
    }
    // The parser's own problem text explains a refusal. Out changes only after the sign check, so
    // zero passes here and is left to the caller.
    const GermanText::Typed t = GermanText::parseTyped(e->text());
    if (!t.value) {
        error = t.problem(label, e->text());
        return false;
    }
    if (*t.value < 0) {
        error = QStringLiteral("%1: das Gewicht darf nicht negativ sein.").arg(label);
        return false;
    }
    out = t.value;
    return true;
}

// Every weight field that show fills is formatted by this one helper.
QString weightText(double kg)
{
    return GermanText::weight(kg);
}

} // namespace

// The validator keeps typed numbers within -1,000,000 to 1,000,000,000. collect still parses the
// text, because an empty field stands as intermediate input.
QLineEdit* ConfigPage::intEdit(const char* name)
{
    QLineEdit* e = edit(name);
    e->setValidator(new QIntValidator(-1000000, 1000000000, e));
    e->setMaximumWidth(90);
    return e;
}

// Builds the widgets box by box into grid layouts. It ends with showStation(QString()) so the
// station box has its plain title before any configuration is shown.
ConfigPage::ConfigPage(QWidget* parent) : QWidget(parent)
{
    // What belongs to this station and what all stations of the site share, in two groups that say so.
    auto* outer = new QGridLayout(this);
    // Left without a title here; showStation gives it one, with the station name when known.
    m_stationBox = new QGroupBox;
    m_stationBox->setObjectName(QStringLiteral("station_einstellungen"));
    auto* siteBox = new QGroupBox(QStringLiteral("Standort (alle Stationen)"));
    siteBox->setObjectName(QStringLiteral("standort_einstellungen"));
    siteBox->setAccessibleName(siteBox->title());
    auto* grid = new QGridLayout(m_stationBox);
    auto* site = new QGridLayout(siteBox);
    // A hidden warning that show makes visible only for a configuration marked as new.
    m_newStation = new QLabel;
    m_newStation->setObjectName(QStringLiteral("station_hinweis"));
    m_newStation->setWordWrap(true);
    m_newStation->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_newStation->setText(QStringLiteral(
        "Neue Station: Waage, Zusatzanzeige, RFID und Video sind ausgeschaltet und die Standbilder leer, damit sie "
        "nicht die Geräte einer anderen Station bedient. Bitte die Geräte dieser Station eintragen, einschalten "
        "und speichern."));
    m_newStation->hide();

    auto* videoBox = new QGroupBox(QStringLiteral("Video"));
    auto* vg = new QGridLayout(videoBox);
    m_video = check("DBCheckBox1", QStringLiteral("Video"));
    m_url = edit("DBEdit1");
    vg->addWidget(m_video, 0, 0);
    vg->addWidget(buddy(QStringLiteral("Url:"), m_url), 0, 1);
    vg->addWidget(m_url, 0, 2, 1, 4);
    // The same headers serve as the column labels in row 1 and as part of the accessible names of
    // the region fields below them.
    const char* headers[] = {"Höhe:", "Breite:", "X:", "Y:"};
    for (int c = 0; c < 4; ++c)
        vg->addWidget(new QLabel(QString::fromUtf8(headers[c])), 1, 2 + c);
    const char* names[] = {"DBEdit11", "DBEdit12", "DBEdit13", "DBEdit14",
                           "DBEdit15", "DBEdit16", "DBEdit17", "DBEdit18"};
    // Field index r * 4 + c follows the order height, width, X, Y that show and collect use. For
    // example Webcam2 X is r = 1, c = 2: index 6, placed in grid row 3, column 4.
    for (int r = 0; r < 2; ++r) {
        auto* rowLabel = new QLabel(r == 0 ? QStringLiteral("Webcam1") : QStringLiteral("Webcam2"));
        vg->addWidget(rowLabel, 2 + r, 0, 1, 2);
        for (int c = 0; c < 4; ++c) {
            m_region[r * 4 + c] = intEdit(names[r * 4 + c]);
            m_region[r * 4 + c]->setAccessibleName(rowLabel->text() + QLatin1Char(' ') + QString::fromUtf8(headers[c]));
            vg->addWidget(m_region[r * 4 + c], 2 + r, 2 + c);
        }
        // The row label's buddy is the row's first field, its height.
        rowLabel->setBuddy(m_region[r * 4]);
        // The camera's own still image, taken in place of the region of the webcam page.
        m_still[r] = edit(r == 0 ? "standbild1_url" : "standbild2_url");
        m_still[r]->setPlaceholderText(QStringLiteral("http://kamera/snapshot.jpg"));
        m_still[r]->setMinimumWidth(220);
        m_still[r]->setAccessibleName(rowLabel->text() + QStringLiteral(" Standbild"));
        m_still[r]->setToolTip(QStringLiteral("Adresse des Standbilds der Kamera; leer: Ausschnitt der Videoansicht"));
        vg->addWidget(buddy(QStringLiteral("Standbild:"), m_still[r]), 2 + r, 6);
        vg->addWidget(m_still[r], 2 + r, 7);
    }
    // The button's click is handled outside the page, through captureButton.
    m_capture = new QPushButton(QStringLiteral("Bild_aufnehmen"));
    m_capture->setObjectName(QStringLiteral("Button16"));
    vg->addWidget(m_capture, 4, 2, 1, 2);
    grid->addWidget(m_newStation, 0, 0, 1, 2);
    grid->addWidget(videoBox, 1, 0, 1, 2);

    auto* devBox = new QGroupBox(QStringLiteral("Geräte"));
    auto* dg = new QGridLayout(devBox);
    m_rfid = check("DBCheckBox2", QStringLiteral("RFID"));
    m_rfidIp = edit("DBEdit2");
    dg->addWidget(m_rfid, 0, 0);
    dg->addWidget(buddy(QStringLiteral("IP:"), m_rfidIp), 0, 1);
    dg->addWidget(m_rfidIp, 0, 2, 1, 3);

    m_waage = check("DBCheckBox3", QStringLiteral("Waage"));
    m_interface = new QComboBox;
    m_interface->setObjectName(QStringLiteral("DBComboBox1"));
    m_interface->setEditable(true);
    // Editable, so show can set an interface text that is neither of the two entries, and collect
    // returns whatever text stands there.
    m_interface->addItems({QStringLiteral("SERIELL"), QStringLiteral("TCP-IP")});
    m_scalePort = intEdit("DBEdit3");
    m_scaleIp = edit("DBEdit10");
    dg->addWidget(m_waage, 1, 0);
    dg->addWidget(buddy(QStringLiteral("Art:"), m_interface), 1, 1);
    dg->addWidget(m_interface, 1, 2);
    dg->addWidget(buddy(QStringLiteral("Port:"), m_scalePort), 1, 3);
    dg->addWidget(m_scalePort, 1, 4);
    // A serial scale on a USB adapter: its device as the system names it; the port number counts
    // while the first entry is chosen.
    m_device = new QComboBox;
    m_device->setObjectName(QStringLiteral("waage_geraet"));
    m_device->setEditable(true);
    // A typed device is not added as an item, yet currentText still returns it, so collect stores
    // it.
    m_device->setInsertPolicy(QComboBox::NoInsert);
    m_device->setToolTip(QStringLiteral("Serielle Waage an einem Gerät wie /dev/ttyUSB0; \"%1\" nimmt die Portnummer.")
                             .arg(byPortNumber()));
    // Filled here so the list is not empty before the first show event, which refills it.
    listSerialPorts();
    dg->addWidget(buddy(QStringLiteral("Gerät:"), m_device, "Label15"), 2, 1);
    dg->addWidget(m_device, 2, 2, 1, 3);
    dg->addWidget(buddy(QStringLiteral("IP:"), m_scaleIp, "Label14"), 3, 1);
    dg->addWidget(m_scaleIp, 3, 2, 1, 3);

    // What the legal-for-trade scale accepts as a weighing; readings outside are refused.
    auto* limitsBox = new QGroupBox(QStringLiteral("Eichpflichtige Waage"));
    auto* lg = new QGridLayout(limitsBox);
    m_interval = edit("eichwert");
    m_minLoad = edit("mindestlast");
    m_maxLoad = edit("hoechstlast");
    m_emptyBridge = edit("leerlast");
    m_minLoad->setPlaceholderText(QStringLiteral("20 e"));
    m_emptyBridge->setPlaceholderText(QStringLiteral("20 e"));
    // In the loop, i / 2 gives the row and (i % 2) * 2 the label column. Eichwert and Mindestlast
    // share row 0 and Höchstlast and Brücke row 1; i = 3 puts its label at row 1, column 2 and its
    // field at column 3.
    const std::pair<const char*, QLineEdit*> limits[] = {{"Eichwert e (kg):", m_interval},
                                                         {"Mindestlast Min (kg):", m_minLoad},
                                                         {"Höchstlast Max (kg):", m_maxLoad},
                                                         {"Brücke leer bis (kg):", m_emptyBridge}};
    for (int i = 0; i < 4; ++i) {
        QLineEdit* e = limits[i].second;
        e->setMaximumWidth(110);
        Ui::filterNumberKeys(e, QStringLiteral(".,"));
        lg->addWidget(buddy(QString::fromUtf8(limits[i].first), e), i / 2, (i % 2) * 2);
        lg->addWidget(e, i / 2, (i % 2) * 2 + 1);
    }

    m_display = check("DBCheckBox4", QStringLiteral("Zusatzanzeige"));
    m_displayIp = edit("DBEdit5");
    m_displayPort = intEdit("DBEdit9");
    dg->addWidget(m_display, 4, 0);
    dg->addWidget(buddy(QStringLiteral("IP:"), m_displayIp, "Label9"), 4, 1);
    dg->addWidget(m_displayIp, 4, 2);
    dg->addWidget(buddy(QStringLiteral("Port:"), m_displayPort, "Label13"), 4, 3);
    dg->addWidget(m_displayPort, 4, 4);
    grid->addWidget(devBox, 2, 0);

    auto* printBox = new QGroupBox(QStringLiteral("Druckersteuerung"));
    auto* pg = new QVBoxLayout(printBox);
    m_singlePreview = check("DBCheckBox8", QStringLiteral("Einzelwiegungsdruck Vorschau"));
    m_firstPrint = check("DBCheckBox5", QStringLiteral("Erstwiegungsdruck"));
    m_firstPreview = check("DBCheckBox6", QStringLiteral("Erstwiegungsdruck Vorschau"));
    m_sumPreview = check("DBCheckBox7", QStringLiteral("Summendruck Vorschau"));
    for (QCheckBox* c : {m_singlePreview, m_firstPrint, m_firstPreview, m_sumPreview})
        pg->addWidget(c);
    grid->addWidget(printBox, 2, 1);

    m_serverfenster = check("DBCheckBox9", QStringLiteral("Serverfenster sichtbar"));
    grid->addWidget(m_serverfenster, 3, 0);

    m_users = check("DBCheckBox10", QStringLiteral("Benutzersteuerung"));
    m_number = edit("DBEdit4");
    // The upper bound stays below the int maximum, so readInt in collect can take any accepted
    // entry.
    m_number->setValidator(new QIntValidator(0, 2000000000, m_number));
    site->addWidget(m_users, 0, 0);
    site->addWidget(buddy(QStringLiteral("Wiegenummer:"), m_number), 0, 1);
    site->addWidget(m_number, 0, 2);
    // One bridge for all stations of the site: its limits are the site's.
    site->addWidget(limitsBox, 1, 0, 1, 3);

    outer->addWidget(m_stationBox, 0, 0, 1, 2);
    outer->addWidget(siteBox, 1, 0);
    m_save = new QPushButton(QStringLiteral("Änderung speichern"));
    m_save->setObjectName(QStringLiteral("Button10"));
    // Enter on the page triggers saving.
    m_save->setDefault(true);
    outer->addWidget(m_save, 1, 1, Qt::AlignRight | Qt::AlignBottom);
    // The empty row below the boxes takes spare height, so the boxes stay at the top.
    outer->setRowStretch(2, 1);
    showStation(QString());
}

// An empty name gives the title "Diese Station", and any other name is added in parentheses, e.g.
// "Diese Station (Ost)". The accessible name follows the title.
void ConfigPage::showStation(const QString& name)
{
    m_stationBox->setTitle(name.isEmpty() ? QStringLiteral("Diese Station")
                                          : QStringLiteral("Diese Station (%1)").arg(name));
    m_stationBox->setAccessibleName(m_stationBox->title());
}

// Marks "no device, use the port number". show puts it in place of an empty device and collect
// turns it back into an empty string, so both rely on this one text.
QString ConfigPage::byPortNumber()
{
    return QStringLiteral("(Portnummer)");
}

// The current text is saved before clear() would lose a device chosen or typed. The first entry is
// always byPortNumber, followed by each present port's system location; description and
// manufacturer become its tooltip when either is known.
void ConfigPage::listSerialPorts()
{
    const QString current = m_device->currentText();
    m_device->clear();
    m_device->addItem(byPortNumber());
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        m_device->addItem(info.systemLocation());
        // Trimming removes the joining space when only one of the two texts is known.
        const QString about = QStringList{info.description(), info.manufacturer()}.join(QLatin1Char(' ')).trimmed();
        if (!about.isEmpty())
            m_device->setItemData(m_device->count() - 1, about, Qt::ToolTipRole);
    }
    // A device stored or typed and not present now stays as it is.
    if (!current.isEmpty())
        m_device->setCurrentText(current);
}

void ConfigPage::showEvent(QShowEvent* event)
{
    // Adapters come and go: the list is made afresh whenever the page is shown.
    listSerialPorts();
    QWidget::showEvent(event);
}

// Writes every field from c. An absent optional load becomes an empty field, which readWeight in
// collect turns back into an absent value, so an unchanged page gives back the same limits.
void ConfigPage::show(const Configuration& c, const QString& station)
{
    showStation(station);
    // The new-station warning is visible only while c.neu is set.
    m_newStation->setVisible(c.neu);
    m_video->setChecked(c.video);
    m_url->setText(c.url_webcam);
    const int region[8] = {c.bild1_hoehe, c.bild1_breite, c.bild1_x, c.bild1_y,
                           c.bild2_hoehe, c.bild2_breite, c.bild2_x, c.bild2_y};
    for (int i = 0; i < 8; ++i)
        m_region[i]->setText(QString::number(region[i]));
    m_rfid->setChecked(c.rfid);
    m_rfidIp->setText(c.rfid_ip);
    m_waage->setChecked(c.waage);
    m_interface->setCurrentText(c.schnittstelle_waage);
    m_scalePort->setText(QString::number(c.port_waage));
    // An empty stored device shows as the port-number entry.
    m_device->setCurrentText(c.geraet_waage.isEmpty() ? byPortNumber() : c.geraet_waage);
    m_scaleIp->setText(c.ip_waage);
    m_display->setChecked(c.zusatzanzeige);
    m_displayIp->setText(c.ip_zusatzanzeige);
    m_displayPort->setText(QString::number(c.port_zusatzanzeige));
    m_serverfenster->setChecked(c.serverfenster);
    m_users->setChecked(c.benutzersteuerung);
    m_number->setText(QString::number(c.wiegenummer));
    m_singlePreview->setChecked(c.einzelwiegung_vorschau);
    m_firstPrint->setChecked(c.erstwiegungsdruck);
    m_firstPreview->setChecked(c.erstwiegungsdruck_vorschau);
    m_sumPreview->setChecked(c.summendruck_vorschau);
    m_still[0]->setText(c.standbild1_url);
    m_still[1]->setText(c.standbild2_url);
    m_interval->setText(weightText(c.eichwert));
    // An absent minimum load leaves the field empty, so its "20 e" placeholder shows.
    m_minLoad->setText(c.mindestlast ? weightText(*c.mindestlast) : QString());
    m_maxLoad->setText(weightText(c.hoechstlast));
    m_emptyBridge->setText(c.leerlast ? weightText(*c.leerlast) : QString());
}

// Touches only the weigh number, so unsaved edits in the other fields stay.
void ConfigPage::showCounter(qint64 counter)
{
    m_number->setText(QString::number(counter));
}

// Runs the checks in a fixed order and stops at the first failure, writing error for it. Only when
// every check passes does it assign to c. A failed collect therefore leaves c as it was, and
// fields not on the page, such as neu, are never changed.
bool ConfigPage::collect(Configuration& c, QString& error) const
{
    int region[8];
    // The labels follow the m_region index order, so each message names the field that failed.
    const char* labels[] = {"Webcam1 Höhe", "Webcam1 Breite", "Webcam1 X", "Webcam1 Y",
                            "Webcam2 Höhe", "Webcam2 Breite", "Webcam2 X", "Webcam2 Y"};
    for (int i = 0; i < 8; ++i) {
        if (!readInt(m_region[i], QString::fromUtf8(labels[i]), region[i], error))
            return false;
    }
    int scalePort = 0, displayPort = 0, number = 0;
    if (!readInt(m_scalePort, QStringLiteral("Waage Port"), scalePort, error) ||
        !readInt(m_displayPort, QStringLiteral("Zusatzanzeige Port"), displayPort, error) ||
        !readInt(m_number, QStringLiteral("Wiegenummer"), number, error))
        return false;
    // Interval and maximum are read as required, so once this check passes both hold values and
    // the dereferences below are defined.
    std::optional<double> interval, minLoad, maxLoad, emptyBridge;
    if (!readWeight(m_interval, QStringLiteral("Eichwert e"), false, interval, error) ||
        !readWeight(m_minLoad, QStringLiteral("Mindestlast Min"), true, minLoad, error) ||
        !readWeight(m_maxLoad, QStringLiteral("Höchstlast Max"), false, maxLoad, error) ||
        !readWeight(m_emptyBridge, QStringLiteral("Brücke leer bis"), true, emptyBridge, error))
        return false;
    // readWeight refuses only negative weights, so a zero interval is caught here.
    if (*interval <= 0) {
        error = QStringLiteral("Eichwert e: bitte ein Gewicht über 0 kg eingeben.");
        return false;
    }
    // An empty minimum counts as 20 intervals, the value its placeholder shows. With e = 0.5 kg
    // and no minimum, Max must exceed 10 kg; Max = 10 is refused because the test is >=.
    if (minLoad.value_or(20 * *interval) >= *maxLoad) {
        error = QStringLiteral("Höchstlast Max: sie muss über der Mindestlast liegen.");
        return false;
    }

    c.video = m_video->isChecked();
    c.url_webcam = m_url->text();
    c.bild1_hoehe = region[0];
    c.bild1_breite = region[1];
    c.bild1_x = region[2];
    c.bild1_y = region[3];
    c.bild2_hoehe = region[4];
    c.bild2_breite = region[5];
    c.bild2_x = region[6];
    c.bild2_y = region[7];
    c.rfid = m_rfid->isChecked();
    c.rfid_ip = m_rfidIp->text();
    c.waage = m_waage->isChecked();
    c.schnittstelle_waage = m_interface->currentText();
    c.port_waage = scalePort;
    // Trimmed first, so the port-number entry with stray spaces still maps to an empty device.
    const QString device = m_device->currentText().trimmed();
    c.geraet_waage = device == byPortNumber() ? QString() : device;
    c.ip_waage = m_scaleIp->text();
    c.zusatzanzeige = m_display->isChecked();
    c.ip_zusatzanzeige = m_displayIp->text();
    c.port_zusatzanzeige = displayPort;
    c.serverfenster = m_serverfenster->isChecked();
    c.benutzersteuerung = m_users->isChecked();
    c.wiegenummer = number;
    c.einzelwiegung_vorschau = m_singlePreview->isChecked();
    c.erstwiegungsdruck = m_firstPrint->isChecked();
    c.erstwiegungsdruck_vorschau = m_firstPreview->isChecked();
    c.summendruck_vorschau = m_sumPreview->isChecked();
    // The still-image addresses are stored trimmed, unlike the webcam URL and IP fields, which are
    // taken as typed.
    c.standbild1_url = m_still[0]->text().trimmed();
    c.standbild2_url = m_still[1]->text().trimmed();
    c.eichwert = *interval;
    c.mindestlast = minLoad;
    c.hoechstlast = *maxLoad;
    c.leerlast = emptyBridge;
    return true;
}
