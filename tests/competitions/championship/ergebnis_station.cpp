// Helper of the test that kills a save of a result with its shot log: one
// workstation of ours on a local database file, which the test kills.
//   zelvo-test-ergebnis <database file> <work folder> <way>
// It sets up the rows the way needs, reads a machine's shots through a
// reader double and starts the way's save. From the save on it watches the
// statements it runs: once it has written both the result's table and
// SCHUSS_LOG it writes the statement into "<work folder>/angehalten" and
// waits there to be killed. The ways:
//   meister          the championship result dialog, "&Speichern"
//   meister-drucken  the same dialog, "&Drucken" (which saves first)
//   runde            the league's round result dialog, "&Speichern"
//   finale           a shot of the old-rules final for six finalists
//   finale2013       the first step of the 24-shot final for eight finalists
//   fest             a festival read-out of three series, "Daten senden" on
// A failure goes to stderr with exit code 1; a save that ends without
// having written both tables exits with 3 (it never ends well otherwise).
#include "ReaderDouble.h"
#include "StationProgram.h"

#include "competitions/championship/MeisterAuswerten.h"
#include "competitions/championship/final/Finale.h"
#include "competitions/championship/final/Finale2013.h"
#include "competitions/festival/FrameFestAuswerten.h"
#include "competitions/league/RundenAuswerten.h"
#include "core/core.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/SqlText.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

