#include "ExportTarget.h"

#include "OwnerOnly.h"

#include <filesystem>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <system_error>

ExportTarget::ExportTarget(const QString& target) : m_target(target)
{
    const QFileInfo info(target);
    m_temporary = info.absoluteDir().filePath(QStringLiteral(".%1.%2.teil")
                                                  .arg(info.fileName())
                                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

ExportTarget::~ExportTarget()
{
    if (!m_committed)
        QFile::remove(m_temporary);
}

bool ExportTarget::writable(QString& error) const
{
    // Created with the owner's rights alone, not narrowed afterwards: no moment in which others
    // could open it, and never through a link planted under its name. The exporters write into this
    // file, which keeps its rights.
    // Exports hold the weighings of customers.
    QFile probe(m_temporary);
    if (!OwnerOnly::openNew(probe)) {
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                    .arg(QDir::toNativeSeparators(m_target), probe.errorString());
        return false;
    }
    probe.close();
    return true;
}

bool ExportTarget::commit(QString& error)
{
    // Also where a writer made the file anew: the file that takes the name is the owner's alone.
    OwnerOnly::restrictFile(m_temporary);
    // A rename within one folder replaces an existing file in one step; a link of that name is
    // replaced, not written through.
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(m_temporary).toStdString(), QFile::encodeName(m_target).toStdString(),
                            ec);
    if (ec) {
        error = QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                    .arg(QDir::toNativeSeparators(m_target), QString::fromLocal8Bit(ec.message().c_str()));
        return false;
    }
    m_committed = true;
    return true;
}
