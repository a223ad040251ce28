/*
 * Turns dialog choices into the machine's initialisation text, cuts its incoming character stream
 * into checked telegrams, and books or corrects shots. Received text passes through
 * DisagEmpfang::feed; the shot lines kept from it form a list that LeseDaten books through
 * GetSchuss and KorrekturVorbereiten reduces to the current target. The resulting DisagKorrektur
 * feeds both KorrigierteSchuesse, for the data list, and KorrekturTelegramme, for the machine. The
 * latter also reads earlier shots from the buffer, so these must be booked first.
 */
#include "scoring/DisagWindowsProtokoll.h"

#include "core/datamodule/global.h"
#include "data/NumberFormat.h"
#include "scoring/disag_util.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

// DisagInit stores positions in these lists, so reordering rows changes the code sent: scheibe 3
// gives "LP".
QList<DisagCode> DisagScheiben() {
    return {{"LG 10er-Band", "LG10"},
            {"LG 5er-Band", "LG5"},
            {"LG Einzelscheibe", "LGES"},
            {"LP", "LP"},
            {"Zimmerstuzen 15m", "ZS"},
            {"Laufende Scheibe; ein Spiegel", "LS1"},
            {"Laufende Scheibe; doppel Spiegel", "LS2"},
            {"KK 50m Scheibe", "KK50"},
            {"100m Scheibe für GK und KK", "GK10"},
            {"Kombischeibe 5-kreisig mit weißem Scheibenspiegel", "GK5"},
            {"Schnellfeuer und Duell-Scheibe", "SCHFE"},
            {"Benutzerdefiniert 1", "USE1"},
            {"Benutzerdefiniert 2", "USE2"},
            {"LP Schnellfeuer", "LPSF"}};
}

QList<DisagCode> DisagRingauswertungen() {
    return {{"Ganze Ringe", "GR"}, {"Zehntel Ringe", "ZR"}, {"Keine Ringe", "KR"}};
}

QList<DisagCode> DisagKaliber() {
    return {{"22", "22"}, {"32", "32"}, {"33", "33"}, {"9MM", "9MM"}, {"357", "357"},
            {"36", "36"}, {"38", "38"}, {"44", "44"}, {"45", "45"},   {"58", "58"}};
}

QList<DisagCode> DisagRingberechnungen() {
    return {{"Ringberührungsmethode", "RB"}, {"Schußlochmittelpunkt für Vorderlader", "MI"}};
}

QList<DisagCode> DisagTeilerauswertungen() {
    return {{"Keine Teilerwertung", "KT"}, {"Wertung mit Zehntelteiler", "ZT"}, {"Wertung mit hundertstel Teiler", "HT"}};
}

namespace {

// Any index outside the list, including -1, gives an empty string, which leaves the key in
// MakeInit without a value.
QString codeOf(const QList<DisagCode>& list, int index) {
    return index >= 0 && index < list.size() ? QString::fromUtf8(list[index].code) : QString();
}

// A number of a machine line: "." is the decimal sign, as is the locale's.
double zahl(const QString& text) {
    const QLocale locale;
    QString t = text.trimmed();
    // Under a German locale "10.4" becomes "10,4"; left alone, the dot would count as a group
    // separator there.
    t.replace(QLatin1Char('.'), locale.decimalPoint());
    bool ok = false;
    const double v = locale.toDouble(t, &ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(text).toStdString());
    return v;
}

int ganzzahl(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw std::runtime_error(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(text).toStdString());
    return v;
}

// The shot number of a kept "SCH=" line.
int schussNummer(const QString& line) { return ganzzahl(line.mid(4).section(QLatin1Char(';'), 0, 0)); }

// The C locale keeps the decimal sign a dot whatever the user's locale is.
QString mitPunkt(double v, const char* mask) { return data::formatNumberMask(v, QString::fromLatin1(mask), QLocale::c()); }

} // namespace

// A default DisagInit gives "SCH=;RIA=;KAL=;RIB=;TEA=;TEG=25000;SSC=1;SGE=0;".
QString MakeInit(const DisagInit& i) {
    QString t = QStringLiteral("SCH=") + codeOf(DisagScheiben(), i.scheibe);
    t += QStringLiteral(";RIA=") + codeOf(DisagRingauswertungen(), i.ringauswertung);
    t += QStringLiteral(";KAL=") + codeOf(DisagKaliber(), i.kaliber);
    t += QStringLiteral(";RIB=") + codeOf(DisagRingberechnungen(), i.ringberechnung);
    t += QStringLiteral(";TEA=") + codeOf(DisagTeilerauswertungen(), i.teilerauswertung);
    t += QStringLiteral(";TEG=") + i.teilergrenze + QStringLiteral(";SSC=") + QString::number(i.sps) + QStringLiteral(";SGE=") +
         QString::number(i.schuss);
    if (i.keinScheibenaufdruck) t += QStringLiteral(";KSD");
    if (i.teilerMarkieren) t += QStringLiteral(";TEM");
    return t + QLatin1Char(';');
}

