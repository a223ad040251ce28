// What a saved read-out leaves in the database: the result row, the audit of
// the shots it replaced (HANDEINGABE) and the shot-log rows, compared with a
// stored file (ExpectedRows.h). The clock is fixed and the computer name
// replaced, so that the file holds the same text on every machine.
#include "ExpectedRows.h"
#include "Machines.h"
#include "ReaderFixture.h"

#include "core/datamodule/dm.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "scoring/RikaSag1.h"
#include "scoring/SamRika.h"

using testsupport::MachineDouble;
using testsupport::rikaFrame;
using testsupport::samFrame;

class ReadoutSaved : public ReaderDb {
protected:
    void SetUp() override {
        ReaderDb::SetUp();
        platform::setClockForTesting(QDateTime(QDate(2025, 5, 17), QTime(10, 30, 0)));
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (1, 'KM 2025', 1, 'F', 0, 'N', 'N')");
        // Class 1 shoots 60 shots, class 2 only 40.
        for (int k : {1, 2})
            conn().execute(
                "insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                "disziplin, schuss_pro_scheibe, scheiben_type_id, zehntel, zuschlag_art) "
                "values (1, :K, :S, 'F', 1, 'LG', 1, 3, 'T', 'N')",
                {{"K", k}, {"S", k == 1 ? 60 : 40}});
        for (int t : {1, 2}) {
            conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                           "turnierklassen_id, verein_id, zuschlag) values (1, :T, :T, :T, :T, 1, 0)",
                           {{"T", t}});
            // A result already stored: the read-out replaces shots 1 to 3, keeps 4 as it was
            // and leaves 45 (beyond class 2) to the post.
            conn().execute(
                "insert into durchgang (bewerb_id, teilnehmer_id, r1, t1, x1, y1, r2, t2, r3, r4, "
                "t4, x4, y4, r45, t45, summe1, summe60) values (1, :T, 9.5, 55.5, 12, -7, 10.1, 3.5, "
                "7, 8.4, 14, 4, -4, 9.9, 20, 35, 44.9)",
                {{"T", t}});
        }
        dm().TBewerb.Refresh();
        dm().OpenBewerb(1);
        for (data::Dataset* d : {&dm().TTeilnehmer, &dm().TTurnierklassen, &dm().TDurchgang})
            d->Refresh();
    }
    void TearDown() override {
        DoSenden = false;
        platform::setClockForTesting({});
        ReaderDb::TearDown();
    }

    // The read-out's shots into the participant's row, as the result dialog books them.
    void einbuchen(int teilnehmerId) {
        data::Dataset& d = dm().TDurchgang;
        ASSERT_TRUE(dm().LocateDurchgang(1, teilnehmerId));
        d.Edit();
        const SchussFelder f(d);
        // Shot 4 keeps its stored values: it is not audited.
        if (teilnehmerId == 1) schuesse[4] = schuss{8.4, 4, -4, 14, false, true};
        for (int n = 1; n <= 60; ++n) {
            f.need('R', n).SetAsFloat(schuesse[n].ring);
            f.need('T', n).SetAsFloat(schuesse[n].teiler);
            f.need('X', n).SetAsFloat(schuesse[n].x);
            f.need('Y', n).SetAsFloat(schuesse[n].y);
        }
    }
};

TEST_F(ReadoutSaved, SamAndRikaReadOutsStoreTheExpectedRows) {
    // SAM, 60 shots, saved as the result dialog saves: sums, post (with its
    // own audit transaction), then the shot log from the read-out's buffer.
    {
        MachineDouble machine;
        for (int f = 0; f < 6; ++f)
            machine.script(QByteArray("\xB2\x05", 2), samFrame(series(10 * f + 1, 10)));
        run<scoring::TfrmSamRika>(0, ReaderArgs(0, 60, false, 1, 0),
                                  [](scoring::TfrmSamRika& d) { return !d.Running(); });
        drain(machine);
    }
    ASSERT_TRUE(schuesse[60].gueltig);
    einbuchen(1);
    dm().TDurchgangCalcFields();
    dm().TDurchgang.Post();
    dm().WriteSchussLog("KM 2025", QString(), 1, "Maier", "Anna", "Schützenklasse", "SV Tal", 3, 0, schuesse,
                        10, true);

    // RIKA, 40 shots of class 2, saved in one transaction with the shot log
    // sent from the row (the display's path).
    InitSchussDaten(schuesse);
    {
        testsupport::RikaMachine machine;
        for (int f = 0; f < 4; ++f)
            machine.frames.append(rikaFrame(series(10 * f + 5, 10)));
        run<scoring::TfrmRikaSag1>(2, ReaderArgs(2, 40, false, 10, 0),
                                   [](scoring::TfrmRikaSag1& d) { return !d.Running(); });
        drain(machine.line);
    }
    ASSERT_TRUE(schuesse[40].gueltig);
    dm().StartTransaction();
    einbuchen(2);
    dm().TDurchgang.Post();
    DoSenden = true;
    dm().SendToSchusslog(dm().TDurchgang, "KM 2025", "Runde 1", 2, "Huber", "Eva", "Jugend", "SV Berg", 3, 5,
                         10, false);
    dm().Commit();
    EXPECT_TRUE(messages.shown().isEmpty());

    QString text =
        testsupport::dumpRows(conn(), "select * from durchgang where bewerb_id = 1 order by teilnehmer_id") +
        testsupport::dumpRows(conn(), "select * from handeingabe order by teilnehmer_id, schuss_nr") +
        testsupport::dumpRows(conn(), "select * from schuss_log order by schuss_log_id");
    text.replace("PC_NAME=" + platform::computerName(), "PC_NAME=(Rechner)");
    testsupport::expectFileText("readout-saved.txt", text);
}
