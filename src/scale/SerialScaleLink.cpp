/*
 * Owns a serial port to the scale and forwards each readyRead as dataReceived. open() sets up the
 * port by number or device name and throws on failure. A resource error on the open port closes
 * it, emits lost() and starts the retry timer. retry() then tries the remembered name until the
 * port opens, and emits reopened(). close() forgets the name, which also ends any retrying.
 */
#include "SerialScaleLink.h"

#include "TcpDevice.h"

#include <QSerialPort>
#include <stdexcept>

namespace {
// Shared by all instances and empty until setResolver is called, so deviceNameFor falls back to
// the platform's naming.
SerialScaleLink::Resolver g_resolver;
}

SerialScaleLink::SerialScaleLink(QObject* parent) : QObject(parent), m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, [this] { Q_EMIT dataReceived(m_port->readAll()); });
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialScaleLink::onError);
    m_retry.setInterval(TcpDevice::reconnectIntervalMs);
    connect(&m_retry, &QTimer::timeout, this, &SerialScaleLink::retry);
}

void SerialScaleLink::onError()
{
    // The device is gone; the port number stays wanted until the configuration changes it.
    if (m_port->error() != QSerialPort::ResourceError || !m_port->isOpen())
        return;
    // Closing before lost() leaves the port closed for retry(). m_name is kept, so the same device
    // is tried again.
    m_port->close();
    Q_EMIT lost();
    m_retry.start(TcpDevice::reconnectIntervalMs);
}

void SerialScaleLink::retry()
{
    // An empty name means close() ran or nothing was opened, so the timer stops itself.
    if (m_name.isEmpty() || m_port->isOpen()) {
        m_retry.stop();
        return;
    }
    m_port->setPortName(m_name);
    if (m_port->open(QIODevice::ReadWrite)) {
        m_retry.stop();
        Q_EMIT reopened();
    }
}

void SerialScaleLink::reopen()
{
    if (m_name.isEmpty())
        return;
    m_retry.stop();
    if (m_port->isOpen())
        m_port->close();
    // retry() tries to open the port at once; only if that fails does the timer take over.
    retry();
    if (!m_port->isOpen())
        m_retry.start(TcpDevice::reconnectIntervalMs);
}

SerialScaleLink::~SerialScaleLink()
{
    close();
}

void SerialScaleLink::setResolver(Resolver resolver)
{
    g_resolver = std::move(resolver);
}

QString SerialScaleLink::deviceNameFor(int portNumber)
{
    if (g_resolver)
        return g_resolver(portNumber);
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(portNumber);
#else
    // Port number 1 becomes ttyS0, port 2 ttyS1.
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
#endif
}

QString SerialScaleLink::deviceName() const
{
    return m_name;
}

bool SerialScaleLink::open(int portNumber, const QString& device)
{
    const QString name = device.isEmpty() ? deviceNameFor(portNumber) : device;
    // The same number and device already open: nothing is reset, and false tells the caller no
    // reopening happened.
    if (m_port->isOpen() && m_number == portNumber && m_name == name)
        return false;
    m_retry.stop();
    close();
    // This check comes after close(), so a bad number still closes a port that was open.
    if (device.isEmpty() && portNumber < 1)
        throw std::runtime_error(QStringLiteral("Ungültige serielle Schnittstelle %1.").arg(portNumber).toStdString());
    m_port->setPortName(name);
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setReadBufferSize(4096);
    if (!m_port->open(QIODevice::ReadWrite))
        throw std::runtime_error(QStringLiteral("Die serielle Schnittstelle %1 kann nicht geöffnet werden: %2")
                                     .arg(name, m_port->errorString())
                                     .toStdString());
    m_number = portNumber;
    m_name = name;
    return true;
}

void SerialScaleLink::close()
{
    m_retry.stop();
    if (m_port->isOpen())
        m_port->close();
    m_number = 0;
    m_name.clear();
}

bool SerialScaleLink::isOpen() const
{
    return m_port->isOpen();
}

bool SerialScaleLink::send(const QByteArray& data)
{
    if (!m_port->isOpen())
        return false;
    // A partial write counts as a failure.
    return m_port->write(data) == data.size();
}
