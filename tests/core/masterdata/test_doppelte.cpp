// Duplicate shooters, their merge, and the class order editor.
#include "CoreFixture.h"

#include "core/masterdata/Doppelte.h"
#include "core/masterdata/KlassenSortierEditor.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/global_helpers.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QListWidget>

#include <algorithm>
#include <QPushButton>

namespace {

const QString kAsk = QStringLiteral("Möchten Sie das markierte Mitglied zusammenfassen?");
const QString kDone = QStringLiteral("Operation ausgeführt!");

// Fills the member tables with direct SQL, so each test controls exactly which rows look alike.
// The class order tests build on the same helpers.
class MemberDb : public OpenCoreDb {
protected:
    // The default birth date makes two calls with the same names duplicates of each other. A
    // nummer of 0 is stored as null, not as 0.
    void schuetze(int id, const QString& zuname, const QString& vorname, const QDate& geb = QDate(1970, 1, 1),
                  int nummer = 0, int verein = 1, const QString& status = "A") {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status, "
                       "schuetzen_nummer) values (:ID, :Z, :V, :G, :VE, :ST, :NR)",
                       {{"ID", id}, {"Z", zuname}, {"V", vorname}, {"G", QDateTime(geb, QTime(0, 0))},
                        {"VE", verein}, {"ST", status}, {"NR", nummer ? QVariant(nummer) : QVariant()}});
    }
    void bewerb(int id, int art) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (:ID, 'Bewerb', :ART, 'T', 0, 'N', 'N')",
                       {{"ID", id}, {"ART", art}});
    }
    // The start number schuetzen_nr takes the same value as teilnehmer_id, and class and club are
    // fixed at 1, since the merge tests look only at schuetzen_id.
    void teilnehmer(int bewerbId, int id, int schuetzenId) {
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (:B, :ID, :S, :ID, 1, 1)",
                       {{"B", bewerbId}, {"ID", id}, {"S", schuetzenId}});
    }
    // The matching clause makes this repeatable: linking 10 and then 11 to event 1 inserts the
    // event once and afterwards only updates it.
    void ereignis(int id) {
        conn().execute("update or insert into ereignis (ereignis_id, bezeichnung) values (:ID, :N) matching "
                       "(ereignis_id)",
                       {{"ID", id}, {"N", QString("Ereignis %1").arg(id)}});
    }
    // Creates the event first, so a test can link to a number it has not set up.
    void link(int schuetzenId, int ereignisId) {
        ereignis(ereignisId);
        conn().execute("insert into schuetzen_ereignis (schuetzen_id, ereignis_id) values (:S, :E)",
                       {{"S", schuetzenId}, {"E", ereignisId}});
    }
    void konvert(int schuetzenId, int nr) {
        conn().execute("insert into konvert_mitglied (mitglieds_nr, schuetzen_id) values (:N, :S)",
                       {{"N", nr}, {"S", schuetzenId}});
    }
    // Returns the first column of each row as integers, in the order the statement gives. Counts
    // come back the same way, as a list with one element.
    QList<int> ids(const QString& sql, const QVariantMap& p = {}) {
        auto q = data::Dataset::query(conn(), sql, p);
        q->Open();
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next()) out << q->Fields(0).AsInteger();
        return out;
    }
    // Sorted by id, so that the tests depend on which rows are found and not on the order of the
    // list.
    QList<int> duplicates() {
        auto q = data::Dataset::query(conn(), DoppelteSql());
        q->Open();
        QList<int> out;
        for (q->First(); !q->Eof(); q->Next()) out << q->FieldByName("SCHUETZEN_ID").AsInteger();
        std::sort(out.begin(), out.end());
        return out;
    }
    // Every row of the tables a merge touches, as text.
    QStringList snapshot() {
        QStringList out;
        for (const char* sql : {"select schuetzen_id || ':' || zuname from schuetzen order by 1",
                                "select bewerb_id || ':' || teilnehmer_id || ':' || schuetzen_id from teilnehmer order by 1",
                                "select schuetzen_id || ':' || ereignis_id from schuetzen_ereignis order by 1",
                                "select schuetzen_id || ':' || mitglieds_nr from konvert_mitglied order by 1"}) {
            auto q = data::Dataset::query(conn(), sql);
            q->Open();
            for (q->First(); !q->Eof(); q->Next()) out << q->Fields(0).AsString();
            // Closes each table's block, so that the end of one table cannot run into the next
            // when two snapshots are compared.
            out << "|";
        }
        return out;
    }
    // A person stored three times (10 marked, 11 and 12 copies) with
    // participations in two competitions, events and conversion rows.
    void threeCopies() {
        bewerb(1, 1);
        bewerb(2, 1);
        schuetze(10, "Huber", "Anna", QDate(1980, 5, 4), 4711, 1, "A");
        schuetze(11, "Huber", "Anna", QDate(1980, 5, 4), 815, 2, "F");
        schuetze(12, "Huber", "Anna", QDate(1980, 5, 4), 999, 3, "P");
        // Same surname and birth date but another first name: 13 is no duplicate, and its rows
        // must come through every merge unchanged.
        schuetze(13, "Huber", "Anton", QDate(1980, 5, 4));
        teilnehmer(1, 1, 11);
        // The copies take part in different competitions, so moving both to 10 never puts one
        // shooter into a competition twice. Competition 2 also holds 13, which must stay apart.
        teilnehmer(2, 1, 12);
        teilnehmer(2, 2, 13);
        link(10, 1);
        link(11, 1); // the survivor has it already
        link(11, 2);
        link(12, 3);
        konvert(11, 5001);
        konvert(12, 5002);
        konvert(13, 5003);
    }
};

} // namespace

