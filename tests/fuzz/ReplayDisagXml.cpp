/*
 * Turns fuzz bytes into one parse of a Disag document and a walk over its shooters, series and
 * shots, reporting a std::runtime_error as Refused; disagInput builds bytes in the same layout.
 */
#include "ReplayDisagXml.h"

#include "scoring/DisagXml.h"

#include <stdexcept>

namespace fuzzing {

DisagOutcome replayDisagXml(const uint8_t* data, size_t size) {
    // Without a first byte there is no kind to choose, and size - 1 below would wrap around.
    if (size == 0) return DisagOutcome::Refused;
    static const disagxml::Art kinds[] = {disagxml::Art::Meisterschaft, disagxml::Art::Rundenwettkampf,
                                          disagxml::Art::Festschiessen};
    // The remainder makes any byte a valid index: 4 % 3 = 1 picks Rundenwettkampf.
    const disagxml::Art art = kinds[data[0] % 3];
    const QByteArray xml(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    try {
        const disagxml::Dokument d = disagxml::LesenText(xml, art, QStringLiteral("fuzz.xml"));
        double sum = 0;
        for (const disagxml::Schuetze& s : d.schuetzen) {
            sum += s.schuetzenNr() + disagxml::DisagZahl(s.totalscore);
            for (const disagxml::Serie& serie : s.serien)
                for (const disagxml::Schuss& shot : serie.schuesse)
                    sum += disagxml::DisagZahl(shot.text) + disagxml::DisagZahl(shot.dec) +
                           disagxml::DisagZahl(shot.full, false) + disagxml::DisagZahl(shot.x) +
                           disagxml::DisagZahl(shot.y) + disagxml::DisagZahl(shot.teiler);
        }
        (void)sum;
        return DisagOutcome::Read;
    } catch (const std::runtime_error&) {
        // Exceptions not derived from std::runtime_error pass through to the caller.
        return DisagOutcome::Refused;
    }
}

QByteArray disagInput(int kind, const QByteArray& xml) {
    return QByteArray(1, char(kind)) + xml;
}

} // namespace fuzzing
