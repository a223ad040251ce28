// Helper of the test of two workstations printing lists at once: one
// workstation of ours on a database of the test server, started twice by the
// test. Round after round it prints one list of one competition as the print
// page does and writes what its preview showed.
//   zelvo-test-listen <host> <db> <work folder> <name>
// The password is in ZELVO_TEST_FB_PASSWORD; <name> is the computer name and
// the name of the station's settings folder inside <work folder>. A round r
// goes by signs in the work folder:
//   "auf-<r>"            (test) one line for each station that prints,
//                        "<name> <list> <competition> <delay ms>", or "ende";
//                        a station without a line only answers the round
//   "<name>.bereit-<r>"  ready
//   "los-<r>"            (test) the list is printed after the delay
//   "<name>.liste-<r>"   the pages of the preview as their byte stream, or
//                        "BOX " and the boxes shown (one line, " | " between)
// The lists: gesamt (the overall list), mannschaft (the team list), teiler
// (the best Teiler), and of a league competition runde (the round list of
// round 1), ringe (the standing by rings), punkte (the standing by points),
// and of a festival competition fest (the overall list of its first
// sub-competition).
// A failure goes to stderr with exit code 1.
#include "StationProgram.h"

#include "competitions/championship/MeisterDrucken.h"
#include "competitions/festival/FestGesamt.h"
#include "competitions/festival/FestListen.h"
#include "competitions/league/RundenListen.h"
#include "core/datamodule/dm.h"
#include "data/Error.h"
#include "platform/Messages.h"
#include "report/PreviewDialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace {

void fail(const QString& why) {
    throw data::DbError(why);
}

QDir work;
QString station;

void mark(const QString& name, const QByteArray& bytes = {}) {
    testsupport::stationZeichen(work, name, bytes);
}

QString await(const QString& name) {
    return testsupport::stationWarten(work, name);
}

void drucke(const QString& liste) {
    static const struct {
        const char* name;
        void (*drucken)(const league::RundenAuftrag&);
        int runde;
    } kRunden[] = {{"runde", league::RundenAuswertung, 1},
                   {"ringe", league::RundenGesamt, 0},
                   {"punkte", league::RundenGesamtPunkte, 0}};
    for (const auto& r : kRunden) {
        if (liste != r.name) continue;
        league::RundenAuftrag a;
        a.bewerbId = DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
        a.unterbewerbId = r.runde;
        a.csv = "RUNDENLISTE.CSV";
        championship::DruckeGesperrt({}, [&] { r.drucken(a); });
        return;
    }
    if (liste == "fest") {
        championship::DruckeGesperrt({}, [] { festgesamt::GesamtAuswertung(*DM1, {}); });
        return;
    }
    championship::MeisterDruckAuftrag a;
    if (liste == "gesamt")
        a.liste = 0;
    else if (liste == "mannschaft")
        a.liste = 2;
    else if (liste == "teiler")
        a.liste = 5;
    else
        fail("unbekannt: " + liste);
    a.mannschaftKlasseId = -1;
    championship::MeisterDrucken(a);
}

// Returns false at the end.
bool runde(int r) {
    const QString auftrag = await(QString("auf-%1").arg(r));
    if (auftrag.trimmed() == "ende") return false;
    QString liste;
    int bewerbId = 0, delay = -1;
    for (const QString& line : auftrag.split('\n')) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() == 4 && f[0] == station) {
            liste = f[1];
            bewerbId = f[2].toInt();
            delay = f[3].toInt();
        }
    }
    TDM1& dm = *DM1;
    if (delay >= 0)
        testsupport::bewerbOeffnen(bewerbId, {&dm.TUnterbewerb, &dm.TTeilnehmer, &dm.TTurnierklassen,
                                              &dm.TMannschaft, &dm.TFestklassen});
    mark(QString("%1.bereit-%2").arg(station).arg(r));
    await(QString("los-%1").arg(r));
    if (delay < 0) {
        mark(QString("%1.liste-%2").arg(station).arg(r));
        return true;
    }
    QElapsedTimer since;
    since.start();
    while (since.nsecsElapsed() < qint64(delay) * 1000000)
        ;
    platform::ScriptedMessages boxes;
    QByteArray pages;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<report::PreviewDialog*>(QApplication::activeModalWidget())) {
            pages = d->view()->report().toStream();
            d->reject();
        }
    });
    watch.start(1);
    drucke(liste);
    watch.stop();
    if (!boxes.shown().isEmpty())
        pages = "BOX " + boxes.texts().join(" | ").replace('\n', ' ').toUtf8();
    mark(QString("%1.liste-%2").arg(station).arg(r), pages);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    return testsupport::stationProgramm(argc, argv, 4, "zelvo-test-listen <host> <db> <folder> <name>",
                                        [](const QStringList& a) {
                                            work = QDir(a[3]);
                                            station = a[4];
                                            ZelvoConfig->SetVorschau(true);
                                            festlisten::InstallFestListen();
                                            for (int r = 1; runde(r); ++r) {
                                            }
                                        });
}
