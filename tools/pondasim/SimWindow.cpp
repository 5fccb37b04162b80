/*
 * Builds the simulator window and its five simulated devices. The two scale front ends share the
 * window's ScaleEngine, so TCP and serial clients are both told the weight set here. The slider
 * and the weight field both go through setWeight, which stores the value in the engine and mirrors
 * it into the other control. A 500 ms timer runs refreshStatus, which pulls the engine's weight
 * back when it changed elsewhere and rewrites the status labels. The RFID controls send frames
 * through SimRfidServer, and lines from the display server are shown as a weight and in a log.
 */
#include "SimWindow.h"

#include "SimDevices.h"
#include "SimPorts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

SimWindow::SimWindow(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Pondamir Simulator"));
    m_scale = new SimScaleServer(m_engine, SimPorts::Scale, this);
    m_pty = new SimPtyScale(m_engine, this);
    m_display = new SimDisplayServer(SimPorts::Display, this);
    m_rfid = new SimRfidServer(SimPorts::Rfid, this);
    m_webcam = new SimWebcamServer(SimPorts::Webcam, this);

    auto* layout = new QVBoxLayout(this);

    auto* scaleBox = new QGroupBox(QStringLiteral("Waage"));
    auto* sg = new QGridLayout(scaleBox);
    m_slider = new QSlider(Qt::Horizontal);
    // The slider works in whole kilograms from 0 to 60000; arrow keys step 10 kg and page keys
    // 1000 kg.
    m_slider->setRange(0, 60000);
    m_slider->setSingleStep(10);
    m_slider->setPageStep(1000);
    m_slider->setAccessibleName(QStringLiteral("Gewicht"));
    m_weightEdit = new QLineEdit(QStringLiteral("0"));
    m_weightEdit->setMaximumWidth(100);
    auto* weightLabel = new QLabel(QStringLiteral("Gewicht (kg):"));
    weightLabel->setBuddy(m_weightEdit);
    m_moving = new QCheckBox(QStringLiteral("in Bewegung (unstabil)"));
    m_alibi = new QLabel;
    m_scaleStatus = new QLabel;
    m_scaleStatus->setWordWrap(true);
    sg->addWidget(weightLabel, 0, 0);
    sg->addWidget(m_weightEdit, 0, 1);
    sg->addWidget(m_slider, 0, 2);
    sg->addWidget(m_moving, 1, 0, 1, 2);
    sg->addWidget(m_alibi, 1, 2);
    sg->addWidget(m_scaleStatus, 2, 0, 1, 3);
    layout->addWidget(scaleBox);

    auto* displayBox = new QGroupBox(QStringLiteral("Zusatzanzeige (Port %1)").arg(SimPorts::Display));
    auto* dg = new QVBoxLayout(displayBox);
    m_displayLine = new QLabel(QStringLiteral("—"));
    m_displayLine->setStyleSheet(QStringLiteral("background:#111; color:#f33; font: bold 28pt 'Liberation Mono';"
                                                " padding: 6px;"));
    m_displayLog = new QPlainTextEdit;
    m_displayLog->setReadOnly(true);
    m_displayLog->setMaximumBlockCount(200);
    m_displayLog->setMaximumHeight(90);
    dg->addWidget(m_displayLine);
    dg->addWidget(m_displayLog);
    layout->addWidget(displayBox);

    auto* rfidBox = new QGroupBox(QStringLiteral("RFID-Leser (Port %1)").arg(SimPorts::Rfid));
    auto* rg = new QGridLayout(rfidBox);
    m_tag = new QComboBox;
    m_tag->setEditable(true);
    m_tag->addItems({QStringLiteral("E2 00 34 12"), QStringLiteral("E2 00 56 78"), QStringLiteral("E2 00 9A BC"),
                     QStringLiteral("DE AD BE EF")});
    auto* tagLabel = new QLabel(QStringLiteral("Tag:"));
    tagLabel->setBuddy(m_tag);
    auto* send = new QPushButton(QStringLiteral("Tag senden"));
    // A truck standing under the antenna: the reader reports its tag once a second.
    m_holdTag = new QCheckBox(QStringLiteral("Tag halten"));
    auto* status = new QPushButton(QStringLiteral("Status senden"));
    status->setToolTip(QStringLiteral("Statusmeldung des Lesers ohne Tag (82 BB)"));
    m_rfidStatus = new QLabel;
    rg->addWidget(tagLabel, 0, 0);
    rg->addWidget(m_tag, 0, 1);
    rg->addWidget(send, 0, 2);
    rg->addWidget(m_holdTag, 1, 1);
    rg->addWidget(status, 1, 2);
    rg->addWidget(m_rfidStatus, 2, 0, 1, 3);
    layout->addWidget(rfidBox);
    // Checking "Tag halten" sends the tag at once and then each second from m_tagRepeat;
    // unchecking only stops the timer.
    m_tagRepeat.setInterval(1000);
    connect(&m_tagRepeat, &QTimer::timeout, this, [this] { sendTag(); });
    connect(m_holdTag, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            sendTag();
            m_tagRepeat.start();
        } else {
            m_tagRepeat.stop();
        }
    });
    connect(status, &QPushButton::clicked, this, [this] {
        m_rfidStatus->setText(m_rfid->sendStatus() ? QStringLiteral("Status gesendet")
                                                   : QStringLiteral("Kein Client verbunden."));
    });

    // Whether the webcam port was free is checked only here, once, at construction.
    auto* camLabel = new QLabel(QStringLiteral("Webcam-Seite: http://127.0.0.1:%1/ %2")
                                    .arg(SimPorts::Webcam)
                                    .arg(m_webcam->isListening() ? QString() : QStringLiteral("(Port belegt!)")));
    layout->addWidget(camLabel);

    connect(m_slider, &QSlider::valueChanged, this, [this](int v) { setWeight(v); });
    connect(m_weightEdit, &QLineEdit::editingFinished, this, [this] {
        bool ok = false;
        // A decimal comma becomes a dot, so "1234,5" is accepted. Text that does not parse is
        // ignored and the engine keeps its weight.
        const double v = m_weightEdit->text().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            setWeight(v);
    });
    connect(m_moving, &QCheckBox::toggled, this, [this](bool on) { m_engine.setMoving(on); });
    connect(send, &QPushButton::clicked, this, &SimWindow::sendTag);
    connect(m_display, &SimDisplayServer::lineReceived, this, [this](const QString& line) {
        // The display shows the weight field of the line it receives.
        QString weight = line;
        // Example: "ST,GS,  1234,kg" is shown as "1234 kg". A line without that prefix or suffix
        // is shown whole with " kg" added, while the log always gets the raw line.
        if (weight.startsWith(QLatin1String("ST,GS,")))
            weight = weight.mid(6);
        if (weight.endsWith(QLatin1String(",kg")))
            weight.chop(3);
        m_displayLine->setText(weight.trimmed() + QStringLiteral(" kg"));
        m_displayLog->appendPlainText(line);
    });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &SimWindow::refreshStatus);
    // Called once now so the labels are filled before the first tick.
    timer->start(500);
    refreshStatus();
    resize(560, 520);
    move(0, 0);
}

