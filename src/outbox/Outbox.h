#pragma once

#include "Database.h"

#include <QObject>
#include <QString>
#include <QStringList>

class MessageLog;
class QThread;
class QTimer;

// A station on a server weighs on while the server is away. Its outbox is a file of its own beside
// the program (Data/ausgang.db, encrypted like a station's database file) that holds a copy of the
// master data, users and layouts, refreshed while the server answers, and a block of weigh numbers
// the server reserved for this station. When a call to the server fails because it cannot be
// reached, the station's database is diverted to the outbox: weighings are stored there under
// numbers of the block, with their journal entries, and their tickets print. As soon as the server
// answers again they are handed over in their order, each entry keeping its own time and saying that
// it came later, and the station works on the server again.
class Outbox : public QObject
{
    Q_OBJECT
public:
    // How many numbers the server reserves at a time; topped up when half are used.
    static int blockSize;
    // How often the master data is copied while online, and the server is tried while away.
    static int refreshIntervalMs;
    static int probeIntervalMs;
    // Entries handed over in one turn of the window.
    static int handOverBatch;

    Outbox(Database& station, const QString& appDir, const QString& stationName, MessageLog& log,
           QObject* parent = nullptr);
    ~Outbox() override;

    static QString fileIn(const QString& appDir);
    // The tables copied from the server, and guarded against changes in the outbox.
    static const QStringList& copiedTables();

    // Opens or makes the outbox file and starts the refreshes. Throws DatabaseError.
    void open();
    bool isOpen() const { return m_local.isOpen(); }
    Database& local() { return m_local; }

    // While online: copies master data, users and layouts, and tops up the number block. Throws
    // DatabaseError.
    void refresh();
    void topUpNumbers();
    // Weigh numbers of the block not yet used.
    qint64 numbersLeft();

    // The station works on the outbox from now on; the server is tried again in the background.
    void divert();
    bool working() const { return m_station.diverted(); }
    // Weighings (and other entries) waiting to be handed over.
    int waiting();
    // Hands over what waits, in order, while the server answers, a batch at a time (the next batch
    // follows in the window's next turn); ends the diversion when all is over. Returns how many
    // entries went over in this turn. The station stays diverted while any is left.
    int handOver();
    // What the station works on, for the state display.
    QString stateText();

Q_SIGNALS:
    void stateChanged();

private:
    void guardCopies();
    void probe();
    void probed(bool answers, bool silent);

    Database& m_station;
    Database m_local;
    QString m_appDir;
    QString m_name;
    MessageLog& m_log;
    QTimer* m_refresh;
    QTimer* m_probe;
    QThread* m_pinging = nullptr;
    int m_handedOver = 0; // by the turns of a handover so far
};