TEST_F(MemberDb, MergingIntoTheMarkedRowMovesEveryCopyAndKeepsTheSurvivorsFields) {
    threeCopies();
    TfrmDoppelte dlg;
    dlg.show();
    // Rows 10, 11 and 12 are listed, the later survivor included; 13 is not.
    ASSERT_EQ(dlg.QDoppelte->RecordCount(), 3);
    EXPECT_EQ(dlg.QDoppelte->FieldByName("SCHUETZEN_NUMMER").DisplayLabel(), "MITGLIEDSNR.");
    // The current row decides who survives, so it has to be set before the button is clicked.
    ASSERT_TRUE(dlg.QDoppelte->Locate("SCHUETZEN_ID", 10));
    platform::ScriptedMessages msgs;
    // Queued before the click, because the question is asked and answered inside the handler.
    msgs.answer(platform::Answer::Yes);
    dlg.SpeedButtonCOMBINEClick();
    EXPECT_EQ(msgs.texts(), (QStringList{kAsk, kDone}));
    EXPECT_EQ(ids("select schuetzen_id from schuetzen where zuname = 'Huber' order by 1"), (QList<int>{10, 13}));
    // In order of competition and participant, 11 becomes 10, 12 becomes 10 and 13 stays.
    EXPECT_EQ(ids("select schuetzen_id from teilnehmer order by bewerb_id, teilnehmer_id"), (QList<int>{10, 10, 13}));
    // Event 1 was there already, 2 comes from copy 11 and 3 from copy 12. The link that both 10
    // and 11 had to event 1 must end up as a single row.
    EXPECT_EQ(ids("select ereignis_id from schuetzen_ereignis where schuetzen_id = 10 order by 1"),
              (QList<int>{1, 2, 3}));
    EXPECT_EQ(ids("select count(*) from schuetzen_ereignis where schuetzen_id in (11, 12)"), QList<int>{0});
    // Conversion rows are not moved like the participations: 5001 and 5002 disappear with their
    // copies, and only the row of 13 is left.
    EXPECT_EQ(ids("select schuetzen_id from konvert_mitglied order by 1"), QList<int>{13});
    // The copies carry other numbers, clubs and statuses (815, 2, F and 999, 3, P), so a value
    // taken over from either of them would show here.
    auto s = data::Dataset::query(conn(), "select schuetzen_nummer, verein_id, status from schuetzen where schuetzen_id = 10");
    s->Open();
    EXPECT_EQ(s->FieldByName("SCHUETZEN_NUMMER").AsInteger(), 4711);
    EXPECT_EQ(s->FieldByName("VEREIN_ID").AsInteger(), 1);
    EXPECT_EQ(s->FieldByName("STATUS").AsString(), "A");
    EXPECT_EQ(dlg.QDoppelte->RecordCount(), 0); // the list was opened again
}

