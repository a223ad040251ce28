/*
 * Checks the dialog that searches the participants of the open competition. The fixture fills a
 * competition and opens it, the dialog narrows its list by start number or name, and OK moves the
 * cursor of TTeilnehmer to the chosen participant.
 */
#include "CoreFixture.h"

#include "core/masterdata/TeilnehmerSuchen.h"
#include "core/widgets/DBControls.h"
#include "platform/Messages.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using testsupport::whenModal;

// Participants of one competition of the given kind, opened in the data module.
class ParticipantSearch : public OpenCoreDb {
protected:
    // Once the rows are in, the competition is opened, then filter and index are set, and First()
    // leaves participant 1 as the current one.
    void open(int art) {
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SG Au')");
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (1, 'KM', :A, 'F', 1, 'F', 'S')",
                       {{"A", art}});
        // The keys run from 1 to 6 apart from the start numbers. The names differ in case, hold a
        // quote or an umlaut, or contain "maier" away from the start.
        const struct {
            int nr;
            const char* zuname;
        } rows[] = {{1, "Maier"}, {2, "MAIER"}, {3, "Maiwald"}, {4, "Obermaier"}, {7, "O'Brien"}, {17, "Müller"}};
        int id = 0;
        for (const auto& r : rows) {
            ++id;
            conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                           "values (:I, :Z, 'Anna', '1990-01-01', 1, 'A')",
                           {{"I", id}, {"Z", QString::fromUtf8(r.zuname)}});
            conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                           "turnierklassen_id, verein_id) values (1, :I, :I, :N, 1, 1)",
                           {{"I", id}, {"N", r.nr}});
        }
        dm().TBewerb.Refresh();
        dm().OpenBewerb(1);
        dm().SetStandardFilter();
        dm().SetStandardIndex();
        dm().TTeilnehmer.First();
    }
    // Reads the first column of the dialog's list in the order shown.
    static QStringList listed(TfrmNamenListe& dlg) {
        QStringList out;
        for (int r = 0; r < dlg.Liste->rowCount(); ++r) out << dlg.Liste->index(r, 0).data().toString();
        return out;
    }
};

// "MAI" ignores case but leaves out Obermaier, as it must stand at the start. "7" finds O'Brien
// and not Müller with 17. The quote in "O'B" is plain text.
TEST_F(ParticipantSearch, FiltersByStartNumberAndLiteralPrefixes) {
    open(1);
    TfrmTeilnehmerSuchen dlg;
    dlg.show();
    EXPECT_FALSE(dlg.Grid->isColumnHidden(2));
    const struct {
        const char *snr, *zuname;
        QStringList want;
    } cases[] = {{"", "MAI", {"MAIER", "Maier", "Maiwald"}},
                 {"", "O'B", {"O'Brien"}},
                 {"", "MÜ", {"Müller"}},
                 {"7", "", {"O'Brien"}},
                 {"", "", {"MAIER", "Maier", "Maiwald", "Müller", "O'Brien", "Obermaier"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zuname);
        dlg.EditSNR->setText(c.snr);
        dlg.EditZUNAME->setText(QString::fromUtf8(c.zuname));
        EXPECT_EQ(listed(dlg), c.want);
    }
}

TEST_F(ParticipantSearch, OkPositionsTheParticipantCancelAndEmptyListLeaveIt) {
    open(1);
    ASSERT_EQ(dm().TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
    // The cases that leave the cursor on participant 1 come first; the last one moves it to 3,
    // Maiwald.
    const struct {
        const char* zuname;
        bool ok;
        int want;
    } cases[] = {{"MAIW", false, 1}, {"XYZ", true, 1}, {"MAIW", true, 3}};
    for (const auto& c : cases) {
        TfrmTeilnehmerSuchen dlg;
        // Registered before exec(), which blocks until a button is clicked.
        whenModal<TfrmTeilnehmerSuchen>([&](TfrmTeilnehmerSuchen* d) {
            QTest::keyClicks(d->EditZUNAME, c.zuname);
            (c.ok ? d->ButtonOK : d->ButtonABBRUCH)->click();
        });
        dlg.exec();
        EXPECT_EQ(dm().TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger(), c.want) << c.zuname;
    }
}

TEST_F(ParticipantSearch, FestivalAndPistolListsHaveNoClassColumn) {
    for (int art : {10, 13}) {
        SCOPED_TRACE(art);
        // open() uses the same keys each time, so the rows of the previous round have to go,
        // participants before what they refer to.
        conn().execute("delete from teilnehmer");
        conn().execute("delete from schuetzen");
        conn().execute("delete from bewerb");
        conn().execute("delete from vereine");
        open(art);
        TfrmTeilnehmerSuchen dlg;
        dlg.show();
        EXPECT_TRUE(dlg.Grid->isColumnHidden(2));
        EXPECT_EQ(dlg.Liste->rowCount(), 6);
    }
}
