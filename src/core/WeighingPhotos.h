#pragma once

#include <QString>
#include <QStringList>

class Database;

// The photos of a weighing, <weigh number>_<camera>.bmp in the station's folder Dokumentation. With a
// server they are kept in the database too, so that every station shows every weighing's photos: a
// station that lacks one fetches it into its own folder when it is to be shown.
namespace WeighingPhotos {

// The file of a photo, fetched from the database when the station has none; empty when there is
// none anywhere.
QString file(Database& db, const QString& photoDir, const QString& number, int camera);
// Keeps the photos just taken in the database (with a server; the file keeps none). Returns one
// message per photo that could not be kept.
QStringList keep(Database& db, const QStringList& files);

} // namespace WeighingPhotos