QList<DisagEmpfangen> DisagEmpfang::feed(const QString& chunk) {
    rest_ += chunk;
    QList<DisagEmpfangen> out;
    int cr;
    // One chunk may complete several telegrams; what follows the last CR stays in rest_ for the
    // next call.
    while ((cr = rest_.indexOf(QLatin1Char('\r'))) >= 0) {
        const QString telegram = rest_.left(cr);
        rest_.remove(0, cr + 1);
        // Text of at least one character, then the check character.
        if (telegram.size() < 2) continue;
        const QString text = telegram.left(telegram.size() - 1);
        // A telegram with a wrong check character is still handed out, flagged, so the caller
        // decides what to do with it.
        out.append({text, CalcCheck(text) == telegram.back()});
    }
    // Checked only after complete telegrams are taken out, so the cap hits just the unfinished
    // remainder.
    if (rest_.size() > kMaxText) rest_.clear();
    return out;
}

bool GetSchuss(const QString& line, SchussArray& buffer, int limit) {
    const QStringList parts = line.mid(4).split(QLatin1Char(';'));
    if (parts.size() < 4) throw std::runtime_error(QStringLiteral("'%1' ist kein Schuss.").arg(line).toStdString());
    // All four numbers are parsed before the "G" test, so a malformed number raises even on a line
    // that would be rejected.
    const int n = ganzzahl(parts[0]);
    const double ring = zahl(parts[1]);
    const double teiler = zahl(parts[2]);
    const double winkel = zahl(parts[3]);
    if (!parts.mid(4).join(QLatin1Char(';')).contains(QLatin1Char('G'))) return false;
    if (n < 1 || n > limit) return false;
    // The angle runs clockwise from the positive y axis: with Teiler 100, angle 0 gives about (0,
    // 100) and angle 90 about (100, 0).
    const double w = (360.0 - winkel - 90.0) * M_PI / 180.0;
    // The buffer is indexed by shot number itself, starting at 1, which is why a repeated number
    // overwrites the earlier shot.
    schuss& s = buffer[n];
    s.ring = ring;
    s.teiler = teiler;
    s.x = -teiler * std::cos(w);
    s.y = -teiler * std::sin(w);
    s.markiert_mannschaft = false;
    s.gueltig = true;
    return true;
}

void LeseDaten(const QStringList& datenListe, SchussArray& buffer) {
    for (const QString& line : datenListe)
        if (line.contains(QLatin1String("SCH="))) GetSchuss(line, buffer, 120);
}

DisagKorrektur KorrekturVorbereiten(const QStringList& datenListe) {
    DisagKorrektur k;
    const int sta = datenListe.lastIndexOf(QStringLiteral("STA"));
    // Without a "STA" the whole list counts as the current target and schussBisher stays 0.
    const int start = sta < 0 ? 0 : sta;
    // The earliest shot after the target's "STA" tells how many came before.
    int erster = 0;
    for (int i = start; i < datenListe.size(); ++i)
        if (datenListe[i].contains(QLatin1String("SCH="))) {
            erster = schussNummer(datenListe[i]);
            break;
        }
    if (sta >= 0) {
        if (erster > 0) {
            // If the first shot after "STA" is number 6, five shots came before.
            k.schussBisher = erster - 1;
        } else {
            // No shot on this target yet: the highest shot booked before it.
            for (int i = 0; i < sta; ++i)
                if (datenListe[i].contains(QLatin1String("SCH=")))
                    k.schussBisher = std::max(k.schussBisher, schussNummer(datenListe[i]));
        }
    }
    // The limit of 15 matches the size of werte; further shots on the target are left out.
    for (int i = start; i < datenListe.size() && k.anzahl < 15; ++i)
        if (datenListe[i].contains(QLatin1String("SCH=")))
            k.werte[size_t(k.anzahl++)] = zahl(datenListe[i].mid(4).section(QLatin1Char(';'), 1, 1));
    return k;
}

// With schussBisher 5 and a first ring of 9.4 the first line is "SCH=6;9.4;99999.99;0.0;G". The
// "G" lets GetSchuss accept it when the list is booked again.
QStringList KorrigierteSchuesse(const DisagKorrektur& k) {
    QStringList lines;
    for (int i = 1; i <= k.anzahl; ++i)
        lines << QStringLiteral("SCH=%1;%2;99999.99;0.0;G")
                     .arg(k.schussBisher + i)
                     .arg(mitPunkt(k.werte[size_t(i - 1)], "#0.0"));
    return lines;
}

// With five earlier and two corrected shots the header is "EDI=7;2", followed by shots 1 to 5
// marked "U" and 6 and 7 marked "V". The lines carry neither check character nor CR.
QStringList KorrekturTelegramme(const DisagKorrektur& k, const SchussArray& buffer) {
    QStringList lines;
    lines << QStringLiteral("EDI=%1;%2").arg(k.schussBisher + k.anzahl).arg(k.anzahl);
    for (int i = 1; i <= k.schussBisher; ++i)
        lines << QStringLiteral("S=%1;%2;%3;U")
                     .arg(i)
                     .arg(mitPunkt(buffer[i].ring, "#0.0"))
                     .arg(mitPunkt(buffer[i].teiler, "###0.00"));
    for (int i = 1; i <= k.anzahl; ++i)
        lines << QStringLiteral("S=%1;%2;99999.99;V")
                     .arg(k.schussBisher + i)
                     .arg(mitPunkt(k.werte[size_t(i - 1)], "#0.0"));
    return lines;
}
