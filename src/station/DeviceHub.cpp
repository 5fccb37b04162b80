/*
 * Owns the station's devices and their connections: the display wrapper and the read cycle hold
 * references to the sockets and serial link built before them. apply connects the additional
 * display, then the scale over TCP or serial, then the RFID reader, logging each outcome. shutdown
 * only drops the scale socket.
 */
#include "DeviceHub.h"

#include "Configuration.h"

#include <QThread>

// One second by default; static, so tests can shorten it before calling apply.
int DeviceHub::serialSettleMs = 1000;

namespace {

TcpDevice::Messages displayMessages()
{
    TcpDevice::Messages m;
    m.connected = QStringLiteral("Zusatzanzeige verbunden!");
    m.failed = QStringLiteral("Zusatzanzeige keine Verbindung möglich!");
    m.lost = QStringLiteral("Verbindung zur Zusatzanzeige verloren!");
    m.reconnected = QStringLiteral("Zusatzanzeige wieder verbunden!");
    return m;
}

TcpDevice::Messages scaleMessages()
{
    TcpDevice::Messages m;
    m.connected = QStringLiteral("Verbindungsaufbau zur Waage (TCP/IP) aufgebaut!");
    m.failed = QStringLiteral("Waage (TCP/IP) keine Verbindung möglich!");
    m.lost = QStringLiteral("Verbindung zur Waage (TCP/IP) verloren!");
    m.reconnected = QStringLiteral("Verbindung zur Waage (TCP/IP) wieder aufgebaut!");
    return m;
}

} // namespace

// The initializers run in member declaration order, which builds both sockets and the serial link
// before m_display and m_cycle take references to them. Reordering the members would hand those
// references objects not yet constructed.
DeviceHub::DeviceHub(MessageLog& log, QObject* parent)
    : QObject(parent), m_log(log), m_displaySocket(log, displayMessages(), true, this),
      m_scaleSocket(log, scaleMessages(), true, this), m_serial(this), m_display(m_displaySocket),
      m_cycle(log, m_scaleSocket, m_serial, m_display, this), m_reader(log, this)
{
}

void DeviceHub::apply(const Configuration& c)
{
    m_display.setEnabled(c.zusatzanzeige);
    if (c.zusatzanzeige) {
        if (m_displaySocket.connectTo(c.ip_zusatzanzeige, c.port_zusatzanzeige))
            m_log.append(QStringLiteral("Verbindungsaufbau Zusatz-Anzeige Funktion in Ordnung -> begonnen!"));
        else
            m_log.append(QStringLiteral("Verbindungsaufbau Zusatz-Anzeige fehlerhaft!"));
    }

    // TCP is tested first, so a configuration that reports both transports uses TCP.
    const ReadCycle::Transport transport = c.isTcp()      ? ReadCycle::Transport::Tcp
                                           : c.isSerial() ? ReadCycle::Transport::Serial
                                                          : ReadCycle::Transport::None;
    m_cycle.configure(c.waage, transport);
    if (c.waage) {
        // Only one scale transport stays open: TCP closes the serial port, and serial disconnects
        // the socket. Over TCP the cycle starts here only when the socket is already connected.
        // Over serial, a successful open is followed by a pause that blocks the thread so the port
        // can settle, and the cycle starts after it.
        if (c.isTcp()) {
            m_serial.close();
            if (!m_scaleSocket.connectTo(c.ip_waage, c.port_waage))
                m_log.append(QStringLiteral("Verbindungsaufbau Waage  (TCP/IP) fehlerhaft!"));
            else if (m_scaleSocket.isConnected())
                m_cycle.start();
        }
        if (c.isSerial()) {
            m_scaleSocket.disconnectFromHost();
            if (m_serial.open(c.port_waage, c.geraet_waage))
                QThread::msleep(static_cast<unsigned long>(serialSettleMs));
            m_cycle.start();
        }
    }

    // A reader switched off in the configuration starts no more weighings.
    if (c.rfid)
        m_reader.connectTo(c.rfid_ip);
    else
        m_reader.socket().disconnectFromHost();
}

void DeviceHub::shutdown()
{
    m_scaleSocket.disconnectFromHost();
}
