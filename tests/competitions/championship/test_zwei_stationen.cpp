// Two workstations on one result: the data module of this station reaches
// the database through the test server (when one runs), the other station
// works through a connection of its own.
#include "MeisterAuswertenFixture.h"

#include "platform/Messages.h"

#include <QLocale>

namespace {

class ZweiStationen : public MeisterAuswertenTest {
protected:
    ZweiStationen() { ueberServer = true; }
    void SetUp() override {
        MeisterAuswertenTest::SetUp();
        standard();
        teilnehmer(1, 1, 1, "Maier", "Bert");
        ergebnis(1, 1, 40, 8.0); // SUMME60 320
        andere = andereStation();
    }
    // The row the other station's dialog stores on its first opening.
    void andereLegtAn(int teilnehmerId) {
        QVariantMap v{{"BEWERB_ID", 1}, {"TEILNEHMER_ID", teilnehmerId}, {"SCHLECKER", 9999.9}};
        for (int n = 1; n <= 60; ++n)
            v.insert(QString("T%1").arg(n), 9999.9);
        testsupport::insertRow(*andere, "DURCHGANG", v);
    }
    TfrmMeisterAuswerten& zeigeOhneOeffnen() {
        dlg = std::make_unique<TfrmMeisterAuswerten>();
        dlg->show();
        return *dlg;
    }
    static double zahl(const QLineEdit* cell) { return QLocale().toDouble(cell->text()); }

    std::unique_ptr<data::Connection> andere;
};

} // namespace

TEST_F(ZweiStationen, TheSecondFirstOpeningEditsTheRowTheFirstStored) {
    oeffne(1, 2);
    ASSERT_TRUE(dm().LocateDurchgang(1, 1)); // another participant's row is current
    andereLegtAn(2);
    platform::ScriptedMessages messages;
    TfrmMeisterAuswerten& f = zeigeOhneOeffnen();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(d().FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "r1").toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "summe60").toDouble(), 320.0);
    EXPECT_EQ(count("select count(*) from durchgang"), 2);
}

TEST_F(ZweiStationen, ARowThatIsGoneClosesTheDialogAndChangesNoOtherRow) {
    ergebnis(1, 2, 40, 9.0);
    TfrmMeisterAuswerten& f = zeige();
    ASSERT_EQ(d().FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    andere->execute("delete from durchgang where bewerb_id = 1 and teilnehmer_id = 2");
    platform::ScriptedMessages messages;
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(messages.texts().last().startsWith(
        QString::fromUtf8("Das Ergebnis von Huber Anna (Schützen Nr. 2) kann nicht bearbeitet werden")))
        << messages.texts().join("|").toStdString();
    EXPECT_FALSE(f.isVisible());
    EXPECT_NE(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 2"), 0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "r1").toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "summe60").toDouble(), 320.0);
}

TEST_F(ZweiStationen, AConflictNamesTheShooterShowsTheStoredRowAndTheRetypedChangeSaves) {
    ergebnis(1, 2, 40, 9.0); // SUMME60 360
    TfrmMeisterAuswerten& f = zeige();
    // The other station stores its correction of shot 2 first.
    andere->execute("update durchgang set r2 = 7, summe1 = 88, summe40 = 358, summe60 = 358 "
                    "where bewerb_id = 1 and teilnehmer_id = 2");
    platform::ScriptedMessages messages;
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    const QString text = messages.shown().first().text;
    EXPECT_TRUE(text.contains(QString::fromUtf8("Huber Anna (Schützen Nr. 2)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("von einer anderen Station geändert oder gelöscht")));
    EXPECT_FALSE(text.contains("DURCHGANG"));
    // Nothing of this station's change is stored, and the dialog shows the
    // other station's row, still in edit.
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 7.0);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[1]), 9.0);
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[2]), 7.0);
    EXPECT_DOUBLE_EQ(d().FieldByName("SUMME60").AsFloat(), 358.0);

    messages.clear();
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 354.0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "summe60").toDouble(), 320.0);
}
