// Two workstations open the same participant's new round result: the data
// module of this station reaches the database through the test server (when
// one runs), the other station works through a connection of its own.
#include "RundenAuswertenFixture.h"

#include "platform/Messages.h"

namespace {

class ZweiStationenRunde : public RundenAuswertenTest {
protected:
    // Set in the constructor, which GoogleTest runs before SetUp, so the flag already holds when
    // any SetUp code reads it.
    ZweiStationenRunde() { ueberServer = true; }
};

} // namespace

TEST_F(ZweiStationenRunde, TheSecondFirstOpeningEditsTheRowTheFirstStored) {
    standard();
    teilnehmer(1, 1, 1, "Maier", "Bert");
    zuordnung(1, 2, 1);
    // Participant 1 already holds a row of 8s in the same round, so an edit that lands on the
    // wrong row shows up as a changed ring or total at the end.
    testsupport::insertRow(conn(), "DURCHGANG2",
                           {{"BEWERB_ID", 1},
                            {"UNTERBEWERB_ID", 2},
                            {"TEILNEHMER_ID", 1},
                            {"R1", 8},
                            {"SUMME1", 8},
                            {"SUMME40", 8},
                            {"SUMME60", 8}});
    oeffne(1);
    // Both datasets are read here, before the other station inserts, so the row it stores later is
    // not part of what this refresh fetched.
    for (data::Dataset* ds : {&dm().TRndmtei, &dm().TDurchgang2}) {
        if (!ds->Active()) ds->Open();
        ds->Refresh();
    }
    ASSERT_TRUE(dm().LocateDurchgang2(1, 2, 1)); // another participant's row is current
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 2));
    ASSERT_TRUE(dm().TUnterbewerb.Locate("UNTERBEWERB_ID", 2));
    // The other station's dialog stored participant 2's empty row first.
    auto andere = andereStation();
    testsupport::insertRow(*andere, "DURCHGANG2",
                           {{"BEWERB_ID", 1}, {"UNTERBEWERB_ID", 2}, {"TEILNEHMER_ID", 2}});

    platform::ScriptedMessages messages;
    dlg = std::make_unique<TfrmRundenAuswerten>();
    dlg->SetRunde("Runde 2");
    dlg->show();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    ASSERT_TRUE(dlg->isVisible());
    EXPECT_EQ(d().FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    // Edit, not Insert: the dialog takes over the row the other station stored, so saving must
    // update that row.
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    tippe(dlg->RingCells[1], "5");
    dlg->BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored("r1").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored("summe60").toDouble(), 5.0);
    const QString andererTeilnehmer =
        "select %1 from durchgang2 where bewerb_id = 1 and unterbewerb_id = 2 and teilnehmer_id = 1";
    EXPECT_DOUBLE_EQ(conn().selectValue(andererTeilnehmer.arg("r1")).toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(conn().selectValue(andererTeilnehmer.arg("summe60")).toDouble(), 8.0);
    // Participant 1's row plus the one row of participant 2; a third would mean the dialog had
    // inserted its own.
    EXPECT_EQ(count("select count(*) from durchgang2"), 2);
}

TEST_F(ZweiStationenRunde, AReadOutDroppedByAConflictNeverReachesTheShotLog) {
    standard();
    readerFill = vierzigSchuss;
    TfrmRundenAuswerten& f = zeige();
    f.BitBtnEINLESEN->click();
    ASSERT_EQ(reader.count, 1);
    // The row changes between the read-out and the save, while the shots are still pending in the
    // dialog. The first save then gives one message, and the second goes through quietly without
    // bringing the dropped shots back.
    andereStation()->execute("update durchgang2 set r1 = 8, summe1 = 8, summe40 = 8, summe60 = 8 "
                             "where bewerb_id = 1 and unterbewerb_id = 2 and teilnehmer_id = 2");
    platform::ScriptedMessages messages;
    f.BitBtnSPEICHERN->click();
    ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    // Emptied so that the next check counts the second save alone.
    messages.clear();
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_EQ(count("select count(*) from schuss_log"), 0);
    EXPECT_DOUBLE_EQ(stored("r1").toDouble(), 8.0);
}
