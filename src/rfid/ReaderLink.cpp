/*
 * Turns the reader's TCP bytes into signals: each arrival goes through a TagFrame::FrameReader,
 * and every piece it cuts comes out as frameRead when well-formed or badFrame with its fault. A
 * frame left half-finished is given up as a fault piece when the next bytes come after more than
 * incompleteFrameMs, or when a connection is made.
 */
#include "ReaderLink.h"

#include "TagFrame.h"

namespace {

// The texts the socket logs for each connection event.
TcpDevice::Messages readerMessages()
{
    TcpDevice::Messages m;
    m.connecting = QStringLiteral("Es wird versucht mit dem Reader die Verbindung aufzubauen");
    m.connected = QStringLiteral("Verbindung zum Reader aufgebaut");
    m.failed = QStringLiteral("Reader keine Verbindung möglich!");
    m.lost = QStringLiteral("Verbindung zum Reader verloren!");
    m.reconnected = QStringLiteral("Verbindung zum Reader wieder aufgebaut");
    return m;
}

} // namespace

int ReaderLink::port = 50000;
int ReaderLink::incompleteFrameMs = 1000;

const QByteArray ReaderLink::Blockauslesen = QByteArray::fromHex("AA000A20000101FFFFFFFFFFFF2ABB");
const QByteArray ReaderLink::Fehllesung = QByteArray::fromHex("AA0003890A0282BB");

ReaderLink::ReaderLink(MessageLog& log, QObject* parent)
    : QObject(parent), m_socket(log, readerMessages(), true, this)
{
    connect(&m_socket, &TcpDevice::dataReceived, this, &ReaderLink::receive);
    // A new connection starts with a new frame.
    connect(&m_socket, &TcpDevice::connected, this, [this] { m_frames.dropPending(); });
}

void ReaderLink::receive(const QByteArray& data)
{
    QList<TagFrame::FrameReader::Piece> pieces;
    // The gap is measured before the timer restarts. With 1000 ms, bytes arriving 1500 ms after
    // the last ones first flush the stale partial frame. On the first arrival the timer is not yet
    // valid, so nothing is flushed.
    if (m_lastData.isValid() && m_lastData.elapsed() > incompleteFrameMs)
        pieces = m_frames.dropPending();
    m_lastData.start();
    pieces += m_frames.feed(data);
    // Pieces keep arrival order: a flushed stale frame is reported before the frames of this data.
    for (const TagFrame::FrameReader::Piece& p : pieces) {
        if (p.fault.isEmpty())
            Q_EMIT frameRead(p.bytes);
        else
            Q_EMIT badFrame(p.bytes, p.fault);
    }
}

void ReaderLink::connectTo(const QString& host)
{
    m_socket.connectTo(host, port);
}
