#pragma once

#include <QDate>
#include <QString>

// What the evaluation window asks for: seven texts, four choices and two days.
struct EvaluationFilter
{
    QString firma, adresse, plz, ort, produkt, fahrzeug, wiegenummer;

    enum Firmenart
    {
        AlleFirmen,
        Kunde,
        Lieferant
    };
    enum Verwiegeart
    {
        AlleWiegungen,
        ErstZweitwiegungen,
        Einzelwiegungen
    };
    enum Richtung
    {
        AlleRichtungen,
        Eingang,
        Ausgang
    };
    enum Zeitleiste
    {
        Uneingeschraenkt,
        Einzeltag,
        Zeitspanne
    };
    int firmenart = AlleFirmen;
    int verwiegeart = AlleWiegungen;
    int einoderausgang = AlleRichtungen;
    int zeitleiste = Uneingeschraenkt;
    // Both pickers start on this day, fixed in the window.
    QDate datumvon{2006, 12, 4};
    QDate datumbis{2006, 12, 4};
};
