#pragma once

#include "RepeatGuard.h"

#include <functional>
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

// The RFID reader at the station: each read is logged and its tag put into graireader; every change
// of graireader looks the tag up, selects its company with the preferred product and vehicle, and
// starts the weighing of the company's trigger exactly as a click on its button does. A tag that
// armed a weighing starts nothing more while its truck stands on the bridge.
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
        Tfirmaanlegen* editor;
        QLineEdit* graireader;
        QPushButton* blockauslesen;
        QPushButton* fehllesung;
        // The weighing commands (true when they armed) and the error panel.
        std::function<bool()> single, first, second;
        std::function<void(const QString& text, bool visible)> fehlertext;
    };
    explicit TagDesk(Station station, QObject* parent = nullptr);

    void RFID_ReaderRead(const QByteArray& read);
    void graireaderChange(const QString& tag);
    void Button14Click();
    void Button15Click();
    const RepeatGuard& guard() const { return m_guard; }

private:
    Station m_s;
    RepeatGuard m_guard;
    bool m_fromReader = false; // the lookup runs for a read, not for typing
};