TEST_F(MemberDb, AnAnswerOtherThanYesMergesNothing) {
    threeCopies();
    const QStringList before = snapshot();
    TfrmDoppelte dlg;
    dlg.show();
    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::No);
    dlg.SpeedButtonCOMBINEClick();
    // Only the question appears. The closing message would mean that the merge had run.
    EXPECT_EQ(msgs.texts(), QStringList{kAsk});
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MemberDb, DuplicatesAreEqualAsTheDatabaseComparesThem) {
    schuetze(1, "Meier", "Hans");
    schuetze(2, "meier", "Hans"); // case counts
    schuetze(3, "Berger", "Eva", QDate(1990, 1, 1));
    schuetze(4, "Berger", "Eva", QDate(1990, 1, 2)); // another birth date
    schuetze(5, "Gruber", "Max", QDate(1899, 12, 30));
    schuetze(6, "Gruber", "Max", QDate(1899, 12, 30)); // the same placeholder date matches
    schuetze(7, " Gruber", "Max", QDate(1899, 12, 30)); // a leading blank counts
    schuetze(8, "Lang", "Ute");
    schuetze(9, "Lang ", "Ute"); // trailing blanks do not: the database pads before it compares
    schuetze(10, "Passiv", "Paula", QDate(100, 1, 1));
    schuetze(11, "Passiv", "Paula", QDate(1899, 12, 30)); // every date meaning none is one date
    schuetze(12, "Passiv", "Paula", QDate(1950, 1, 1));
    // Of the four Passiv and Lang pairs that look doubtful, 8 with 9 and 10 with 11 count. Both
    // Meier rows, both Berger rows, 7 and 12 stay out because one compared value really differs.
    EXPECT_EQ(duplicates(), (QList<int>{5, 6, 8, 9, 10, 11}));
    // The merge takes the same copies.
    platform::ScriptedMessages msgs;
    // Only 11 goes into 10. Shooter 12 has a real birth date and remains, so the list and the
    // merge have to agree on what an empty date is.
    EXPECT_EQ(MitgliedZusammenfassen(10, {}), 1);
    EXPECT_EQ(ids("select schuetzen_id from schuetzen where zuname = 'Passiv' order by 1"),
              (QList<int>{10, 12}));
}

TEST_F(MemberDb, OneLinkStaysWhenBothHaveTheEventAndDeleteMitgliedSparesParticipants) {
    bewerb(1, 1);
    schuetze(1, "Huber", "Anna");
    schuetze(2, "Huber", "Anna");
    link(1, 7);
    link(2, 7);
    // The source comes first and the target second: 2 is moved to 1. Both are linked to event 7,
    // so simply rewriting the link would give 1 the same event twice.
    VerschiebeMitglied(2, 1);
    EXPECT_EQ(ids("select schuetzen_id from schuetzen_ereignis where ereignis_id = 7"), QList<int>{1});
    // With source and target equal there is nothing to move, and the shooter's own row must
    // survive the call.
    VerschiebeMitglied(1, 1); // the same shooter: nothing
    EXPECT_EQ(ids("select count(*) from schuetzen where schuetzen_id = 1"), QList<int>{1});

    schuetze(3, "Moser", "Karl");
    teilnehmer(1, 1, 3);
    link(3, 7);
    konvert(3, 6001);
    // The participation has to be noticed before anything is deleted, otherwise the shooter would
    // stay but lose the event link and the conversion row.
    DeleteMitglied(3); // still a participant: nothing goes
    EXPECT_EQ(ids("select count(*) from schuetzen_ereignis where schuetzen_id = 3"), QList<int>{1});
    EXPECT_EQ(ids("select count(*) from konvert_mitglied where schuetzen_id = 3"), QList<int>{1});
    // With the participation gone, the same call now goes through.
    conn().execute("delete from teilnehmer");
    DeleteMitglied(3);
    EXPECT_EQ(ids("select count(*) from schuetzen_ereignis where schuetzen_id = 3"), QList<int>{0});
    EXPECT_EQ(ids("select count(*) from konvert_mitglied where schuetzen_id = 3"), QList<int>{0});
}

TEST_F(MemberDb, AFailureAtTheSecondCopyLeavesEveryRowAsBefore) {
    threeCopies();
    // The exception has to exist before the trigger that names it, and both are committed so that
    // the merge, in its own transaction, runs into them.
    conn().startTransaction();
    conn().execute("create exception zelvo_test_fehler 'Testfehler beim Löschen'");
    // Raises only for 12, so copy 11 can be deleted without an error. That work has to be undone
    // too when 12 fails.
    conn().execute("create trigger zelvo_test_fehler for schuetzen before delete as begin "
                   "if (old.schuetzen_id = 12) then exception zelvo_test_fehler; end");
    conn().commit();
    dm().TableRefresh();
    // Taken once the trigger is in place and before the dialog acts, so that any difference comes
    // from the merge.
    const QStringList before = snapshot();
    TfrmDoppelte dlg;
    dlg.show();
    ASSERT_TRUE(dlg.QDoppelte->Locate("SCHUETZEN_ID", 10));
    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::Yes);
    dlg.SpeedButtonCOMBINEClick();
    // The question and then one error; the closing message must not follow. The error passes on
    // the database's own text, umlaut included.
    ASSERT_EQ(msgs.texts().size(), 2);
    EXPECT_TRUE(msgs.texts()[1].contains("Testfehler beim Löschen")) << msgs.texts()[1].toStdString();
    EXPECT_TRUE(msgs.contains(platform::MessageKind::Error, msgs.texts()[1]));
    EXPECT_EQ(snapshot(), before);
    // The failed merge must also end its transaction. One left open would hold up whatever the
    // program wants to write next.
    EXPECT_FALSE(conn().inTransaction());
}

