#pragma once

#include <QString>

// An export file in the making: written under a temporary name beside the target and moved over it
// only when complete, so a failed or cancelled export leaves no half-written file under that name
// (and an older file of that name as it was). The file is its owner's alone from its first byte on,
// also where it replaces a file that others could read.
class ExportTarget
{
public:
    explicit ExportTarget(const QString& target);
    ~ExportTarget();
    ExportTarget(const ExportTarget&) = delete;
    ExportTarget& operator=(const ExportTarget&) = delete;

    QString target() const { return m_target; }
    QString temporaryPath() const { return m_temporary; }
    // Creates the temporary file, empty and for the owner only, to be written by the exporter;
    // false with error when the target's folder takes no file.
    bool writable(QString& error) const;
    // Moves the finished file into place; false with error when that fails.
    bool commit(QString& error);

private:
    QString m_target;
    QString m_temporary;
    bool m_committed = false;
};
