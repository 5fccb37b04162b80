#pragma once

#include <QString>

class Database;
class Query;

// Vehicles and products: their searches and how they are stored.
namespace Vehicles {

void buildSearch(Query& q, const QString& text, bool inactive);
// The tare as typed, read the German way ("12.500" and "12500" are 12 500 kg, "12,5" is 12,5 kg);
// false with a message naming the field for an ambiguous, negative or malformed text.
bool parseTara(const QString& text, double& tara, QString& problem);
qint64 insert(Database& db, const QString& description, double tara);
void update(Database& db, qint64 id, const QString& description, double tara, bool inactive);

} // namespace Vehicles

namespace Products {

void buildSearch(Query& q, const QString& text, bool inactive);
qint64 insert(Database& db, const QString& name);
void update(Database& db, qint64 id, const QString& name, bool inactive);

} // namespace Products
