// Helper of the two-station tests: one workstation of ours on a database of
// the test server, started twice at once by the test.
//   zelvo-test-station <host> <db> <work folder> <name> <what> [arguments]
// The password is in ZELVO_TEST_FB_PASSWORD; <name> is the computer name and
// the name of the station's settings folder inside <work folder>. Once the
// data module is open the station writes "<name>.bereit" into the work
// folder and starts when the test has made "los" there.
//   serien <bewerb> <count>   captures <count> series, one for each of the
//                             competition's participants in turn (sub-
//                             competition 1), each posted on its own
//   oeffnen <bewerb>...       opens each festival competition as the
//                             program does (its placeholder class)
//   import <transfer file>    imports the file in one transaction
//   mitglieder <list> [<line>]
//                             imports the member list in one transaction, as
//                             "Stammdaten importieren" does; with a status
//                             line, makes "<name>.zeile" once the import shows it
//   erfassen <zuname> <vorname> <yyyy-mm-dd> [<sign>]
//                             enters a member by hand as the register does: a
//                             new row at once, saved once the work folder holds <sign>
//   loeschen <bewerb> <teilnehmer> <sign>
//                             deletes the championship participant as the
//                             navigator does: makes "<name>.frage" when the
//                             question shows and answers yes once the work
//                             folder holds <sign>
//   ergebnis <bewerb> <teilnehmer> <ringe> <sign>
//                             once the work folder holds <sign>, changes the
//                             participant's first shot and saves it; makes
//                             "<name>.gespeichert" then
//   abzeichen <bewerb> <unterbewerb> <teilnehmer> <abzeichen>
//                             gives the participant the badge, as "Abzeichen
//                             zuteilen" does
//   torlind <file> <nr>       imports the competition of a Torlind database in
//                             one transaction, as its import dialog does
//   torlind-mitglieder <file> imports the members of a Torlind database in one
//                             transaction, as "Stammdaten importieren" does
//   ergebnisse <bewerb> <teilnehmer>...
//                             saves a result of ten tens for each participant
//                             of the championship, as its result dialog does
// The boxes a station shows go, one a line, to "<name>.meldungen".
// Prints nothing on success; a failure (a refusal among them: the box's
// text) goes to stderr with exit code 1.
#include "StationProgram.h"

#include "competitions/festival/FestTeilnehmerDialoge.h"
#include "core/datamodule/dm.h"
#include "data/Error.h"
#include "exchange/BewerbImport.h"
#include "exchange/MemberImport.h"
#include "exchange/TorlindImport.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <cstdio>
#include <exception>

namespace {

void festserien(TDM1& dm, int bewerbId, int count) {
    dm.FindBewerbByID(bewerbId);
    const QVariantMap p{{"B", bewerbId}};
    dm.TUnterbewerb.setFilter("BEWERB_ID = :B", p);
    dm.TTeilnehmer.setFilter("BEWERB_ID = :B", p);
    if (!dm.TUnterbewerb.Locate("UNTERBEWERB_ID", 1)) throw data::DbError("kein Unterbewerb 1");
    data::Dataset& s = dm.TFestserien;
    s.setFilter("BEWERB_ID = :B", p);
    if (!s.Active()) s.Open();
    dm.TTeilnehmer.First();
    for (int i = 0; i < count; ++i) {
        if (dm.TTeilnehmer.Eof()) dm.TTeilnehmer.First();
        s.Append();
        s.FieldByName("R1").SetAsFloat(9.5);
        s.Post();
        dm.TTeilnehmer.Next();
    }
}

void oeffnen(TDM1& dm, const QStringList& ids) {
    for (const QString& id : ids) {
        dm.FindBewerbByID(id.toInt());
        if (dm.TBewerb.FieldByName("BEWERB_ID").AsInteger() != id.toInt())
            throw data::DbError("kein Bewerb " + id);
        dm.FestOpen();
    }
}

// Waits for a file the test or the other station makes; a limit only a hang reaches.
void waitFor(const QString& file) {
    QDeadlineTimer limit(60000);
    while (!QFile::exists(file)) {
        if (limit.hasExpired()) throw data::DbError("kein Zeichen " + file);
        QThread::msleep(2);
    }
}

void mitglieder(TDM1& dm, const QString& list, const QString& line, const QString& sign) {
    TMemberImport import(dm, {[&](const QString& status) {
                                  if (line.isEmpty() || status != line) return;
                                  QFile f(sign);
                                  f.open(QIODevice::WriteOnly);
                              },
                              {},
                              {},
                              {},
                              {}});
    dm.RunInTransaction([&] { import.CSV_Import(list); });
}

void erfassen(TDM1& dm, const QStringList& a, const QString& sign) {
    data::Dataset& s = dm.TSchuetzen;
    s.Append();
    s.FieldByName("ZUNAME").SetAsString(a[0]);
    s.FieldByName("VORNAME").SetAsString(a[1]);
    s.FieldByName("GEB_DATUM").SetAsDateTime(QDateTime(QDate::fromString(a[2], Qt::ISODate), QTime()));
    s.FieldByName("VEREIN_ID").SetAsInteger(1);
    if (!sign.isEmpty()) waitFor(sign);
    s.Post();
}

void touch(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) throw data::DbError("kein Zeichen " + file);
}

void loeschen(TDM1& dm, const QStringList& a, const QDir& work, const QString& name) {
    testsupport::bewerbOeffnen(a[0].toInt(), {&dm.TTeilnehmer});
    if (!dm.LocateTeilnehmer(a[0].toInt(), a[1].toInt())) throw data::DbError("kein Teilnehmer " + a[1]);
    dm.TTeilnehmer.Delete([&] {
        touch(work.filePath(name + ".frage"));
        waitFor(work.filePath(a[2]));
        return true;
    });
}

