/*
 * Watches the application's focus window and emits activated() when focus returns to the main
 * window from another window that was not modal, ignoring pop-ups and tooltips.
 */
#include "ActivationWatcher.h"

#include <QGuiApplication>
#include <QWindow>

ActivationWatcher::ActivationWatcher(QObject* parent) : QObject(parent)
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ActivationWatcher::focusChanged);
}

void ActivationWatcher::focusChanged(QWindow* window)
{
    if (!window || !m_main || window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return;
    if (window != m_main) {
        m_lastOther = window;
        m_lastOtherWasModal = window->modality() != Qt::NonModal;
        return;
    }
    // m_lastOther is cleared here, so refocusing the main window without leaving it again does not
    // emit.
    const bool fromOurWindow = m_lastOther != nullptr;
    const bool wasModal = m_lastOtherWasModal;
    m_lastOther = nullptr;
    if (fromOurWindow && !wasModal)
        Q_EMIT activated();
}
