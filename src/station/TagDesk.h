#pragma once

#include "TagGate.h"

#include <functional>
#include <QElapsedTimer>
#include <QObject>

class Database;
class DeviceHub;
class MessageLog;
class PendingWeighing;
class QLineEdit;
class QPushButton;
class Selection;
class Tfirmaanlegen;
class TodayLists;
class TodayListsView;

// The RFID reader at the station: each frame is logged and its tag put into graireader; every change
// of graireader looks the tag up, selects its company with the preferred product and vehicle, and
// starts the weighing of the company's trigger exactly as a click on its button does. A read tag
// starts a weighing only when the gate lets it (an empty-to-loaded bridge, no weighing under way);
// otherwise it is logged and changes nothing, so a weighing is stored for the truck it was armed for.
class TagDesk : public QObject
{
    Q_OBJECT
public:
    struct Station
    {
        Database& db;
        MessageLog& log;
        DeviceHub& devices;
        Selection& selection;
        TodayLists& lists;
        TodayListsView* listsView;
        PendingWeighing& weighing;
        TagGate& gate;
        Tfirmaanlegen* editor;
        QLineEdit* graireader;
        QPushButton* blockauslesen;
        QPushButton* fehllesung;
        // The weighing commands, told whether a read tag started them (true when they armed), and
        // the error panel.
        std::function<bool(bool byTag)> single, first, second;
        std::function<void(const QString& text, bool visible)> fehlertext;
    };
    explicit TagDesk(Station station, QObject* parent = nullptr);

    void RFID_ReaderRead(const QByteArray& frame);
    void graireaderChange(const QString& tag);
    void Button14Click();
    void Button15Click();
    const TagGate& gate() const { return m_s.gate; }

private:
    void ignored(const QString& tag, TagGate::Verdict why);

    Station m_s;
    QElapsedTimer m_clock;
    bool m_fromReader = false; // the lookup runs for a read, not for typing
    // The last read that started nothing, so that a tag read again and again is logged once.
    QString m_lastIgnored;
};
