/*
 * Wraps one QTcpSocket whose signals drive a small state machine: connectTo records the address
 * and starts an attempt, onError and onDisconnected start the single-shot retry timer, and its
 * timeout starts the next attempt. m_wanted separates drops the code causes itself from real
 * losses. The report flags let each message appear once per phase: connecting and failed until the
 * first success, lost once until reconnected.
 */
#include "TcpDevice.h"

#include "MessageLog.h"

#include <QTcpSocket>

// Read each time a retry is scheduled, so a change applies from the next one.
int TcpDevice::reconnectIntervalMs = 5000;

TcpDevice::TcpDevice(MessageLog& log, Messages messages, bool autoReconnect, QObject* parent)
    : QObject(parent), m_log(log), m_messages(std::move(messages)), m_autoReconnect(autoReconnect),
      m_socket(new QTcpSocket(this))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &TcpDevice::startAttempt);
    connect(m_socket, &QTcpSocket::connected, this, &TcpDevice::onConnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpDevice::onError);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpDevice::onDisconnected);
    // Everything available is passed on as it arrives; no framing happens here.
    connect(m_socket, &QTcpSocket::readyRead, this, [this] { Q_EMIT dataReceived(m_socket->readAll()); });
}

TcpDevice::~TcpDevice()
{
    // Signals are cut before abort, so the handlers cannot run on an object being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
}

bool TcpDevice::connectTo(const QString& host, int port)
{
    const QString h = host.trimmed();
    // Ports outside 1 to 65535 would not fit the quint16 used in startAttempt.
    if (h.isEmpty() || port <= 0 || port > 65535)
        return false;
    // The same address while connecting or connected keeps the socket as it is, without logging
    // another attempt.
    if (m_wanted && h == m_host && port == m_port && m_socket->state() != QAbstractSocket::UnconnectedState)
        return true;
    m_retry.stop();
    if (m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_wanted = false; // the drop that follows is ours, not a loss
        m_socket->abort();
    }
    m_host = h;
    m_port = port;
    m_wanted = true;
    // Report flags are reset so the new address gets its own connecting, connected or failed
    // messages.
    m_everConnected = false;
    m_lossReported = false;
    m_failureReported = false;
    startAttempt();
    return true;
}

void TcpDevice::disconnectFromHost()
{
    m_wanted = false;
    m_retry.stop();
    m_socket->abort();
}

void TcpDevice::reconnect()
{
    if (!m_wanted)
        return;
    m_retry.stop();
    m_wanted = false; // the drop that follows is ours, not a loss
    m_socket->abort();
    // Set back before startAttempt, which does nothing while m_wanted is false.
    m_wanted = true;
    startAttempt();
}

bool TcpDevice::isConnected() const
{
    return m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpDevice::send(const QByteArray& data)
{
    // More than 64 KiB still queued means the peer is not reading; new data is dropped rather than
    // queued.
    if (!isConnected() || m_socket->bytesToWrite() > MaxPendingBytes)
        return false;
    // A partial write counts as failure.
    return m_socket->write(data) == data.size();
}

void TcpDevice::startAttempt()
{
    if (!m_wanted)
        return;
    // Logged before each attempt only until the first success or failure, so retries against a
    // dead device do not flood the log.
    if (!m_everConnected && !m_messages.connecting.isEmpty() && !m_failureReported)
        m_log.append(m_messages.connecting);
    // Resets a socket left in an error state before the next attempt.
    m_socket->abort();
    m_socket->connectToHost(m_host, quint16(m_port));
}

void TcpDevice::onConnected()
{
    if (!m_everConnected) {
        m_everConnected = true;
        if (!m_messages.connected.isEmpty())
            m_log.append(m_messages.connected);
    } else if (m_lossReported) {
        m_lossReported = false;
        if (!m_messages.reconnected.isEmpty())
            m_log.append(m_messages.reconnected);
    }
    Q_EMIT connected();
}

void TcpDevice::onError()
{
    if (!m_wanted)
        return;
    // Only a failed attempt lands here without a disconnected() to follow.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return;
    // Only the first failure before any success is logged; failures after a loss are covered by
    // the lost message.
    if (!m_everConnected && !m_failureReported) {
        m_failureReported = true;
        if (!m_messages.failed.isEmpty())
            m_log.append(m_messages.failed);
    }
    // The isActive check keeps a single pending retry when several errors arrive.
    if (m_autoReconnect && !m_retry.isActive())
        m_retry.start(reconnectIntervalMs);
}

void TcpDevice::onDisconnected()
{
    // A failed first attempt is handled in onError, and drops from abort with m_wanted false are
    // ignored.
    if (!m_wanted || !m_everConnected)
        return;
    if (!m_lossReported) {
        m_lossReported = true;
        if (!m_messages.lost.isEmpty())
            m_log.append(m_messages.lost);
    }
    if (m_autoReconnect && !m_retry.isActive())
        m_retry.start(reconnectIntervalMs);
}
