#include "ReaderLink.h"

#include "TagFrame.h"

namespace {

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

const QByteArray ReaderLink::Blockauslesen = QByteArray::fromHex("AA000A20000101FFFFFFFFFFFF2ABB");
const QByteArray ReaderLink::Fehllesung = QByteArray::fromHex("AA0003890A0282BB");

ReaderLink::ReaderLink(MessageLog& log, QObject* parent)
    : QObject(parent), m_socket(log, readerMessages(), true, this)
{
    connect(&m_socket, &TcpDevice::dataReceived, this, [this](const QByteArray& data) {
        // The reader's events hand over at most 100 bytes each; what is more is the next read.
        for (qsizetype at = 0; at < data.size(); at += TagFrame::MaxRead)
            Q_EMIT frameRead(data.mid(at, TagFrame::MaxRead));
    });
}

void ReaderLink::connectTo(const QString& host)
{
    m_socket.connectTo(host, port);
}
