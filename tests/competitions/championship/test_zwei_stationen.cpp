// Two workstations on one result: the data module of this station reaches
// the database through the test server (when one runs), the other station
// works through a connection of its own.
#include "MeisterAuswertenFixture.h"

#include "BehindTheBox.h"
#include "OtherStation.h"

#include "core/widgets/LockWaitBox.h"
#include "platform/Messages.h"

#include <QLocale>
#include <QProgressDialog>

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

// The post finds the row gone and the data layer makes its neighbour
// (participant 1, rings 8) current: the box says so once, and the form
// behind it shows none of the neighbour's values under participant 2's name.
TEST_F(ZweiStationen, ARowThatIsGoneGivesOneMessageShowsNoOtherRowAndClosesTheDialog) {
    ergebnis(1, 2, 40, 9.0);
    TfrmMeisterAuswerten& f = zeige();
    ASSERT_EQ(d().FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    andere->execute("delete from durchgang where bewerb_id = 1 and teilnehmer_id = 2");
    BehindTheBox messages(f);
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    ASSERT_FALSE(messages.shown().isEmpty());
    const QString text = messages.shown().first().text;
    EXPECT_TRUE(text.contains(QString::fromUtf8("Huber Anna (Schützen Nr. 2)"))) << text.toStdString();
    EXPECT_TRUE(text.contains("nicht mehr vorhanden")) << text.toStdString();
    EXPECT_TRUE(messages.filled.first().isEmpty()) << messages.filled.first().join(" ").toStdString();
    EXPECT_EQ(f.LabelNAME->text(), "Huber Anna");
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

// This station reads participant 2's shots (9.0, 9.01, …) while the other
// station stores its own (8.0, 8.1, …); the refused read-out goes with the
// refused change, whichever button stored it first and however often the
// row is stored or printed afterwards.
TEST_F(ZweiStationen, AReadOutDroppedByAConflictNeverReachesTheShotLog) {
    readerFill = vierzigSchuss;
    for (const bool drucken : {false, true}) {
        SCOPED_TRACE(drucken ? "Drucken" : "Speichern");
        TfrmMeisterAuswerten& f = zeige();
        f.BitBtnEINLESEN->click();
        ASSERT_EQ(reader.count, drucken ? 2 : 1);
        andere->execute("update durchgang set r1 = 8, r2 = 8.1, summe1 = 16, summe40 = 16, summe60 = 16 "
                        "where bewerb_id = 1 and teilnehmer_id = 2");
        platform::ScriptedMessages messages;
        (drucken ? f.BitBtnDRUCKEN : f.BitBtnSPEICHERN)->click();
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
        EXPECT_TRUE(messages.shown().first().text.contains("inzwischen von einer anderen Station"));
        EXPECT_DOUBLE_EQ(zahl(f.RingCells[1]), 8.0);

        messages.clear();
        f.BitBtnSPEICHERN->click();
        beimVorschau();
        f.BitBtnDRUCKEN->click();
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
        EXPECT_EQ(schussLogs(), 0);
        EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 8.0);
        EXPECT_DOUBLE_EQ(stored(1, 2, "r3").toDouble(), 0.0);
        f.BitBtnABBRECHEN->click();
        dlg.reset();
        conn().execute("delete from durchgang where teilnehmer_id = 2");
        d().Refresh();
    }
}

// Both stations press "Speichern" at once, after the other station stored
// a correction that this one's dialog has not read yet: this one's save
// finds the sums changed while the other's second save (its audit and the
// row, one transaction) still holds the row. This station shows the row as
// that save stores it, not as it was before, and its next save is no
// second conflict.
TEST_F(ZweiStationen, AfterTwoSavesAtOnceTheLosingStationShowsTheStoredRowAndSavesAgain) {
    ergebnis(1, 2, 40, 9.0); // SUMME60 360
    TfrmMeisterAuswerten& f = zeige();
    andere->execute("update durchgang set r2 = 7, summe1 = 88, summe40 = 358, summe60 = 358 "
                    "where bewerb_id = 1 and teilnehmer_id = 2");
    testsupport::OtherStation other(andereStation());
    other.takeAndCommit({"insert into handeingabe (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, schuss_nr, "
                         "datum, r_alt, r_neu, pc_name) values (1, 1, 2, 1, 3, current_timestamp, '9', '8', 'PC-2')",
                         "update durchgang set r3 = 8, summe1 = 87, summe40 = 357, summe60 = 357 "
                         "where bewerb_id = 1 and teilnehmer_id = 2"});
    platform::ScriptedMessages messages;
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    other.finish();
    ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    EXPECT_TRUE(messages.shown().first().text.contains("Angezeigt wird jetzt, was gespeichert ist"))
        << messages.shown().first().text.toStdString();
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[1]), 9.0);
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[2]), 7.0);
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[3]), 8.0);
    EXPECT_DOUBLE_EQ(d().FieldByName("SUMME60").AsFloat(), 357.0);
    messages.clear();
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r3").toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 353.0);
}

