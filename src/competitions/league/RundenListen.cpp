/*
 * Picks the list routine for an item of the print page and supplies the small lookups the lists
 * share. WaehleListe only returns a choice of routine, scope and file name; starting the routine
 * is up to the caller. The other functions read rounds, rank points and captions through the
 * shared database connection, with a new query at each call. Only PunkteTabelle keeps what it has
 * read, so its answers stay those of the moment it was built.
 */
#include "competitions/league/RundenListen.h"

#include "core/datamodule/dm.h"
#include "data/Dates.h"
#include "data/Query.h"

#include <QDateTime>

namespace league {

Wahl WaehleListe(int item, bool runde, bool punkte, int art, bool finale2013) {
    const auto L = [](const char* s) { return QString::fromLatin1(s); };
    switch (item) {
    case 0:
        // The order of the tests matters: a chosen round wins over point scoring, so a points
        // competition still gets the plain list for a single round.
        if (runde) return {Routine::RundenAuswertung, 1, L("RUNDEN_TEILAUSWERTUNG.CSV")};
        if (punkte) return {Routine::RundenGesamtPunkte, 1, L("RUNDENGESAMT.CSV")};
        return {Routine::RundenGesamt, 1, L("RUNDEN_GESAMT.CSV")};
    case 1:
        if (runde) return {Routine::RundenAuswertung, 2, L("RUNDEN_TEILAUSWERUNG_KLASSE.CSV")};
        if (punkte) return {Routine::RundenGesamtPunkte, 2, L("RUNDENTEIL.CSV")};
        return {Routine::RundenGesamt, 2, L("RUNDEN_GESAMT_KLASSE.CSV")};
    case 2:
        if (runde) return {Routine::Mannschaftsauswertung, 1, L("RUNDEN_MANNSCHAFT_RUNDE.CSV")};
        // Any kind other than 6 gets the three-position standing, and this is tested before the
        // points: such a competition never reaches the points list.
        if (art != 6) return {Routine::DreiStellungMannschaftGesamt, 1, L("RUNDENMANNSCHAFT.CSV")};
        if (punkte) return {Routine::MannschaftGesamtPunkte, 1, L("RUNDENMANNSCHAFT.CSV")};
        return {Routine::MannschaftGesamt, 1, L("RUNDEN_MANNSCHAFT_GESAMT.CSV")};
    case 3:
        return {Routine::Ehrenscheiben, 1, {}};
    case 4:
        return {Routine::Schleckerwertung, 1, L("TEILERWERTUNG.CSV")};
    case 5:
        // The 2013 final list names its file by the kind itself.
        if (finale2013) return {Routine::PrintFinale, 1, {}};
        return {Routine::Finale, 1, L("RUNDEN_FINALE.CSV")};
    case 6:
        return {Routine::Teilnehmerliste, 1, {}};
    // Takes item 7 and any number outside the range, so the function always returns a usable
    // choice.
    default:
        return {Routine::Mannschaftsliste, 1,
                art == 6 ? L("RUNDEN_MANNSCHAFTSLISTE.CSV") : L("DREISTELLUNG_MANNSCHAFTSLISTE.CSV")};
    }
}

QList<int> RundenIds(int bewerbId) {
    // The order by is part of the result, since a round's place in the list serves as its number.
    // A new round with a lower id would shift all those after it.
    data::Query q(DM1->IBODatabase,
                  QStringLiteral("select first 60 unterbewerb_id from unterbewerb where bewerb_id = "
                                 ":B order by unterbewerb_id"));
    q.bind("B", bewerbId).exec();
    QList<int> ids;
    while (q.next())
        ids.append(q.value(0).toInt());
    return ids;
}

PunkteTabelle::PunkteTabelle(int bewerbId, const QString& typ) {
    data::Query q(DM1->IBODatabase,
                  QStringLiteral("select rang, punkte from punkte where bewerb_id = :B and typ = :T"));
    q.bind("B", bewerbId).bind("T", typ).exec();
    // A row with null points is left out and so earns 0 like a missing rank. If a rank occurs
    // twice, the row read last replaces the earlier one.
    while (q.next())
        if (!q.isNull(1)) punkte_.insert(q.value(0).toInt(), q.value(1).toInt());
}

int EinzelSchuss(int klassenSchuss, bool besteSerien, int anzahlBesteSerien) {
    // For a class of 60 shots, 3 best series give 30; with 0 series, or without best-series
    // scoring, the result is 60.
    if (!besteSerien || anzahlBesteSerien <= 0) return klassenSchuss;
    return 10 * anzahlBesteSerien;
}

QString RundenTitel(int bewerbId, int unterbewerbId, int art) {
    data::Query q(DM1->IBODatabase,
                  QStringLiteral("select bezeichnung, datum_von, datum_bis from unterbewerb where "
                                 "bewerb_id = :B and unterbewerb_id = :U"));
    q.bind("B", bewerbId).bind("U", unterbewerbId).exec();
    // An unknown round gives an empty caption, not an error.
    if (!q.next()) return {};
    const QString name = q.value(0).toString();
    if (art == 7) return name;
    const auto datum = [&q](int c) {
        return data::dateText(q.value(c));
    };
    return name + QLatin1Char(' ') + datum(1) + QStringLiteral(" - ") + datum(2);
}

} // namespace league
