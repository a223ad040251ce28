/*
 * Finds a pistol round entry from typed numbers, makes the matching result row current and answers
 * small questions about a class's shot count. The search turns the texts into numbers and moves
 * the data module's round entry dataset; SuchePistolenSchuetze adds the messages to it.
 * PistolenErgebnisZeile then works on TDurchgang3 and brings participant, round and event in line
 * with it. The shot count read by PistolenKlassenSchuss is the kind of value that PistolenSchnitt
 * and PistolenSerieAktiv take.
 */
#include "competitions/pistol/PistolenErgebnis.h"

#include "competitions/championship/TeilnehmerFinden.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"
#include "data/NumberFormat.h"
#include "platform/Messages.h"

namespace {

// A whole number from an edit; 0 (never a valid number or target) for none.
bool zahl(const QString& text, int& value) {
    bool ok = false;
    // Surrounding blanks are allowed, so " 12 " gives 12, while "12a" or a number too large for an
    // int fails.
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// Searches by competitor number, by target or by both. KeinWert means that both fields are blank;
// text that is not a number counts as NichtGefunden.
PistolenSuche LocatePistolenRundeneintrag(TDM1& dm, int bewerbId, int pistolenbewerbId, int unterbewerbId,
                                          const QString& schuetzenNr, const QString& scheibenNr) {
    const bool mitNr = !schuetzenNr.trimmed().isEmpty();
    const bool mitScheibe = !scheibenNr.trimmed().isEmpty();
    if (!mitNr && !mitScheibe) return PistolenSuche::KeinWert;
    int nr = 0, scheibe = 0;
    // A blank field is not parsed at all, but a filled one has to be a number even if the other
    // alone would do: number "12" with target "x" is a miss.
    if ((mitNr && !zahl(schuetzenNr, nr)) || (mitScheibe && !zahl(scheibenNr, scheibe)))
        return PistolenSuche::NichtGefunden;
    data::Dataset& mt = dm.TPistolenMannschaftTeilnehmer;
    if (!mt.Active()) mt.Open();
    if (!mitNr)
        return dm.LocatePistolenmannschaftteilnehmerScheibe(bewerbId, pistolenbewerbId, unterbewerbId,
                                                            scheibe)
                   ? PistolenSuche::Gefunden
                   : PistolenSuche::NichtGefunden;
    // The participant by number without moving the data module's row: a
    // miss must leave it where it was.
    const QVariant teilnehmer = dm.IBODatabase.selectValue(
        "select first 1 teilnehmer_id from teilnehmer where bewerb_id = :B and schuetzen_nr = :N",
        {{"B", bewerbId}, {"N", nr}});
    // Returns before any Locate call, so the current row has not been moved.
    if (teilnehmer.isNull()) return PistolenSuche::NichtGefunden;
    const bool found = mitScheibe
                           ? dm.LocatePistolenmannschaftteilnehmer(bewerbId, pistolenbewerbId, unterbewerbId,
                                                                   teilnehmer.toInt(), scheibe)
                           : dm.LocatePistolenmannschaftteilnehmer(bewerbId, pistolenbewerbId, unterbewerbId,
                                                                   teilnehmer.toInt());
    return found ? PistolenSuche::Gefunden : PistolenSuche::NichtGefunden;
}

// Shows the messages itself, so a caller only has to stop on false.
bool SuchePistolenSchuetze(TDM1& dm, int bewerbId, int pistolenbewerbId, int unterbewerbId,
                           const QString& schuetzenNr, const QString& scheibenNr) {
    const PistolenSuche s =
        LocatePistolenRundeneintrag(dm, bewerbId, pistolenbewerbId, unterbewerbId, schuetzenNr, scheibenNr);
    if (s == PistolenSuche::Gefunden) return true;
    if (s == PistolenSuche::KeinWert)
        platform::showWarning(TranslateString(QStringLiteral("Sie haben keinen gültigen Wert eingegeben!")));
    TeilnehmerNichtGefunden();
    return false;
}

// The values handed over with this key in PistolenErgebnisZeile must stand in the same order as
// these fields.
QString PistolenErgebnisSchluessel() {
    return QStringLiteral("BEWERB_ID;PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID");
}

void PistolenErgebnisZeile(TDM1& dm, int bewerbId, int pistolenbewerbId, int unterbewerbId,
                           int teilnehmerId) {
    data::Dataset& d = dm.TDurchgang3;
    if (!d.Active()) d.Open();
    // Rereads the rows first, so that a result another station has stored is seen before a row is
    // created.
    d.Refresh();
    dm.ErgebnisZeileAnlegen(d, PistolenErgebnisSchluessel(),
                            {bewerbId, pistolenbewerbId, unterbewerbId, teilnehmerId}, [&] {
                                d.FieldByName("BEWERB_ID").SetAsInteger(bewerbId);
                                d.FieldByName("PISTOLENBEWERB_ID").SetAsInteger(pistolenbewerbId);
                                d.FieldByName("UNTERBEWERB_ID").SetAsInteger(unterbewerbId);
                                d.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
                            });
    // The result dialog works on the current participant, round and event, so these three must
    // match the row just chosen.
    dm.LocateTeilnehmer(bewerbId, teilnehmerId);
    dm.LocateUnterbewerb(bewerbId, unterbewerbId);
    dm.LocatePistolenbewerb(bewerbId, pistolenbewerbId);
}

// Goes through the participant's entry to its class, as the shot count belongs to the class within
// the event. A null becomes 0, for which PistolenSchnitt returns an empty text.
int PistolenKlassenSchuss(TDM1& dm, int bewerbId, int pistolenbewerbId, int teilnehmerId) {
    return dm.IBODatabase
        .selectValue(
            "select pk.schuss from pistolen_teilnehmer_bewerb a "
            "join pistolenklassen pk on pk.bewerb_id = a.bewerb_id "
            "and pk.pistolenbewerb_id = a.pistolenbewerb_id and pk.pistolenklassen_id = a.pistolenklassen_id "
            "where a.bewerb_id = :B and a.pistolenbewerb_id = :P and a.teilnehmer_id = :T",
            {{"B", bewerbId}, {"P", pistolenbewerbId}, {"T", teilnehmerId}})
        .toInt();
}

// Average per shot: 555 rings in 60 shots give 9.25, which the mask then formats. Without a shot
// count the text is empty, which also avoids a division by zero.
QString PistolenSchnitt(double summe60, int schuss, const QString& mask) {
    if (schuss <= 0) return {};
    return data::formatNumberMask(summe60 / schuss, mask);
}

// Tells whether a class with this shot count shoots the given series. With 20 shots, series 1 and
// 2 are active, as 20 reaches 15 but not 30; with 40 shots series 1 to 4 are, and with 60 all six.
bool PistolenSerieAktiv(int serie, int schuss) {
    // The smallest shot count for each series, with an unused entry at 0 so that the series number
    // is the index. The range test stands first in the condition, so no other number reaches the
    // array.
    static const int grenze[7] = {0, 0, 15, 30, 40, 50, 60};
    return serie >= 1 && serie <= 6 && schuss >= grenze[serie];
}
