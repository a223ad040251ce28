// Helper of the test of two workstations entering one participant at once:
// one workstation of ours on a database of the test server, started twice
// by the test, festival 1 open as the main window opens it.
//   zelvo-test-fest <host> <db> <work folder> <name> <rounds>
// The password is in ZELVO_TEST_FB_PASSWORD; <name> is the computer name and
// the name of the station's settings folder inside <work folder>. A round r
// goes by signs in the work folder:
//   "auf-<r>"             (test) one line for each station, what it does to
//                         participant 1 of festival 1:
//                         "<name> eintragen <sub-competition> <class>" as the
//                         entry dialog's "Zuordnen" does, or
//                         "<name> zuordnen <sub-competition> <team>" as the
//                         team frame's "Zuordnen" does
//   "<name>.bereit-<r>"   read
//   "los-<r>"             (test) done at once
//   "<name>.fertig-<r>"   done; the file holds what the station tells the
//                         user (empty: nothing, he is entered as chosen;
//                         "(schon dabei)": the dialog's check found him
//                         entered before it stored anything)
// A failure goes to stderr with exit code 1.
#include "StationProgram.h"

#include "competitions/festival/FestEintrag.h"
#include "competitions/festival/FrameFestMannschaft.h"
#include "core/datamodule/dm.h"
#include "data/Error.h"

#include <QDir>

namespace {

QDir work;
QString station;

void fail(const QString& why) {
    throw data::DbError(why);
}

QString runde(int r) {
    QStringList mine;
    for (const QString& line : testsupport::stationWarten(work, QString("auf-%1").arg(r)).split('\n'))
        if (line.section(' ', 0, 0) == station) mine = line.split(' ');
    if (mine.size() != 4) fail(QString("keine Aufgabe in Runde %1").arg(r));
    const int unterbewerb = mine[2].toInt(), wahl = mine[3].toInt();
    testsupport::stationZeichen(work, QString("%1.bereit-%2").arg(station).arg(r));
    testsupport::stationWarten(work, QString("los-%1").arg(r));
    if (mine[1] == "zuordnen") return festmannschaft::Zuordnen(DM1->IBODatabase, 1, unterbewerb, wahl, 1);
    if (mine[1] != "eintragen") fail("unbekannt: " + mine[1]);
    const festeintrag::Ergebnis e = festeintrag::Zuordnen(*DM1, 1, 1, unterbewerb, wahl, std::nullopt);
    switch (e.zuordnung) {
    case festeintrag::Zuordnung::Eingetragen:
        return {};
    case festeintrag::Zuordnung::SchonDabei:
        return QStringLiteral("(schon dabei)"); // the dialog's refusal before it stores
    case festeintrag::Zuordnung::SelbstKombiniert:
        fail("kombiniert");
        break;
    case festeintrag::Zuordnung::AnderswoEingetragen:
    case festeintrag::Zuordnung::AnderswoInArbeit:
        break;
    }
    return e.meldung;
}

} // namespace

int main(int argc, char** argv) {
    return testsupport::stationProgramm(
        argc, argv, 5, "zelvo-test-fest <host> <db> <folder> <name> <rounds>", [](const QStringList& a) {
            work = QDir(a[3]);
            station = a[4];
            TDM1& dm = *DM1;
            testsupport::bewerbOeffnen(
                1, {&dm.TUnterbewerb, &dm.TTeilnehmer, &dm.TFestklassen, &dm.TFestmannschaft});
            for (int r = 1, rounds = a[5].toInt(); r <= rounds; ++r)
                testsupport::stationZeichen(work, QString("%1.fertig-%2").arg(station).arg(r), runde(r).toUtf8());
        });
}
