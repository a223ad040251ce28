/*
 * Tests how muzzle-loader results are ranked, summed up for teams, printed and copied to CSV. The
 * fixture's helpers write a competition, its classes, teams and participants by SQL. gesamt() and
 * teams() then run the calculations, which fill the work tables gesamt and mannschaftsauswertung,
 * and row() and liste() read these back as single values or in list order. The last tests build
 * the reports on those tables, where Setup(), Open() and prepare() run in this order. Unranked
 * entries stay in the work tables but are left out of the lists.
 */
#include "CoreFixture.h"

#include "competitions/championship/muzzleloader/VorderladerListen.h"
#include "core/datamodule/config.h"
#include "data/Query.h"
#include "platform/Folders.h"
#include "report/PreviewDialog.h"

#include <QDir>
#include <QFile>
#include <QLocale>

using namespace championship;

namespace {

// A muzzle-loader competition (kind 12) with its classes, participants and
// ten-shot results.
class MuzzleLoaderDb : public ListDb {
protected:
    void SetUp() override {
        ListDb::SetUp();
        // With the preview on, a list opens a modal dialog, which closePreview() has to be ready
        // for.
        ZelvoConfig->SetVorschau(true);
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
    }
    void bewerb(int einteilung = 1) {
        // The old row goes first, so a test may call this again with another team mode.
        conn().execute("delete from bewerb where bewerb_id = 1");
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                       "mannschaftswertung, wertungsart, datum_von) values (1, 'Vorderladerschießen', 12, 'F', :E, "
                       "'N', 'S', 'A', :VON)",
                       {{"E", einteilung}, {"VON", QDateTime(QDate(2026, 6, 6), QTime())}});
        // The dataset is refreshed because the row was written by SQL; the reports are later set
        // up from this current row.
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    // `mannschaft` is the class name for team lists. When it is left out, team lists use
    // `disziplin`.
    void klasse(int id, int sortierung, const QString& disziplin, const QString& mannschaft = {}) {
        conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                       "disziplin, schuss_pro_scheibe, sortierung, disziplin_mannschaft) values (1, :ID, 10, 'F', 7, "
                       ":D, 1, :S, :M)",
                       {{"ID", id}, {"S", sortierung}, {"D", disziplin}, {"M", mannschaft}});
    }
    void mannschaft(int id, int klasse, const QString& name) {
        conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                       "values (1, :ID, :N, :K)",
                       {{"ID", id}, {"N", name}, {"K", klasse}});
    }
    // Participant id = shooter id; the result's rings R1.., its stored total
    // and ring counts as given (anz: ANZ10 .. ANZ1), the "Ablage" in T1.
    void teilnehmer(int id, int klasse, const QString& zuname, const QString& vorname, double summe60, double ablage,
                    QList<int> anz = {}, QList<double> ringe = {}, int mannschaftId = 0, int verein = 1) {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:ID, :Z, :V, :G, 1, 'A')",
                       {{"ID", id}, {"Z", zuname}, {"V", vorname}, {"G", QDateTime(QDate(1975, 1, 1), QTime())}});
        // A mannschaftId of 0 means no team, and `verein` may name a club that does not exist.
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, mannschaft_id) values (1, :ID, :ID, :ID, :K, :VE, :M)",
                       {{"ID", id}, {"K", klasse}, {"VE", verein}, {"M", mannschaftId}});
        while (anz.size() < 10) anz.append(0);
        while (ringe.size() < 10) ringe.append(0);
        QString cols = "bewerb_id, teilnehmer_id, summe60, t1", vals = ":B, :T, :S, :ABL";
        QVariantMap p{{"B", 1}, {"T", id}, {"S", summe60}, {"ABL", ablage}};
        // The counts run downwards while the rings run upwards: i = 0 fills ANZ10 and R1, i = 9
        // fills ANZ1 and R10.
        for (int i = 0; i < 10; ++i) {
            cols += QString(", anz%1, r%2").arg(10 - i).arg(i + 1);
            vals += QString(", :A%1, :R%2").arg(10 - i).arg(i + 1);
            p.insert(QString("A%1").arg(10 - i), anz[i]);
            p.insert(QString("R%1").arg(i + 1), ringe[i]);
        }
        conn().execute("insert into durchgang (" + cols + ") values (" + vals + ")", p);
    }
    // Mode 1 with class -1 takes in the whole competition.
    void gesamt(int modus = 1, int klasse = -1) {
        VorderladerAuftrag a;
        a.bewerbId = 1;
        a.modus = modus;
        a.turnierklassenId = klasse;
        VorderladerGesamtBerechnen(a);
    }
    void teams(int modus = 1, int klasse = -1) {
        VorderladerAuftrag a;
        a.bewerbId = 1;
        a.modus = modus;
        a.turnierklassenId = klasse;
        VorderladerMannschaftBerechnen(a);
    }
    // (key, rank) in the order of the list query.
    QList<QPair<int, int>> liste(const QString& sql, const char* key) {
        data::Query q(conn(), sql);
        // The list queries take the competition as a parameter, which is fixed to 1 throughout
        // this fixture.
        q.bind("BEWERB_ID", 1).exec();
        QList<QPair<int, int>> out;
        while (q.next()) out.append({q.value(key).toInt(), q.value("RANG").toInt()});
        return out;
    }
    QVariant row(const QString& table, const char* key, int id, const QString& column) {
        // Table and column names cannot be bound as parameters, so they are put into the text; the
        // id is bound.
        return conn().selectValue(QString("select %1 from %2 where %3 = :ID").arg(column, table, key), {{"ID", id}});
    }
    QList<QByteArray> csv(const QString& name) {
        QFile f(dir.filePath("export/" + name));
        // A file that cannot be opened gives an empty list, so the caller's size check fails
        // before anything is indexed.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().split('\n');
    }
    // Call it before each list that opens a preview, since the list does not return until the
    // preview is closed.
    void closePreview() {
        testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    }
};

} // namespace

