#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>


// When the main window counts as activated: each time it becomes the focused window of the station
// again after another of the station's windows that did not block it (a ticket preview). Coming back
// from a modal dialog does not count, and a pop-up (menu, drop-down list, completer, tooltip) is no
// window of its own: it belongs to the window it opened from.
class ActivationWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ActivationWatcher(QObject* parent = nullptr);
    // The main window's window, once it has one.
    void watch(QWindow* main) { m_main = main; }

Q_SIGNALS:
    void activated();

private:
    void focusChanged(QWindow* window);

    QPointer<QWindow> m_main;
    QPointer<QWindow> m_lastOther;
    bool m_lastOtherWasModal = false;
};