namespace {

// DM1 is dereferenced at each call, so this and the row helpers below can run only once DM1 points
// to a data module.
data::Connection& db() {
    return DM1->IBODatabase;
}

void sql(const QString& text, const QVariantMap& p = {}) {
    db().execute(text, p);
}

// Ends a way from any depth: the exception reaches the handler in main, which prints the text and
// turns it into exit code 1.
void fail(const QString& why) {
    throw data::DbError(why);
}

// The rows written by schuetze and teilnehmer name club 1 as a literal, so the ways insert it
// before any shooter.
void verein() {
    sql("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
}

void schuetze(int id, const QString& zuname) {
    sql("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
        "values (:ID, :Z, 'Anna', :G, 1, 'A')",
        {{"ID", id}, {"Z", zuname}, {"G", QDateTime(QDate(1970, 1, 1), QTime())}});
}

// Participant id = shooter id = shooter number.
void teilnehmer(int id, const QString& zuname = "Huber") {
    // The shooter comes first because the participant row refers to it by the same id. The
    // festival way does not use this helper: its participant has targets 0 to 0 instead of 7 to 8.
    schuetze(id, zuname);
    sql("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, turnierklassen_id, "
        "verein_id, scheibe_von, scheibe_bis) values (1, :ID, :ID, :ID, 1, 1, 7, 8)",
        {{"ID", id}});
}

// The class is number 1 of competition 1 in each way that calls this, which is the pair teilnehmer
// writes too. The championship passes 2 shots per target, the league 1.
void klasse(int proScheibe) {
    sql("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
        "schuss_pro_scheibe, scheiben_type_id, zehntel, band, seriengroesse) "
        "values (1, 1, 40, 'T', 1, 'LG', :P, 3, 'F', 0, 10)",
        {{"P", proScheibe}});
}

// This row does not set finale2013; finale24 switches it on with an update afterwards, so the
// other championship ways stay on the older final.
void meisterschaft() {
    sql("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
        "mannschaftswertung, wertungsart, anzahl_beste_serien, zuschlag_einzelwertung) "
        "values (1, 'Kreismeisterschaft', 1, 'F', 0, 'F', 'N', 'A', 0, 'F')");
    klasse(2);
}

// The competition current and opened as the main window opens it.
void oeffne() {
    // The ways call this after their inserts, so the data sets open on rows that already exist.
    // TDurchgang2 is in the list because the league way saves its result there.
    TDM1& dm = *DM1;
    testsupport::bewerbOeffnen(1, {&dm.TUnterbewerb, &dm.TTeilnehmer, &dm.TTurnierklassen, &dm.TMannschaft,
                                   &dm.TVereine, &dm.TKlassen, &dm.TScheibentyp, &dm.TFestklassen,
                                   &dm.TFestmannschaft, &dm.TRndmtei, &dm.TDurchgang2});
}

// Stops the helper when the row is not found; otherwise the save would run for whichever
// participant happens to be current.
void teilnehmerAktuell(int id) {
    if (!DM1->LocateTeilnehmer(1, id)) fail(QString("kein Teilnehmer %1").arg(id));
}

// The shots the machine double reads: ring 9 + n/100, Teiler 100 + n, x n, y -n.
void gelesen(SchussArray& s, int count, int every = 1) {
    // All 120 records are assigned, the unused ones with a blank shot, so nothing from an earlier
    // fill stays behind. The array is filled from index 1.
    for (int i = 1; i <= 120; ++i) {
        // With every = 4 and count = 25, record 4 gives shot 1, record 8 shot 2 and record 100
        // shot 25. Record 5 also divides to 1 but leaves a remainder and stays blank; record 104
        // would be shot 26, beyond the count.
        const int n = i / every;
        const bool shot = i % every == 0 && n >= 1 && n <= count;
        s[i] = shot ? schuss{9.0 + n / 100.0, double(n), double(-n), 100.0 + n, false, true} : schuss{};
    }
}

// Runs the save of each way; `save` is called once the shots are read.
using Save = std::function<void()>;

// Returns the click instead of making it, so that main can install its statement trace between the
// read and the save. The dialog belongs to `hold`, which main declares outside its try block; the
// plain pointer in the returned function therefore stays valid as long as that function exists.
Save meister(bool drucken, std::unique_ptr<QWidget>& hold) {
    verein();
    meisterschaft();
    teilnehmer(2);
    oeffne();
    teilnehmerAktuell(2);
    auto* dlg = new TfrmMeisterAuswerten;
    hold.reset(dlg);
    dlg->show();
    dlg->BitBtnEINLESEN->click();
    // main sets VonMaschine to false beforehand, so true here shows that the click took shots from
    // the reader double. Without them the way would not test a save with a shot log.
    if (!VonMaschine) fail("nichts eingelesen");
    if (drucken) ZelvoConfig->SetVorschau(true);
    return [dlg, drucken] { (drucken ? dlg->BitBtnDRUCKEN : dlg->BitBtnSPEICHERN)->click(); };
}

// Saves round 2 of a league with two rounds, so the result belongs to a round as well as to a
// participant. As in the championship way, the read happens here and only the save's click is
// handed back.
Save runde(std::unique_ptr<QWidget>& hold) {
    verein();
    sql("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, finale2013, mann_einteilung, "
        "schuss_bild, mannschaftswertung, wertungsart, anzahl_beste_serien, punktewertung, "
        "zuschlag_einzelwertung, zuschlag_mannschaftswertung, schnitt_bei_runden, streicher, "
        "streicher_mannschaft, mann_anzahl_gewertet) "
        "values (1, 'Rundenwettkampf', 6, 'F', 'T', 1, 'F', 'S', 'A', 0, 'N', 'F', 'F', 'F', 0, 0, 3)");
    // The names come out as "Runde 1" and "Runde 2"; the dialog is given "Runde 2" as text below,
    // so the two spellings have to stay the same.
    for (int u : {1, 2})
        sql("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, datum_von, datum_bis) "
            "values (1, :U, :N, :D, :D)",
            {{"U", u}, {"N", QString("Runde %1").arg(u)}, {"D", QDateTime(QDate(2024, 3, 8), QTime())}});
    klasse(1);
    teilnehmer(2);
    for (int u : {1, 2})
        sql("insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, scheibe_von, scheibe_bis) "
            "values (1, :U, 2, 11, 14)",
            {{"U", u}});
    oeffne();
    teilnehmerAktuell(2);
    // The current round and the dialog's round are set separately, and both must mean round 2.
    if (!DM1->TUnterbewerb.Locate("UNTERBEWERB_ID", 2)) fail("keine Runde 2");
    auto* dlg = new TfrmRundenAuswerten;
    hold.reset(dlg);
    dlg->SetRunde("Runde 2");
    dlg->show();
    dlg->BitBtnEINLESEN->click();
    if (!VonMaschine) fail("nichts eingelesen");
    return [dlg] { dlg->BitBtnSPEICHERN->click(); };
}

// Works without a dialog and so has nothing to put into `hold`. Finalist k gets id 10 + k, rank k
// and total 391 - k: the first is 11 with 390, the last 16 with 385. FINALE and GESAMT carry the
// same total.
Save finale() {
    verein();
    meisterschaft();
    for (int k = 1; k <= 6; ++k) {
        const int id = 10 + k;
        teilnehmer(id, QString("Finalist%1").arg(id));
        sql("update teilnehmer set finale = 'T' where bewerb_id = 1 and teilnehmer_id = :T", {{"T", id}});
        sql("insert into finale (bewerb_id, teilnehmer_id, turnierklassen_id, finale, summe60, stechen) "
            "values (1, :T, 1, 'J', :S, 'F')",
            {{"T", id}, {"S", 391.0 - k}});
        sql("insert into gesamt (bewerb_id, teilnehmer_id, rang, summe60) values (1, :T, :R, :S)",
            {{"T", id}, {"R", k}, {"S", 391.0 - k}});
    }
    oeffne();
    teilnehmerAktuell(11);
    // Six shots, one for each finalist, go into the global array, which the returned function
    // reads when it runs.
    gelesen(schuesse, 6);
    return [] {
        // The list is opened inside the returned function, so it exists for the length of the save
        // and is closed with it.
        std::unique_ptr<data::Dataset> finalisten = Finalisten(*DM1, 1, 1, "M", false);
        LeseFinalschuss(*DM1, *finalisten, 3, schuesse, true, FinaleKlasse{"Schützenklasse", 3, 0, 10});
    };
}

// Here the finalists come from FINALE2013 rows that carry name, club and stand number themselves;
// unlike in finale() there is no GESAMT row. The stand is 9 - i, so 11 stands at 8 and 18 at 1,
// which keeps stand order and id order apart.
Save finale24() {
    verein();
    meisterschaft();
    sql("update bewerb set finale2013 = 'T' where bewerb_id = 1");
    for (int i = 1; i <= 8; ++i) {
        const int id = 10 + i;
        teilnehmer(id, QString("Finalist%1").arg(id));
        sql("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, zuname, vorname, verein, "
            "standnummer) values (1, :T, 1, :Z, 'Anna', 'SV Tell', :S)",
            {{"T", id}, {"Z", QString("Finalist%1").arg(id)}, {"S", 9 - i}});
    }
    oeffne();
    teilnehmerAktuell(11);
    gelesen(schuesse, 40);
    return [] {
        finale2013::Lesen(*DM1, 1, FinaleKlasse{"Schützenklasse", 3, 0, 10}, 1, 5, 8, 1, schuesse, true);
    };
}

Save fest(std::unique_ptr<QWidget>& hold) {
    verein();
    sql("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
        "mannschaftswertung, wertungsart, mann_anzahl_gewertet, mann_anzahl_wertungsart, "
        "mann_serien_gewertet, "
        "mann_serien_wertungsart, zuschlag_art, datum_von, datum_bis) "
        "values (1, 'Schützenfest', 10, 'F', 1, 'T', 'N', 'A', 4, 1, 5, 1, 'G', :D, :D)",
        {{"D", QDateTime(QDate(2026, 6, 1), QTime())}});
    // Ten shots make a series, so the 25 shots main supplies for this way fill two series and half
    // of a third.
    sql("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, wertungs_art, schuss_pro_serie, "
        "serien_erlaubt, serien_gewertet, min_serien, zehntel, scheibentyp_id, band, schuss_pro_scheibe) "
        "values (1, 1, 'Luftgewehr', '1', 10, 12, 4, 0, 'N', 1, 1, 2)");
    sql("insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id, zuschlag, "
        "zuschlag_art, mit_zuschlag, export_anzahl) values (1, 1, 1, 7, 0, 'G', 'F', 0)");
    schuetze(1, "Huber");
    sql("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, turnierklassen_id, "
        "verein_id, scheibe_von, scheibe_bis) values (1, 1, 1, 1, 1, 1, 0, 0)");
    sql("insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
        "mannschaft, ist_kombiniert) values (1, 1, 1, 1, 'F', 'F')");
    oeffne();
    auto* frame = new TfrmFrameFestAuswerten;
    hold.reset(frame);
    // The frame has to be initialised before its own participant and sub-competition queries can
    // be positioned below.
    frame->InitStatus(nullptr);
    frame->TeilnehmerChange();
    if (!frame->QTeilnehmer->Locate("TEILNEHMER_ID", 1) || !frame->QUnterbewerb->Locate("UNTERBEWERB_ID", 1))
        fail("kein Eintrag");
    frame->CheckBoxSENDEN->setChecked(true);
    // This way has no separate read: the one click evaluates the participant, and the reader is
    // used in the course of it, with the trace already installed.
    return [frame] { frame->BitBtnAUSWERTEN->click(); };
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is built, so this must be set
    // before it; the helper then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 4) {
        std::fprintf(stderr, "usage: zelvo-test-ergebnis <database file> <work folder> <way>\n");
        return 2;
    }
    const QDir work(a[2]);
    const QString way = a[3];
    // Settings, computer name and installation file are redirected before the core is registered,
    // so the run depends on the work folder and not on the machine's own settings.
    platform::setUserSettingsRoot(work.filePath("einstellungen"));
    platform::setComputerNameForTesting("PC-1");
    platform::setInstallationFileForTesting(work.filePath("installation.ini"));
    // Message boxes are recorded instead of shown. A real one would wait for a click nobody makes.
    platform::ScriptedMessages messages;
    // Declared after the application and outside the try block: the widget outlives `save`, which
    // points to it, and is destroyed before the application.
    std::unique_ptr<QWidget> hold;
    try {
        RegisterCore();
        testsupport::stationOeffnen({}, a[1]);
        ZelvoConfig = new TZelvoConfig(DM1->IBODatabase);
        ZelvoConfig->SetTyp(0);
        InitSchussDaten(schuesse);
        VonMaschine = false;
        DoSenden = true;
        ReaderCalls calls;
        int every = 1;
        // The double is registered for types 0 to 4, so the type in the configuration does not
        // decide whether a read works.
        for (int typ = 0; typ <= 4; ++typ)
            RegisterReader(typ, [&](QWidget* o) {
                return new ScriptedReader(
                    o, calls, [&](SchussArray& s) { gelesen(s, way == "fest" ? 25 : 40, every); });
            });
        // Setting this after the registration is enough, as the fill function holds `every` by
        // reference and reads it at each read. 25 shots at every fourth record end at 100 and fit
        // into the 120.
        if (way == "fest") every = 4; // among the 120 records, as a machine leaves them

        Save save;
        QString resultTable = "DURCHGANG";
        if (way == "meister" || way == "meister-drucken") {
            save = meister(way == "meister-drucken", hold);
        } else if (way == "runde") {
            save = runde(hold);
            resultTable = "DURCHGANG2";
        } else if (way == "finale") {
            save = finale();
            resultTable = "FINALE";
        } else if (way == "finale2013") {
            save = finale24();
            resultTable = "FINALE2013";
        } else if (way == "fest") {
            save = fest(hold);
            resultTable = "FESTSERIEN";
        } else {
            fail("unbekannt: " + way);
        }
        // A message during the setup means the way is not in the state it should save from, so it
        // counts as a failure.
        if (!messages.shown().isEmpty()) fail("Meldung vor dem Speichern: " + messages.texts().join(" | "));

        // From here on: halt once both tables are written.
        const QSet<QString> watched{resultTable, QStringLiteral("SCHUSS_LOG")};
        QSet<QString> written;
        // The trace is called from within the connection while the save is running, so blocking
        // here stops the save at exactly this statement. Failed statements wrote nothing and are
        // not counted.
        DM1->IBODatabase.setTrace([&](const QString& statement, qint64, bool failed) {
            if (failed) return;
            const QString table = data::sql::writtenTable(statement);
            if (!watched.contains(table)) return;
            // A set counts each table once, in either order. Six updates of FINALE still make one
            // entry; the first SCHUSS_LOG row brings the size to two.
            written.insert(table);
            if (written.size() < watched.size()) return;
            // The file is closed before the endless wait, so its content is complete on disk for
            // the test that watches for it.
            QFile mark(work.filePath("angehalten"));
            if (mark.open(QIODevice::WriteOnly)) mark.write(statement.toUtf8());
            mark.close();
            // Never returns, so no later statement of the save is run.
            for (;;)
                QThread::sleep(1);
        });
        save();
        if (!messages.shown().isEmpty()) fail("Meldung: " + messages.texts().join(" | "));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", way.toUtf8().constData(), data::errorText(e).toUtf8().constData());
        return 1;
    }
    // Reached only if the trace never saw both tables written, since otherwise the loop above
    // holds the process.
    std::fprintf(stderr, "%s: the save ended without writing both tables\n", way.toUtf8().constData());
    return 3;
}
