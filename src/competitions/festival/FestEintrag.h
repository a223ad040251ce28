#pragma once
// A festival participant's entries in sub-competitions (FESTTEILNEHMERKLASSEN):
// entering him in a class, optionally combined with a target sub-competition
// whose entry is made with it, removing an entry with its series and badges,
// and changing its class. He has one entry per sub-competition, in one of
// its classes (the table's unique key): two stations entering him at once
// wait for each other, and the second is told what the first stored. Each
// change is one unit: a failure leaves every row as it was and reaches the
// caller.
#include "core/datamodule/RowsOfDelete.h"

#include <QList>
#include <QString>

#include <optional>

class TDM1;
namespace data {
class Dataset;
}

namespace festeintrag {

enum class Zuordnung {
    Eingetragen,
    SelbstKombiniert,
    SchonDabei,
    // Another station entered him in the sub-competition while this one
    // waited for the key: otherwise than chosen here (another class, or
    // not combined as here), or it is still at it.
    AnderswoEingetragen,
    AnderswoInArbeit,
};

struct Ergebnis {
    Zuordnung zuordnung;
    // For AnderswoEingetragen and AnderswoInArbeit what to tell the user,
    // naming him and the sub-competition, and the class he is entered in
    // there.
    QString meldung;
};

struct Ziel {
    int unterbewerbId;
    int festklassenId;
};

// The refusals are checked first and store nothing. An entry another
// station made meanwhile, just as chosen here, counts as made; one in
// another class stays as it is, and nothing is stored.
Ergebnis Zuordnen(TDM1& dm, int bewerbId, int teilnehmerId, int unterbewerbId, int festklassenId,
                  std::optional<Ziel> kombiniertMit);

// Another entry of the participant names this sub-competition as its target.
bool IstKombinationsziel(TDM1& dm, int bewerbId, int teilnehmerId, int unterbewerbId);

// The entry as the participant's list shows it (a row of his entries with
// their sub-competition's BEZEICHNUNG), its series and badges; for a
// combination source also the target's entry and series. An entry another
// station changed since the list read it stays (data/ShownRow.h): the error
// says so. The rows that go with it, noted when the user was asked
// (RowsOfEntry), are compared first (RowsOfDelete.h).
void Entfernen(TDM1& dm, data::Dataset& eintrag, const NotedRows& noted = {});
// The series, badges and combination target that go with the entry.
QList<RowsOfDelete> RowsOfEntry(data::Dataset& eintrag);

void KlasseAendern(TDM1& dm, int bewerbId, int unterbewerbId, int teilnehmerId, int alteKlasse,
                   int neueKlasse);

} // namespace festeintrag