TEST(Dialoge, DoppelteAndKlassenSortierenAreRegistered) {
    // The dialogs are looked up by name, so their names have to be registered first.
    RegisterCore();
    EXPECT_TRUE(DialogRegistered("Doppelte"));
    EXPECT_TRUE(DialogRegistered("KlassenSortieren"));
}

// ---------------------------------------------------------------- class order

class ClassOrderDb : public MemberDb {
protected:
    // Sets the name whether or not a class with this id exists already.
    void klasse(int id, const QString& name) {
        conn().execute("update or insert into klassen (klassen_id, bezeichnung) values (:ID, :N) matching (klassen_id)",
                       {{"ID", id}, {"N", name}});
    }
    // Class name, disziplin and schuss together form the line shown in the editor, such as "Damen
    // LG 40"; sortierung gives its place.
    void turnierklasse(int bewerbId, int id, int klassenId, const QString& disziplin, int schuss, int sortierung) {
        conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                       "disziplin, schuss_pro_scheibe, sortierung) values (:B, :ID, :S, 'F', :K, :D, 1, :SO)",
                       {{"B", bewerbId}, {"ID", id}, {"S", schuss}, {"K", klassenId}, {"D", disziplin},
                        {"SO", sortierung}});
    }
    // Here the editor shows the class name alone, so the fixed 30 shots never appear in a line.
    void pistolenklasse(int bewerbId, int pistolenbewerbId, int id, int klassenId, int sortierung) {
        conn().execute("insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, "
                       "klassen_id, schuss, sortierung) values (:B, :P, :ID, :K, 30, :SO)",
                       {{"B", bewerbId}, {"P", pistolenbewerbId}, {"ID", id}, {"K", klassenId}, {"SO", sortierung}});
    }
    // The editor works on the current row of TBewerb. The rows were inserted by SQL behind that
    // dataset, so it has to be refreshed before the row can be found. A failing ASSERT leaves only
    // this helper, and the calling test goes on.
    void makeCurrent(int bewerbId) {
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
    }
    QStringList lines(TfrmKlassenSortierEditor& e) {
        QStringList out;
        for (int i = 0; i < e.ListBoxKLASSEN->count(); ++i) out << e.ListBoxKLASSEN->item(i)->text();
        return out;
    }
    // Sets both the current row and the selection, then updates the buttons by hand. The row must
    // exist, because item(row) is used without a check.
    void select(TfrmKlassenSortierEditor& e, int row) {
        e.ListBoxKLASSEN->setCurrentRow(row);
        e.ListBoxKLASSEN->item(row)->setSelected(true);
        e.CheckButtons();
    }
};