void SimWindow::setWeight(double kg)
{
    m_engine.setWeight(kg);
    // One decimal is shown only for a value that is not whole: 1234.0 shows "1234", 1234.5 shows
    // "1234.5".
    const QString text = QString::number(kg, 'f', kg == qRound64(kg) ? 0 : 1);
    if (m_weightEdit->text() != text)
        m_weightEdit->setText(text);
    // Without the blocker, setValue would emit valueChanged and call setWeight again with the
    // truncated int, overwriting 1234.5 with 1234.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(int(kg));
}

void SimWindow::sendTag()
{
    // Because the success text starts with "Tag", refreshStatus leaves it in place; the no-client
    // message is replaced by the connection count.
    m_rfidStatus->setText(m_rfid->sendTag(m_tag->currentText())
                              ? QStringLiteral("Tag gesendet: ") + m_tag->currentText()
                              : QStringLiteral("Kein Client verbunden."));
}

void SimWindow::refreshStatus()
{
    // Skipped while the field has focus, so a value being typed is not overwritten. The text is
    // compared as a number, so "1234" equals 1234.0.
    if (m_engine.weight() != m_weightEdit->text().toDouble() && !m_weightEdit->hasFocus())
        setWeight(m_engine.weight()); // "Z" zeroed it
    m_alibi->setText(QStringLiteral("letzte Alibinummer: ") +
                     (m_engine.lastAlibi() ? ScaleEngine::alibiText(m_engine.lastAlibi()) : QStringLiteral("—")));
    m_scaleStatus->setText(
        QStringLiteral("TCP Port %1: %2, %3 Anfragen beantwortet.  Seriell: %4")
            .arg(SimPorts::Scale)
            .arg(m_scale->isListening() ? QStringLiteral("%1 Verbindung(en)").arg(m_scale->clients())
                                        : QStringLiteral("Port belegt!"))
            .arg(m_scale->requests())
            .arg(m_pty->deviceName().isEmpty() ? QStringLiteral("nicht verfügbar") : m_pty->deviceName()));
    // Messages beginning with "Tag" stay until something else replaces them. Any other text, such
    // as "Status gesendet", gives way within 500 ms to the connection count.
    if (m_rfidStatus->text().isEmpty() || !m_rfidStatus->text().startsWith(QStringLiteral("Tag")))
        m_rfidStatus->setText(m_rfid->isListening() ? QStringLiteral("%1 Verbindung(en)").arg(m_rfid->clients())
                                                    : QStringLiteral("Port belegt!"));
}
