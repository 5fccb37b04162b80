#pragma once

#include "TagFrame.h"
#include "TcpDevice.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

class MessageLog;

// The RFID reader on TCP port 50000: reports each frame it sends, cut by the frames' own shape, and
// each run of bytes that is no frame; takes the two fixed commands. A lost or refused connection is
// logged once and tried again every few seconds.
class ReaderLink : public QObject
{
    Q_OBJECT
public:
    // 50000; tests move it to a port of their own.
    static int port;
    // Button14 "Blockauslesen" and Button15 "Fehllesung": 0xAA 0x00, length, payload, the XOR of
    // length and payload, 0xBB.
    static const QByteArray Blockauslesen;
    static const QByteArray Fehllesung;

    explicit ReaderLink(MessageLog& log, QObject* parent = nullptr);

    // The reader at host; an unchanged address keeps its connection.
    void connectTo(const QString& host);
    bool isConnected() const { return m_socket.isConnected(); }
    // Sends in one piece; false while not connected.
    bool send(const QByteArray& command) { return m_socket.send(command); }
    TcpDevice& socket() { return m_socket; }

    // A frame begun and not finished within this time is given up when the next bytes come.
    static int incompleteFrameMs;

Q_SIGNALS:
    void frameRead(const QByteArray& frame);
    void badFrame(const QByteArray& bytes, const QString& fault);

private:
    void receive(const QByteArray& data);

    TcpDevice m_socket;
    TagFrame::FrameReader m_frames;
    QElapsedTimer m_lastData;
};