TEST_F(ClassOrderDb, ButtonsFollowTheSelectionAndOkWaitsForAMove) {
    bewerb(1, 1);
    klasse(1, "Schüler");
    klasse(2, "Damen");
    klasse(3, "Herren");
    // The positions run against the ids: 3, 1, 2 for ids 1, 2, 3. The list must therefore show ids
    // 2, 3, 1, which insertion order would not give.
    turnierklasse(1, 1, 1, "LG", 40, 3);
    turnierklasse(1, 2, 2, "LG", 40, 1);
    turnierklasse(1, 3, 3, "LP", 60, 2);
    makeCurrent(1);
    TfrmKlassenSortierEditor e;
    e.UnterbewerbId = 0;
    e.show();
    EXPECT_EQ(lines(e), (QStringList{"Damen LG 40", "Herren LP 60", "Schüler LG 40"}));
    // The first row can only go down, the last only up, the middle one both ways; without a row
    // neither button works.
    const struct { int row; bool auf, ab; } cases[] = {{-1, false, false}, {0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& c : cases) {
        // select() cannot be used here, since item(-1) is null.
        if (c.row < 0) {
            e.ListBoxKLASSEN->setCurrentRow(-1);
            e.CheckButtons();
        } else {
            select(e, c.row);
        }
        EXPECT_EQ(e.ButtonAuf->isEnabled(), c.auf) << c.row;
        EXPECT_EQ(e.ButtonAb->isEnabled(), c.ab) << c.row;
        // Selecting alone changes no order, so there is nothing to save yet.
        EXPECT_FALSE(e.ButtonOK->isEnabled()) << c.row;
    }
    select(e, 2);
    e.ButtonAufClick();
    EXPECT_EQ(lines(e), (QStringList{"Damen LG 40", "Schüler LG 40", "Herren LP 60"}));
    // The selection moves along with the line, so a second click would carry the same class on.
    EXPECT_EQ(e.ListBoxKLASSEN->currentRow(), 1);
    EXPECT_TRUE(e.ButtonOK->isEnabled());
    e.ButtonAbbruch->click(); // writes nothing
    // The screen already showed ids 2, 1, 3, but the table still holds the old order.
    EXPECT_EQ(ids("select turnierklassen_id from turnierklassen order by sortierung"), (QList<int>{2, 3, 1}));
    // Showing the editor again reads the stored order, Damen, Herren, Schüler. Moving the first
    // line down gives Herren, Damen, Schüler, ids 3, 2, 1. Had the cancelled order been kept, the
    // result would be 1, 2, 3.
    e.show();
    select(e, 0);
    e.ButtonAbClick();
    e.ButtonOKClick();
    EXPECT_EQ(ids("select turnierklassen_id from turnierklassen order by sortierung"), (QList<int>{3, 2, 1}));
}

TEST_F(ClassOrderDb, EqualLineTextsBothGetTheLaterPosition) {
    bewerb(1, 1);
    klasse(1, "Damen");
    klasse(2, "Herren");
    turnierklasse(1, 1, 1, "LG", 40, 1);
    turnierklasse(1, 2, 2, "LG", 40, 2);
    turnierklasse(1, 3, 1, "LG", 40, 3); // the same text as the first
    makeCurrent(1);
    const QList<KlassenZeile> rows = KlassenZeilen(1, 1, 0);
    // Lines are matched to rows by their text. "Damen LG 40" stands at positions 1 and 3 and fits
    // ids 1 and 3 each time, so both end with 3, while Herren gets 2.
    KlassenReihenfolgeSpeichern(1, 1, 0, rows, {"Damen LG 40", "Herren LG 40", "Damen LG 40"});
    EXPECT_EQ(ids("select sortierung from turnierklassen order by turnierklassen_id"), (QList<int>{3, 2, 3}));
}

TEST_F(ClassOrderDb, PistolKindListsOnlyThePassedPistolEvent) {
    // With kind 13 the classes come from pistolenklassen, and the number passed to the dialog
    // picks the pistol event within the competition.
    bewerb(1, 13);
    klasse(1, "Damen");
    klasse(2, "Herren");
    klasse(3, "Senioren");
    pistolenklasse(1, 5, 1, 1, 2);
    pistolenklasse(1, 5, 2, 2, 1);
    pistolenklasse(1, 6, 3, 3, 1);
    makeCurrent(1);
    int result = 0;
    // Set up before RunDialog, which does not return until the dialog closes; these steps run
    // while it is open.
    testsupport::whenModal<TfrmKlassenSortierEditor>([](TfrmKlassenSortierEditor* e) {
        EXPECT_EQ(e->UnterbewerbId, 5);
        ASSERT_EQ(e->ListBoxKLASSEN->count(), 2);
        EXPECT_EQ(e->ListBoxKLASSEN->item(0)->text(), "Herren");
        EXPECT_EQ(e->ListBoxKLASSEN->item(1)->text(), "Damen");
        e->ListBoxKLASSEN->setCurrentRow(1);
        e->ListBoxKLASSEN->item(1)->setSelected(true);
        e->ButtonAufClick();
        e->ButtonOKClick();
    });
    // The 5 in the argument list arrives in the dialog as UnterbewerbId.
    ASSERT_TRUE(RunDialog("KlassenSortieren", nullptr, {5}, &result));
    EXPECT_EQ(ids("select pistolenklassen_id from pistolenklassen where pistolenbewerb_id = 5 order by sortierung"),
              (QList<int>{1, 2}));
    // Event 6 belongs to the same competition, so saving event 5 must not renumber its class.
    EXPECT_EQ(ids("select sortierung from pistolenklassen where pistolenbewerb_id = 6"), QList<int>{1});
}
