/*
 * Finds a participant of one competition by SCHUETZEN_NR, SCHEIBE_VON or both, and reports a
 * failed search to the user. SucheTeilnehmer joins the two halves: LocateTeilnehmerNummern
 * searches and gives a result value, and SucheGemeldet turns that value into true, or into a
 * warning and false. The search runs on the data module's own TTeilnehmer, so a hit changes the
 * current row for other code using that table.
 */
#include "competitions/championship/TeilnehmerFinden.h"

#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "platform/Messages.h"

#include <optional>

namespace {

// A digits-only edit's text as the number it stands for; none when empty or
// beyond a whole number.
std::optional<int> nummer(const QString& text, bool& leer) {
    const QString t = text.trimmed();
    // leer tells an empty text from an unusable one, as both give no number: a blank sets it,
    // while 99999999999 does not, though toInt fails on it.
    leer = t.isEmpty();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (leer || !ok) return std::nullopt;
    return n;
}

} // namespace

TeilnehmerSuche LocateTeilnehmerNummern(TDM1& dm, int bewerbId, const QString& schuetzenNr,
                                        const QString& scheibenNr) {
    bool ohneNr = false, ohneScheibe = false;
    const std::optional<int> nr = nummer(schuetzenNr, ohneNr);
    const std::optional<int> scheibe = nummer(scheibenNr, ohneScheibe);
    if (ohneNr && ohneScheibe) return TeilnehmerSuche::KeinWert;
    // A text that is no number can match no participant.
    if ((!ohneNr && !nr) || (!ohneScheibe && !scheibe)) return TeilnehmerSuche::NichtGefunden;

    data::Dataset& t = dm.TTeilnehmer;
    // The table stays open afterwards, since closing it would lose the row just found.
    if (!t.Active()) t.Open();
    bool found = false;
    // The checks above leave at least one number set, so the last branch can read scheibe without
    // testing it.
    if (nr && scheibe)
        found = t.Locate(QStringLiteral("BEWERB_ID;SCHUETZEN_NR;SCHEIBE_VON"), QVariantList{bewerbId, *nr, *scheibe});
    else if (nr)
        found = t.Locate(QStringLiteral("BEWERB_ID;SCHUETZEN_NR"), QVariantList{bewerbId, *nr});
    else
        found = t.Locate(QStringLiteral("BEWERB_ID;SCHEIBE_VON"), QVariantList{bewerbId, *scheibe});
    return found ? TeilnehmerSuche::Gefunden : TeilnehmerSuche::NichtGefunden;
}

void TeilnehmerNichtGefunden() {
    platform::showWarning(TranslateString(QString::fromUtf8("Der gesuchte Schütze wurde nicht gefunden!")));
}

bool SucheTeilnehmer(TDM1& dm, int bewerbId, const QString& schuetzenNr, const QString& scheibenNr) {
    return SucheGemeldet(LocateTeilnehmerNummern(dm, bewerbId, schuetzenNr, scheibenNr));
}

bool SucheGemeldet(TeilnehmerSuche r) {
    if (r == TeilnehmerSuche::Gefunden) return true;
    if (r == TeilnehmerSuche::KeinWert)
        platform::showWarning(TranslateString(QString::fromUtf8("Sie haben keinen gültigen Wert eingegeben!")));
    TeilnehmerNichtGefunden();
    return false;
}