void ergebnis(TDM1& dm, const QStringList& a, const QDir& work, const QString& name) {
    waitFor(work.filePath(a[3]));
    testsupport::bewerbOeffnen(a[0].toInt(), {&dm.TDurchgang});
    if (!dm.LocateDurchgang(a[0].toInt(), a[1].toInt())) throw data::DbError("kein Ergebnis " + a[1]);
    dm.TDurchgang.Edit();
    dm.TDurchgang.FieldByName("R1").SetAsFloat(a[2].toDouble());
    dm.TDurchgang.Post();
    touch(work.filePath(name + ".gespeichert"));
}

void abzeichen(TDM1& dm, const QStringList& a) {
    const QString nicht = AbzeichenZuteilen(dm, a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt(),
                                            QDateTime::currentDateTime());
    if (!nicht.isEmpty()) throw data::DbError(nicht);
}

void torlind(TDM1& dm, const QString& file, int nr) {
    TTorlindImport import(dm, [](const QString&) {});
    const QString refusal = import.Open(file);
    if (!refusal.isEmpty()) throw data::DbError(refusal);
    dm.RunInTransaction([&] { import.Importieren(nr); });
    import.HinweiseZeigen();
}

void torlindMitglieder(TDM1& dm, const QString& file) {
    TMemberImport import(dm, {});
    dm.RunInTransaction([&] { import.TorlindCS(file); });
}

void ergebnisse(TDM1& dm, int bewerbId, const QStringList& teilnehmer) {
    data::Dataset& d = dm.TDurchgang;
    testsupport::bewerbOeffnen(bewerbId, {&d, &dm.TTeilnehmer});
    for (const QString& t : teilnehmer) {
        dm.ErgebnisZeileAnlegen(d, "BEWERB_ID;TEILNEHMER_ID", {bewerbId, t.toInt()}, [&] {
            d.FieldByName("BEWERB_ID").SetAsInteger(bewerbId);
            d.FieldByName("TEILNEHMER_ID").SetAsInteger(t.toInt());
        });
        d.Edit();
        for (int n = 1; n <= 10; ++n)
            d.FieldByName(QString("R%1").arg(n)).SetAsFloat(10);
        dm.TDurchgangCalcFields(&d); // the dialog's sums
        d.Post();
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 7) {
        std::fprintf(stderr, "usage: zelvo-test-station <host> <db> <folder> <name> "
                             "serien|oeffnen|import|mitglieder|erfassen|loeschen|ergebnis ...\n");
        return 2;
    }
    const QDir work(a[3]);
    const QString name = a[4], what = a[5];
    platform::setUserSettingsRoot(work.filePath(name));
    platform::setComputerNameForTesting(name);
    const QString installation = work.filePath(name + "-installation.ini");
    {
        QSettings ini(installation, QSettings::IniFormat);
        ini.setValue(platform::installation::TransferPassword, "plovendar");
        ini.setValue(platform::installation::TorlindPassword, "masterkey");
    }
    platform::ScriptedMessages boxes;
    platform::setInstallationFileForTesting(installation);
    try {
        testsupport::stationOeffnen(a[1], a[2]);
        QFile ready(work.filePath(name + ".bereit"));
        if (!ready.open(QIODevice::WriteOnly)) throw data::DbError("kein Bereit-Zeichen");
        ready.close();
        // The test's sign to start.
        waitFor(work.filePath("los"));
        if (what == "serien") {
            festserien(*DM1, a[6].toInt(), a.value(7).toInt());
        } else if (what == "oeffnen") {
            oeffnen(*DM1, a.mid(6));
        } else if (what == "import") {
            TBewerbImport import(
                *DM1, [](const QString&) {}, [] { return -1; });
            DM1->RunInTransaction([&] { import.DoImport(a[6]); });
        } else if (what == "mitglieder") {
            mitglieder(*DM1, a[6], a.value(7), work.filePath(name + ".zeile"));
        } else if (what == "loeschen" && a.size() >= 9) {
            loeschen(*DM1, a.mid(6, 3), work, name);
        } else if (what == "ergebnis" && a.size() >= 10) {
            ergebnis(*DM1, a.mid(6, 4), work, name);
        } else if (what == "erfassen" && a.size() >= 9) {
            erfassen(*DM1, a.mid(6, 3), a.size() > 9 ? work.filePath(a[9]) : QString());
        } else if (what == "abzeichen" && a.size() >= 10) {
            abzeichen(*DM1, a.mid(6, 4));
        } else if (what == "torlind" && a.size() >= 8) {
            torlind(*DM1, a[6], a[7].toInt());
        } else if (what == "torlind-mitglieder") {
            torlindMitglieder(*DM1, a[6]);
        } else if (what == "ergebnisse" && a.size() >= 8) {
            ergebnisse(*DM1, a[6].toInt(), a.mid(7));
        } else {
            throw data::DbError("unbekannt: " + what);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name.toUtf8().constData(), data::errorText(e).toUtf8().constData());
        return 1;
    }
    if (!boxes.texts().isEmpty()) {
        QFile told(work.filePath(name + ".meldungen"));
        if (told.open(QIODevice::WriteOnly)) told.write((boxes.texts().join('\n') + '\n').toUtf8());
    }
    delete DM1;
    DM1 = nullptr;
    return 0;
}