// The other station's dialog has just stored the participant's first row
// and not committed yet when this one opens the same result: the box says
// that the other station is writing this result right now and to open it
// again in a moment, not that it is gone; the dialog closes unchanged.
TEST_F(ZweiStationen, OpeningAResultAnotherStationIsCreatingSaysSoAndToTryAgain) {
    oeffne(1, 2);
    testsupport::OtherStation other(andereStation());
    QStringList insert{"insert into durchgang (bewerb_id, teilnehmer_id, schlecker) values (1, 2, 9999.9)"};
    other.takeAndHold(insert);
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    platform::ScriptedMessages messages;
    zeigeOhneOeffnen();
    QCoreApplication::sendPostedEvents();
    other.finish();
    ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    const QString text = messages.shown().first().text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Das Ergebnis von Huber Anna (Schützen Nr. 2) wird gerade an einer "
                                                  "anderen Station angelegt")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("gleich noch einmal")) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("gelöscht"))) << text.toStdString();
    EXPECT_FALSE(text.contains("PRIMARY")) << text.toStdString();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 2"), 0);
}

// The other station holds the row (a save under way) and lets it go
// unchanged at the end of this station's wait or just after it: the typed
// rings are saved, or kept in the dialog with the busy message and saved by
// the next click; never dropped for the stored row. The wait box shows what
// is waited for while the save waits.
TEST_F(ZweiStationen, ARowHeldAndLetGoUnchangedKeepsTheTypedRingsAndTheWaitBoxShows) {
    // The program's box, and what it showed when it was told.
    struct SeenBox : TLockWaitBox {
        bool waiting(const QString& text, int seconds) override {
            const bool goOn = TLockWaitBox::waiting(text, seconds);
            if (box() && box()->isVisible()) shown << box()->labelText();
            return goOn;
        }
        QStringList shown;
    };
    const int timeoutMs = 1000 * testsupport::kShortLockTimeoutSeconds;
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const int letGoAfterMs : {timeoutMs - 500, timeoutMs + 300}) {
        SCOPED_TRACE(letGoAfterMs < timeoutMs ? "at the end of the wait" : "just after the wait");
        conn().execute("delete from durchgang where teilnehmer_id = 2");
        ergebnis(1, 2, 40, 9.0); // SUMME60 360
        TfrmMeisterAuswerten& f = zeige();
        SeenBox box;
        data::LockWaitObserver* installed = data::setLockWaitObserver(&box);
        testsupport::OtherStation other(andereStation());
        other.takeAndRollBack(
            {"update durchgang set r2 = 7, summe60 = 358 where bewerb_id = 1 and teilnehmer_id = 2"},
            letGoAfterMs);
        platform::ScriptedMessages messages;
        tippe(f.RingCells[1], "5");
        f.BitBtnSPEICHERN->click();
        other.finish();
        data::setLockWaitObserver(installed);
        for (const QString& text : messages.texts())
            EXPECT_TRUE(
                text.contains(QString::fromUtf8("Der Datensatz von Huber Anna (Schützen Nr. 2) wird gerade "
                                                "an einer anderen Station geändert; Ihre Änderung ist noch "
                                                "nicht gespeichert.")))
                << text.toStdString();
        if (!messages.shown().isEmpty()) {
            EXPECT_GT(letGoAfterMs, timeoutMs) << "let go within the wait, the rings were not saved";
            EXPECT_DOUBLE_EQ(zahl(f.RingCells[1]), 5.0);
            EXPECT_EQ(d().State(), data::DatasetState::Edit);
            messages.clear();
            f.BitBtnSPEICHERN->click();
            EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
        }
        EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
        EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 9.0);
        EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 356.0);
        ASSERT_FALSE(box.shown.isEmpty());
        EXPECT_TRUE(box.shown.first().startsWith(QString::fromUtf8(
            "Ein anderer Arbeitsplatz ändert gerade den Datensatz von Huber Anna (Schützen Nr. 2). Es wird "
            "gewartet, bis er fertig ist (")))
            << box.shown.first().toStdString();
        EXPECT_EQ(box.box(), nullptr) << "the box closes with the wait";
        dlg.reset();
    }
}
