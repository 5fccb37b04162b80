#pragma once

#include <optional>
#include <QString>
#include <stdexcept>

class Database;
class Query;
class Selection;
struct Configuration;

// A weighing that cannot be stored because of what was entered: a weight or tare that is no number,
// a missing selection, no open first weighing. Nothing was stored.
class WeighingError : public std::runtime_error
{
public:
    explicit WeighingError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A reading that is not stored because of what it is: one whose alibi number is stored already. It is
// shown in the error panel (reason) and kept in the journal as a refusal.
class ReadingRefused : public WeighingError
{
public:
    ReadingRefused(const QString& reason, const QString& detail) : WeighingError(detail), m_reason(reason) {}
    QString reason() const { return m_reason; }

private:
    QString m_reason;
};

// Stores first, second and single weighings in the table wiegung.
class WeighingRecorder
{
public:
    // What the main window holds at the moment of the scale's reply.
    struct Inputs
    {
        QString weight; // as shown, decimal comma
        QString alibi;
        QString companyId, productId, vehicleId;
        // The typed names of quick entries; empty for items from master data.
        QString quickCompany, quickProduct, quickVehicle;
        QString rfid;
        QString tare;     // single weighing, as typed
        // "Handtara" (typed) or "Speichertara" (the vehicle's stored tare); single weighing.
        QString tareKind;
        bool out = false; // single weighing: "Aus"
        // The reading was made up at the station (a test tool), not weighed by the scale.
        bool simulated = false;
    };
    // The open first weighing that a second weighing completes.
    struct OpenFirst
    {
        qint64 id = 0;
        qint64 number = 0;
    };

    explicit WeighingRecorder(Database& db) : m_db(db) {}

    // The chosen company, product and vehicle with the names of quick entries.
    static Inputs fromSelection(const Selection& s);
    // The current row of the list of open first weighings, if it has one.
    static std::optional<OpenFirst> openFirst(const Query& erstwiegungen);

    struct Stored
    {
        qint64 number = 0;    // 0: nothing stored (no known kind)
        bool ticket = false;  // a ticket follows
        bool preview = false; // in the preview rather than on the printer
    };
    // The weighing of kind ("Erstwiegung", "Zweitwiegung", "Einzelwiegung"; any other stores nothing)
    // and what the configuration says about its ticket.
    Stored store(const QString& kind, const Inputs& in, const std::optional<OpenFirst>& first,
                 const Configuration& config);

    // A new row under a new weigh number: drawing the number and inserting run in one transaction,
    // so two stations never share a number and a failed insert consumes none. Returns the number.
    qint64 storeSingle(const Inputs& in);
    qint64 storeFirst(const Inputs& in);
    // Completes the first weighing: the heavier reading becomes the gross and the lighter the tare,
    // each with its alibi number; the time of the second reading goes into datum_zweitwiegung.
    // Returns its weigh number.
    qint64 storeSecond(const Inputs& in, const OpenFirst& first);

    // Whether the weighing of that number is an open first weighing in db.
    static bool isOpenFirst(Database& db, qint64 number);

    static double number(const QString& text, const QString& what);
    // A tare as the operator typed it, read the German way; throws WeighingError naming the field.
    static double typedTare(const QString& text);

private:
    qint64 insert(const Inputs& in, const QString& kind, double brutto, double tara, double netto,
                  const QString& bruttoAlibi, const QString& taraAlibi, const QString& nettoAlibi, bool out,
                  const QString& tareKind);
    // A reading is stored once: an alibi number that a stored weighing carries refuses it.
    void refuseStoredAlibi(const Inputs& in);

    Database& m_db;
};
