#pragma once

#include <QImage>
#include <QString>

// Pictures named by the database (layout pictures) or lying in the station's folders (weighing
// photos): read only from a regular file of a sensible size. A named pipe, a device or a folder in
// their place gives no picture and never blocks the program.
namespace PictureFile {

constexpr qint64 MaxBytes = 32 * 1024 * 1024;

// The picture, or a null image with the reason in problem.
QImage read(const QString& path, QString* problem = nullptr);

} // namespace PictureFile
