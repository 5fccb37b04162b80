#pragma once

#include <QString>

// An export file in the making: written under a temporary name beside the target and moved over it
// only when complete, so a failed or cancelled export leaves no half-written file under that name
// (and an older file of that name as it was).
class ExportTarget
{
public:
    explicit ExportTarget(const QString& target);
    ~ExportTarget();
    ExportTarget(const ExportTarget&) = delete;
    ExportTarget& operator=(const ExportTarget&) = delete;

    QString target() const { return m_target; }
    QString temporaryPath() const { return m_temporary; }
    // Whether the target's folder takes a file at all; error says why not.
    bool writable(QString& error) const;
    // Moves the finished file into place; false with error when that fails.
    bool commit(QString& error);

private:
    QString m_target;
    QString m_temporary;
    bool m_committed = false;
};