TEST_F(MuzzleLoaderDb, ClassesRankApartAndEqualResultsGoByAblageThenNames) {
    bewerb();
    // Class 2 has the lower sortierung and comes first. Classes 1 and 3 share a value and still
    // have to be ranked apart, each starting at 1.
    klasse(1, 2, "Steinschloss");
    klasse(2, 1, "Perkussion");
    klasse(3, 2, "Luntenschloss");
    const QList<int> anz{5, 4};
    teilnehmer(1, 1, "Huber", "Anna", 89.6, 5, anz);  // 90 as a whole number
    // 89.6 rounds to 90, so participants 1 and 2 are equal in total and ring counts, and the
    // Ablage of 8 beats the 5.
    teilnehmer(2, 1, "Zorn", "Max", 90, 8, anz);
    teilnehmer(3, 1, "Abel", "Berta", 80, 3);
    // Equal to participant 3 in everything but the forename. The name decides, and the two get
    // ranks 3 and 4 instead of sharing one.
    teilnehmer(4, 1, "Abel", "Anna", 80, 3);
    teilnehmer(5, 1, "Null", "Otto", 0, 0);
    teilnehmer(6, 2, "Perk", "Paul", 70, 0);
    teilnehmer(7, 3, "Lunte", "Lisa", 95, 1.5, {}, {}, 0, 99);  // club unknown
    gesamt();

    EXPECT_EQ(liste(VorderladerGesamtSQL(), "TEILNEHMER_ID"),
              (QList<QPair<int, int>>{{6, 1}, {2, 1}, {1, 2}, {4, 3}, {3, 4}, {7, 1}}));
    // The table has seven rows although the list above shows six; participant 5 is kept without a
    // rank.
    EXPECT_EQ(count("select count(*) from gesamt"), 7);
    EXPECT_TRUE(row("gesamt", "teilnehmer_id", 5, "RANG").isNull()) << "a total of 0 is not ranked";
    EXPECT_DOUBLE_EQ(row("gesamt", "teilnehmer_id", 1, "SUMME60").toDouble(), 90.0);
    // The class key is the largest 32-bit integer minus the class id: 2147483647 - 1 for class 1.
    EXPECT_EQ(row("gesamt", "teilnehmer_id", 1, "TURNIERKLASSEN_ID").toInt(), 2147483646);
    EXPECT_EQ(row("gesamt", "teilnehmer_id", 1, "VEREIN").toString(), "SV Tell");
    EXPECT_EQ(row("gesamt", "teilnehmer_id", 7, "VEREIN").toString(), "");
    // An unknown club is stored as an empty text and not as null.
    EXPECT_FALSE(row("gesamt", "teilnehmer_id", 7, "VEREIN").isNull());
    EXPECT_DOUBLE_EQ(row("gesamt", "teilnehmer_id", 7, "T1").toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(row("gesamt", "teilnehmer_id", 7, "SCHNITT").toDouble(), 1.5);
    EXPECT_EQ(row("gesamt", "teilnehmer_id", 2, "ANZ10").toInt(), 5);
    EXPECT_EQ(row("gesamt", "teilnehmer_id", 6, "SORTIERUNG").toInt(), 1);
    EXPECT_EQ(conn().selectValue("select cast(disziplin as varchar(200)) from gesamt where teilnehmer_id = 7").toString(),
              "Luntenschloss");
    EXPECT_EQ(row("gesamt", "teilnehmer_id", 7, "BEZEICHNUNG").toString(), "Vorderladerschießen");
    EXPECT_FALSE(conn().inTransaction());

    // More tens beat the Ablage.
    conn().execute("update durchgang set anz10 = 6 where teilnehmer_id = 1");
    // Calculating again replaces the former rows, so no cleaning up is needed in between.
    gesamt();
    // Skips the single entry of class 2. With six tens against five, participant 1 now leads
    // despite the lower Ablage.
    EXPECT_EQ(liste(VorderladerGesamtSQL(), "TEILNEHMER_ID").mid(1, 2), (QList<QPair<int, int>>{{1, 1}, {2, 2}}));
}

TEST_F(MuzzleLoaderDb, ATeamCountsItsFirstTwelveMembersByParticipantIdWithTheirRings) {
    bewerb(1);
    klasse(1, 1, "Perkussion", "Perkussion Mannschaft");
    klasse(2, 2, "Steinschloss");
    mannschaft(1, 1, "Adler");
    mannschaft(2, 2, "Falken");
    mannschaft(3, 2, "Ohne Ergebnis");
    // Rings 10 10 9.8 9 8 7 6 5 0 3: two tens, two nines, one each of 8 7 6 5 3;
    // the stored counts say otherwise and do not count.
    const QList<double> ringe{10, 10, 9.8, 9, 8, 7, 6, 5, 0, 3};
    // Counts that do not fit the rings, so taking them over from the stored result would show at
    // once.
    const QList<int> falsch{9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    double summe = 0;
    // Totals 61 to 72 and Ablage values 0.5 to 6.0. The padded names M01 to M12 follow the ids.
    for (int id = 1; id <= 12; ++id) {
        teilnehmer(id, 1, QString("M%1").arg(id, 2, 10, QChar('0')), "V", 60 + id, id * 0.5, falsch, ringe, 1);
        summe += 60 + id;
    }
    // The best result of the team, yet left out: the twelve places go by participant id and not by
    // total.
    teilnehmer(13, 1, "Dreizehn", "V", 100, 50, falsch, ringe, 1);
    teilnehmer(20, 2, "Einzel", "E", 80, 0, {}, {10, 10, 10, 10, 10, 10, 10, 10, 0, 0}, 2);
    // The sole member of team 3 has a total of 0, so that team gets a row but no rank.
    teilnehmer(21, 2, "Leer", "L", 0, 0, {}, {}, 3);
    teams();

    const QString t = "mannschaftsauswertung";
    EXPECT_EQ(row(t, "mannschaft_id", 1, "T1").toString(), "M01 V");
    EXPECT_EQ(row(t, "mannschaft_id", 1, "T12").toString(), "M12 V");
    EXPECT_DOUBLE_EQ(row(t, "mannschaft_id", 1, "GES12").toDouble(), 72.0);
    // 61 + 62 + ... + 72 = 798; member 13 would add another 100.
    EXPECT_DOUBLE_EQ(row(t, "mannschaft_id", 1, "GESAMT").toDouble(), summe);
    EXPECT_EQ(count("select count(*) from mannschaftsauswertung where t1 like 'Dreizehn%' or t2 like 'Dreizehn%' or "
                    "t12 like 'Dreizehn%'"),
              0);
    // For a team SCHNITT is the largest Ablage among the members counted, here 12 x 0.5 = 6.
    EXPECT_DOUBLE_EQ(row(t, "mannschaft_id", 1, "SCHNITT").toDouble(), 6.0) << "member 13's 50 is left out";
    // Twelve members with two tens each make 24. The 9.8 is cut to 9 and joins the other nine,
    // which gives 24 again; fours, twos and ones do not occur.
    const int want[10] = {24, 24, 12, 12, 12, 12, 0, 12, 0, 0};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(row(t, "mannschaft_id", 1, QString("ANZ%1").arg(10 - k)).toInt(), want[k]) << 10 - k;
    EXPECT_EQ(row(t, "mannschaft_id", 2, "ANZ10").toInt(), 8);
    EXPECT_EQ(row(t, "mannschaft_id", 1, "KLASSEN_NAME").toString(), "Perkussion Mannschaft");
    // Class 2 has no name of its own for teams, so its ordinary class name is used.
    EXPECT_EQ(row(t, "mannschaft_id", 2, "KLASSEN_NAME").toString(), "Steinschloss");
    EXPECT_TRUE(row(t, "mannschaft_id", 2, "SCHNITT").isNull()) << "no Ablage above 0";
    EXPECT_TRUE(row(t, "mannschaft_id", 2, "T2").isNull());
    EXPECT_EQ(row(t, "mannschaft_id", 2, "TURNIERKLASSEN_ID").toInt(), 2147483645);
    EXPECT_DOUBLE_EQ(row(t, "mannschaft_id", 2, "SCHUSS").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(row(t, "mannschaft_id", 2, "SUMSERIE6").toDouble(), 0.0);
    // A series without shots is stored as 0, whereas the place of a missing member, T2 above, is
    // null.
    EXPECT_FALSE(row(t, "mannschaft_id", 2, "SUMSERIE6").isNull());
    EXPECT_TRUE(row(t, "mannschaft_id", 3, "RANG").isNull());
    // Team 3 has no rank and is not listed. Both other teams have rank 1, as team mode 1 ranks
    // each class by itself.
    EXPECT_EQ(liste(VorderladerMannschaftSQL(1), "MANNSCHAFT_ID"), (QList<QPair<int, int>>{{1, 1}, {2, 1}}));
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(MuzzleLoaderDb, TeamModeOneRanksPerClassAnyOtherOneRunningList) {
    const struct {
        int einteilung;
        // In mode 1 class 1 comes first with teams 1, 4 and 3, and team 2 starts again at rank 1
        // in class 2. In mode 2 the totals 200, 150, 150 and 100 make one list.
        QList<QPair<int, int>> order;
        bool gruppe;
    } cases[] = {
        {1, {{1, 1}, {4, 2}, {3, 3}, {2, 1}}, true},
        {2, {{2, 1}, {1, 2}, {4, 3}, {3, 4}}, false},
    };
    for (const auto& c : cases) {
        // The second round uses the same ids again, so the rows of the first have to go. bewerb()
        // deletes its own row.
        for (const char* table : {"teilnehmer", "durchgang", "schuetzen", "turnierklassen", "mannschaft"})
            conn().execute(QString("delete from %1").arg(table));
        bewerb(c.einteilung);
        klasse(1, 1, "Perkussion");
        klasse(2, 2, "Steinschloss");
        // Team 2 is the one team in class 2.
        for (int m = 1; m <= 4; ++m) mannschaft(m, m == 2 ? 2 : 1, QString("Team %1").arg(m));
        // Three tens against two for team 4 decide between the equal totals of 150.
        teilnehmer(1, 1, "A", "A", 150, 0, {}, {10, 10, 10, 9}, 1);
        teilnehmer(2, 2, "B", "B", 200, 0, {}, {}, 2);
        teilnehmer(3, 1, "C", "C", 100, 0, {}, {}, 3);
        teilnehmer(4, 1, "D", "D", 150, 0, {}, {10, 10, 9, 9}, 4);  // equal total, one ten less than team 1
        teams();
        EXPECT_EQ(liste(VorderladerMannschaftSQL(c.einteilung), "MANNSCHAFT_ID"), c.order) << c.einteilung;

        TfrmReportVorderladerMannschaft form;
        // The second argument asks for grouping by class, which belongs to team mode 1. Without it
        // neither the group object nor a group header band may exist.
        form.Setup(dm().TBewerb, c.einteilung == 1);
        form.Open(1, c.einteilung);
        form.RLReport.prepare();
        EXPECT_EQ(form.RLGroupKLASSE != nullptr, c.gruppe);
        EXPECT_EQ(form.RLReport.bands(report::BandType::GroupHeader).isEmpty(), !c.gruppe);
    }
}

TEST_F(MuzzleLoaderDb, ClassListsHoldTheirClassOnlyAndEveryCopyShowsTheClassKey) {
    bewerb(1);
    klasse(1, 1, "Perkussion");
    klasse(2, 2, "Steinschloss");
    mannschaft(1, 1, "Adler");
    mannschaft(2, 2, "Falken");
    teilnehmer(1, 1, "Huber", "Anna", 90, 4, {3}, {10, 10, 10}, 1);
    teilnehmer(2, 2, "Zorn", "Max", 85, 2, {}, {9, 9}, 2);
    // Has no result: not listed in any file, but still a row in the work table.
    teilnehmer(3, 2, "Abel", "Otto", 0, 0, {}, {}, 2);

    const struct {
        bool team;
        int modus;
        const char* file;
        // Listed participants or teams, without the title line.
        int rows;  // listed
    } cases[] = {
        {false, 2, "VORDERLADER_TEIL.CSV", 1},
        {false, 1, "VORDERLADER_GESAMT.CSV", 2},
        {true, 2, "VORDERLADER_MANNSCHAFT_TEIL.CSV", 1},
        {true, 1, "VORDERLADER_MANNSCHAFT_GESAMT.CSV", 2},
    };
    // Class 2 is passed in every case; mode 1 ignores it and lists both classes.
    for (const auto& c : cases) {
        closePreview();
        if (c.team)
            VorderladerMannschaftsauswertung(c.modus, 2);
        else
            VorderladerGesamtauswertung(c.modus, 2);
        const QList<QByteArray> lines = csv(c.file);
        // The file ends with a line break, so splitting leaves one empty piece after the last row.
        ASSERT_EQ(lines.size(), c.rows + 2) << c.file;  // title, rows, end
        // trimmed() removes the carriage return, which would otherwise stick to the last title.
        const QList<QByteArray> titles = lines[0].trimmed().split(';');
        // The position is looked up by title, since the participant and team files have different
        // columns.
        const int key = int(titles.indexOf("TURNIERKLASSEN_ID"));
        ASSERT_GE(key, 0) << c.file;
        QList<QByteArray> keys;
        // Row 0 holds the titles, so reading starts at 1.
        for (int i = 1; i <= c.rows; ++i) keys << lines[i].split(';').value(key);
        // 2147483647 minus the class id again: class 2 gives ...645. In mode 1 class 1 comes first
        // with ...646.
        const QList<QByteArray> want =
            c.modus == 2 ? QList<QByteArray>{"2147483645"} : QList<QByteArray>{"2147483646", "2147483645"};
        EXPECT_EQ(keys, want) << c.file;
        if (c.team) {
            EXPECT_TRUE(titles.contains("S6L") && titles.contains("R60") && titles.contains("ANZ_IZ12")) << c.file;
        } else {
            EXPECT_EQ(lines[0], "\xEF\xBB\xBF"
                                "BEWERB_ID;TEILNEHMER_ID;RANG;ZUNAME;VORNAME;VEREIN;TURNIERKLASSEN_ID;SORTIERUNG;"
                                "DISZIPLIN;DATUM_VON;DATUM_BIS;BEZEICHNUNG;SUMME60;ANZ10;ANZ9;ANZ8;ANZ7;ANZ6;ANZ5;ANZ4;"
                                "ANZ3;ANZ2;ANZ1;T1;SCHNITT;NAME\r");
        }
    }
    // The class list's work table holds that class only.
    closePreview();
    // Run once more because the last participant list in the loop was the one for both classes.
    VorderladerGesamtauswertung(2, 2);
    // Participants 2 and 3, the latter without a rank.
    EXPECT_EQ(count("select count(*) from gesamt"), 2);
    EXPECT_EQ(count("select count(*) from gesamt where turnierklassen_id <> 2147483645"), 0);
    // Two participant lists from the loop and the one just above; the team lists were run twice.
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Gesamtauswertung'"), 3);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Mannschaftsauswertung'"), 2);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Gesamtauswertung' and "
                    "bewerb_bezeichnung = 'Vorderladerschießen' and unterbewerb_bezeichnung = ''"),
              3);
}

TEST_F(MuzzleLoaderDb, NumberCellsPrintOnlyWhenNotZero) {
    bewerb(1);
    klasse(1, 1, "Perkussion");
    mannschaft(1, 1, "Adler");
    teilnehmer(1, 1, "Huber", "Anna", 90, 0, {3, 0, 2}, {10, 10, 10}, 1);
    // Ranked behind participant 1 with 85 against 90, and therefore the line whose texts remain
    // after prepare().
    teilnehmer(2, 1, "Zorn", "Max", 85, 2.5, {2}, {}, 1);
    gesamt();
    TfrmReportVorderladerGesamt form;
    form.Setup(dm().TBewerb);
    form.Open(1);
    form.RLReport.prepare();
    // The last line printed is participant 2.
    report::Band* zeile = form.RLReport.band("Zeile");
    auto text = [&](const char* name) { return zeile->elementAs<report::FieldText>(name)->printedText(); };
    EXPECT_EQ(text("ANZ10"), "2");
    // Second count left at 0, which prints as an empty cell and not as "0".
    EXPECT_EQ(text("ANZ9"), "");
    EXPECT_EQ(text("SCHNITT"), "2,5");
    EXPECT_EQ(text("SUMME60"), "85");
    EXPECT_EQ(text("NAME"), "Zorn Max");

    // The team list needs its own calculation; gesamt() above has not filled
    // mannschaftsauswertung.
    teams();
    TfrmReportVorderladerMannschaft team;
    team.Setup(dm().TBewerb, true);
    team.Open(1, 1);
    team.RLReport.prepare();
    report::Band* t = team.RLReport.band("Zeile");
    EXPECT_EQ(t->elementAs<report::FieldText>("GES1")->printedText(), "90");
    // The team has two members, so the third place stays empty, and the total is 90 + 85 = 175.
    EXPECT_EQ(t->elementAs<report::FieldText>("GES3")->printedText(), "");
    EXPECT_EQ(t->elementAs<report::FieldText>("GESAMT")->printedText(), "175");
}
