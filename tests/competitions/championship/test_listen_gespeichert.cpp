// What the ranked lists store and copy, row by row and byte by byte: the
// overall list (grouped, one class, ungrouped, both final rules), the
// best-Teiler list and the muzzle-loader individual and team lists, each run
// again after results changed, participants left and came, against the files
// in expected/ (written by the code that ranked this way before).
#include "CoreFixture.h"
#include "ExpectedRows.h"

#include "competitions/championship/BesterTeiler.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/Rangliste.h"
#include "competitions/championship/muzzleloader/VorderladerListen.h"
#include "core/datamodule/config.h"
#include "core/printing/printhelper.h"

#include <QFile>

using namespace championship;

namespace {

class GespeicherteListen : public ListDb {
protected:
    void SetUp() override {
        ListDb::SetUp();
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
        conn().execute("insert into vereine (verein_id, bezeichnung) values (2, 'SG Adler')");
    }
    void bewerb(int art, const QString& wertungsart, int anzahlBeste = 0, bool finale2013 = false,
                int einteilung = 0) {
        conn().execute("delete from bewerb where bewerb_id = 1");
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, wertungsart, anzahl_beste_serien, zuschlag_einzelwertung, finale2013, "
            "faktor_pistole, datum_von, datum_bis) values (1, 'Kreismeisterschaft', :ART, 'T', :E, 'N', "
            "'S', :W, :AB, 'T', :F13, 10, :VON, :BIS)",
            {{"ART", art},
             {"E", einteilung},
             {"W", wertungsart},
             {"AB", anzahlBeste},
             {"F13", finale2013 ? "T" : "F"},
             {"VON", QDateTime(QDate(2026, 3, 1), QTime())},
             {"BIS", QDateTime(QDate(2026, 3, 2), QTime())}});
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    void klasse(int id, int sortierung, const QString& finale, const QVariant& anzahl, int schuss,
                const QString& zehntel, const QString& zuschlagArt, int scheibe = 3,
                const QString& teiler = "T", const QString& disziplin = "LG",
                const QString& mannschaft = {}) {
        conn().execute(
            "insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, anzahl_im_finale, "
            "klassen_id, disziplin, schuss_pro_scheibe, zehntel, sortierung, zuschlag_art, "
            "scheiben_type_id, teilerwertung, disziplin_mannschaft) values (1, :ID, :S, :F, :A, 7, :D, 1, "
            ":Z, :SORT, :ZA, :ST, :TW, :DM)",
            {{"ID", id},
             {"S", schuss},
             {"F", finale},
             {"A", anzahl},
             {"Z", zehntel},
             {"SORT", sortierung},
             {"ZA", zuschlagArt},
             {"ST", scheibe},
             {"TW", teiler},
             {"D", disziplin},
             {"DM", mannschaft}});
    }
    void person(int id, int klasse, const QString& zuname, const QString& vorname, int zuschlag = 0,
                int mannschaft = 0, int verein = 1) {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:ID, :Z, :V, :G, :VE, 'A')",
                       {{"ID", id},
                        {"Z", zuname},
                        {"V", vorname},
                        {"G", QDateTime(QDate(1980, 1, 1), QTime())},
                        {"VE", verein}});
        conn().execute(
            "insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
            "turnierklassen_id, verein_id, zuschlag, mannschaft_id) values (1, :ID, :ID, :ID, :K, :VE, "
            ":Z, :M)",
            {{"ID", id}, {"K", klasse}, {"VE", verein}, {"Z", zuschlag}, {"M", mannschaft}});
    }
    // A championship result: the series, their total (or the given one), the
    // inner tens and the ten, nine and eight counts, both Teilers.
    void ergebnis(int id, QList<double> serien, const QVariant& iz, QList<int> anz = {},
                  const QVariant& summe60 = {}, const QVariant& t1 = 9999.9, const QVariant& t2 = 9999.9) {
        while (serien.size() < 6)
            serien.append(0);
        while (anz.size() < 3)
            anz.append(0);
        double s = 0;
        for (double v : serien)
            s += v;
        conn().execute(
            "insert into durchgang (bewerb_id, teilnehmer_id, summe60, summe1, summe2, summe3, summe4, "
            "summe5, summe6, anz_iz, anz10, anz9, anz8, schlecker, schlecker2) values (1, :ID, :S60, :S1, "
            ":S2, :S3, :S4, :S5, :S6, :IZ, :A10, :A9, :A8, :T1, :T2)",
            {{"ID", id},
             {"S60", summe60.isValid() ? summe60 : QVariant(s)},
             {"S1", serien[0]},
             {"S2", serien[1]},
             {"S3", serien[2]},
             {"S4", serien[3]},
             {"S5", serien[4]},
             {"S6", serien[5]},
             {"IZ", iz},
             {"A10", anz[0]},
             {"A9", anz[1]},
             {"A8", anz[2]},
             {"T1", t1},
             {"T2", t2}});
    }
    // A muzzle-loader result: rings R1..R10, the stored total and counts, the Ablage.
    void vorderlader(int id, double summe60, const QVariant& ablage, QList<int> anz, QList<double> ringe) {
        while (anz.size() < 10)
            anz.append(0);
        while (ringe.size() < 10)
            ringe.append(0);
        QString cols = "bewerb_id, teilnehmer_id, summe60, t1", vals = ":B, :T, :S, :ABL";
        QVariantMap p{{"B", 1}, {"T", id}, {"S", summe60}, {"ABL", ablage}};
        for (int i = 0; i < 10; ++i) {
            cols += QString(", anz%1, r%2").arg(10 - i).arg(i + 1);
            vals += QString(", :A%1, :R%2").arg(10 - i).arg(i + 1);
            p.insert(QString("A%1").arg(10 - i), anz[i]);
            p.insert(QString("R%1").arg(i + 1), ringe[i]);
        }
        conn().execute("insert into durchgang (" + cols + ") values (" + vals + ")", p);
    }
    void mannschaft(int id, int klasse, const QString& name) {
        conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                       "values (1, :ID, :N, :K)",
                       {{"ID", id}, {"N", name}, {"K", klasse}});
    }

    // A section of the dump: a title line and the rows of the query.
    void rows(const QString& title, const QString& sql) {
        text += "== " + title + "\n" + testsupport::dumpRows(conn(), sql);
    }
    // The CSV copy's bytes, the line ends shown.
    void csv(const QString& name) {
        QFile f(dir.filePath("export/" + name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        QString bytes = QString::fromUtf8(f.readAll());
        bytes.replace("\r", "\\r");
        text += "== " + name + "\n" + bytes + "\n";
        f.close();
        f.remove();
    }
    void gesamtTabellen() {
        rows("gesamt", "select * from gesamt order by bewerb_id, teilnehmer_id");
        rows("finale", "select * from finale order by bewerb_id, teilnehmer_id");
        rows("finale2013", "select * from finale2013 order by bewerb_id, teilnehmer_id");
        rows("teilnehmer.finale", "select teilnehmer_id, finale from teilnehmer order by teilnehmer_id");
    }

    // The overall list as the list routine runs it, without the printout.
    void gesamtliste(int modus, int klasse, bool gruppiert, const QString& datei) {
        GesamtAuftrag a;
        a.bewerbId = 1;
        a.modus = modus;
        a.turnierklassenId = klasse;
        a.gruppiert = gruppiert;
        GesamtBerechnen(a);
        TfrmReportMeisterGesamt form(!gruppiert);
        form.Setup(dm().TBewerb);
        form.Open(gruppiert ? BuildGesamtSQL(dm().TBewerb.FieldByName("WERTUNGSART").AsString() == "A")
                            : GesamtOhneKlassenSQL());
        form.ExportCsv(datei);
        text += QString("-- %1 rows listed\n").arg(form.QGesamt->RecordCount());
        gesamtTabellen();
        csv(datei);
        EXPECT_FALSE(conn().inTransaction());
    }
    void teilerliste() {
        SchleckerwertungBerechnen();
        TfrmReportBesterTeiler form;
        form.Setup(dm().TBewerb);
        form.Open();
        if (DatenExportPfadExists()) ExportToCSV({form.QEhrenaus.get(), {}}, "TEILERWERTUNG.CSV");
        rows("ehrenaus", "select * from ehrenaus order by bewerb_id, teilnehmer_id");
        csv("TEILERWERTUNG.CSV");
        EXPECT_FALSE(conn().inTransaction());
    }
    void vorderladerEinzel(int modus, int klasse, const QString& datei) {
        TfrmReportVorderladerGesamt form;
        form.Setup(dm().TBewerb);
        VorderladerAuftrag a;
        a.bewerbId = 1;
        a.modus = modus;
        a.turnierklassenId = klasse;
        VorderladerGesamtBerechnen(a, [&] { form.Open(1); });
        ExportListCsv(*form.QGesamt, datei);
        rows("gesamt", "select * from gesamt order by bewerb_id, teilnehmer_id");
        csv(datei);
        EXPECT_FALSE(conn().inTransaction());
    }
    void vorderladerTeams(int modus, int klasse, const QString& datei) {
        const int einteilung = dm().TBewerb.FieldByName("MANN_EINTEILUNG").AsInteger();
        TfrmReportVorderladerMannschaft form;
        form.Setup(dm().TBewerb, einteilung == 1);
        VorderladerAuftrag a;
        a.bewerbId = 1;
        a.modus = modus;
        a.turnierklassenId = klasse;
        VorderladerMannschaftBerechnen(a, [&] { form.Open(1, einteilung); });
        ExportListCsv(*form.QManAus, datei);
        rows("mannschaftsauswertung",
             "select * from mannschaftsauswertung order by bewerb_id, mannschaft_id");
        csv(datei);
        EXPECT_FALSE(conn().inTransaction());
    }

    QString text;
};

} // namespace

TEST_F(GespeicherteListen, TheOverallListStoresAndCopiesTheExpectedRows) {
    bewerb(1, "A");
    // Class 1 (second by sort position): final of 3, handicap added; class 2
    // first, tenths, final of 2; class 3 as class 1 sorts, no final.
    klasse(1, 2, "T", 3, 60, "F", "F");
    klasse(2, 1, "T", 2, 40, "T", "N");
    klasse(3, 2, "F", {}, 60, "F", "F");
    // Equal totals broken by inner tens, by the series (last first under
    // "A", first first else), by the ring counts and by the names; a full
    // tie by participant; trailing blanks do not count.
    person(1, 1, "Adler", "Anna");
    ergebnis(1, {95, 95, 95, 95, 95, 97}, 20);
    person(2, 1, "Bauer", "Bernd");
    ergebnis(2, {97, 95, 95, 95, 95, 95}, 20);
    person(3, 1, "Christ", "Carla");
    ergebnis(3, {96, 96, 96, 96, 96, 92}, 21);
    person(4, 1, "Adler ", "Anna");
    ergebnis(4, {95, 95, 95, 95, 95, 97}, 20);
    person(5, 1, "Dorn", "Dora", 12); // 560 + handicap
    ergebnis(5, {90, 90, 95, 95, 95, 95}, 10, {30, 20, 10});
    person(6, 1, "Egger", "Emil");
    ergebnis(6, {90, 90, 95, 95, 95, 95}, 10, {31, 19, 10});
    person(7, 1, "Fink", "Franz"); // no result yet: a row, no rank
    ergebnis(7, {}, 0);
    conn().execute("update teilnehmer set finale = 'T' where teilnehmer_id = 7");
    person(8, 2, "Gruber", "Gerda");
    ergebnis(8, {101.5, 102.3, 100.1, 99.9}, 30, {}, 403.8);
    person(9, 2, "Huber", "Hans");
    ergebnis(9, {101.5, 102.3, 100.1, 99.9}, {}, {}, 403.8);
    person(10, 2, "Igl", "Ida");
    ergebnis(10, {100, 100, 100, 100.1}, 5, {}, 400.1);
    person(11, 3, "Jung", "Jan", 0, 0, 2);
    ergebnis(11, {90, 90, 90, 90, 90, 90}, {});
    person(12, 3, "Kern", "Kurt", 0, 0, 2);
    ergebnis(12, {91, 90, 90, 90, 90, 89}, 4);
    // Another competition's rows of the work table stay; a final row of a
    // participant no longer listed goes, stored final shots stay.
    conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, summe60, rang) values (2, 1, 500, 1)");
    // Rows of an earlier list: one with a column this list does not write,
    // one twice, one of a participant without a result any more.
    conn().execute(
        "insert into gesamt (bewerb_id, teilnehmer_id, summe60, rang, t1) values (1, 1, 572, 2, 5)");
    for (int i = 0; i < 2; ++i)
        conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, summe60, rang) values (1, 3, 572, 1)");
    conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, summe60, rang) values (1, 99, 1, 1)");
    conn().execute("insert into finale (bewerb_id, teilnehmer_id, turnierklassen_id, rang, r1, finale) "
                   "values (1, 7, 1, 1, 10.5, 'J')");
    conn().execute("insert into finale (bewerb_id, teilnehmer_id, turnierklassen_id, rang, r1, finale) "
                   "values (1, 3, 1, 9, 10.1, 'J')");

    text += "# grouped, every class\n";
    gesamtliste(1, -1, true, "MEISTER_GESAMT.CSV");
    text += "# grouped again, unchanged\n";
    gesamtliste(1, -1, true, "MEISTER_GESAMT.CSV");

    // Rows no list of this kind leaves, among rows that stay: a value in a
    // column this list does not write, a row twice, a stray participant.
    conn().execute("update gesamt set t1 = 5 where bewerb_id = 1 and teilnehmer_id = 1");
    conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, summe60, rang) values (1, 3, 572, 1)");
    conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, summe60, rang) values (1, 98, 1, 1)");
    // A result rises, one goes, one comes, a name changes.
    conn().execute("update durchgang set summe6 = 99, summe60 = summe60 + 7 where teilnehmer_id = 6");
    conn().execute("delete from durchgang where teilnehmer_id = 2");
    conn().execute("update schuetzen set vorname = 'Karl' where schuetzen_id = 12");
    person(13, 1, "Lang", "Lea");
    ergebnis(13, {99, 99, 99, 99, 99, 99}, 40);
    text += "# grouped after changes\n";
    gesamtliste(1, -1, true, "MEISTER_GESAMT.CSV");

    conn().execute("update durchgang set summe60 = 410 where teilnehmer_id = 10");
    text += "# class 2 only\n";
    gesamtliste(2, 2, true, "MEISTER_KLASSE.CSV");
    text += "# ungrouped\n";
    gesamtliste(1, -1, false, "MEISTER_GESAMT.CSV");
    text += "# ungrouped, class 1 only\n";
    gesamtliste(2, 1, false, "MEISTER_KLASSE.CSV");

    // Best series ("B", two counted) under the rules of 2013.
    bewerb(1, "B", 2, true);
    text += "# best series, final 2013\n";
    gesamtliste(1, -1, true, "MEISTER_GESAMT.CSV");
    conn().execute("update durchgang set summe60 = 0 where teilnehmer_id = 1");
    text += "# best series, final 2013, after changes\n";
    gesamtliste(1, -1, true, "MEISTER_GESAMT.CSV");
    // No evaluation mode: ties by the first series first.
    bewerb(1, "");
    text += "# no evaluation mode\n";
    gesamtliste(1, -1, true, "MEISTER_GESAMT.CSV");

    testsupport::expectFileText("meister-gesamt.txt", text);
}

TEST_F(GespeicherteListen, TheBestTeilerListStoresAndCopiesTheExpectedRows) {
    bewerb(1, "A");
    // Class 1 rifle, 2 pistol (Teilers divided by 10), 3 without the list.
    klasse(1, 1, "F", {}, 40, "F", "N", 3, "T");
    klasse(2, 2, "F", {}, 40, "F", "N", 2, "T");
    klasse(3, 3, "F", {}, 40, "F", "N", 3, "F");
    const struct {
        int id, klasse;
        QVariant t1, t2;
    } kandidaten[] = {
        {1, 1, 25.0, 30.0},     {2, 1, 25.0, 9999.9}, // no second Teiler: behind an equal first with one
        {3, 2, 123.0, 300.0},   {4, 3, 5.0, 6.0},     // pistol; a class without the list
        {5, 1, 9999.9, 9999.9}, {6, 1, {}, {}},       // no Teiler
        {7, 1, 40.0, 50.0},     {8, 1, 40.0, 50.0},   // a full tie: by participant
        {9, 1, 40.0, 49.0},     {10, 2, 250.0, {}},   // equal first, better second; pistol without a second
        {11, 1, 30.0, 20.0},    {12, 1, 29.9, 60.0},
    };
    for (const auto& k : kandidaten) {
        person(k.id, k.klasse, QString("Name%1").arg(k.id), "V", 0, 0, k.id % 2 ? 1 : 2);
        ergebnis(k.id, {}, 0, {}, 300, k.t1, k.t2);
    }
    // Another competition's rows of the work table stay as they are.
    conn().execute(
        "insert into ehrenaus (bewerb_id, teilnehmer_id, name, t1, rang) values (2, 1, 'Alt', 1, 1)");
    conn().execute(
        "insert into ehrenaus (bewerb_id, teilnehmer_id, name, t1, t3, rang) values (1, 1, 'Alt', 1, 5, 1)");
    text += "# first\n";
    teilerliste();
    text += "# unchanged\n";
    teilerliste();
    conn().execute("update ehrenaus set punkte = 3 where teilnehmer_id = 3");
    conn().execute(
        "insert into ehrenaus (bewerb_id, teilnehmer_id, name, t1, rang) values (2, 5, 'Alt', 1, 1)");
    conn().execute("update durchgang set schlecker = 24.0 where teilnehmer_id = 7");
    conn().execute("update durchgang set schlecker = 9999.9 where teilnehmer_id = 1");
    conn().execute("update schuetzen set zuname = 'Neu' where schuetzen_id = 11");
    person(13, 1, "Name13", "V");
    ergebnis(13, {}, 0, {}, 300, 24.0, 50.0);
    text += "# after changes\n";
    teilerliste();

    testsupport::expectFileText("bester-teiler.txt", text);
}

TEST_F(GespeicherteListen, TheMuzzleLoaderListsStoreAndCopyTheExpectedRows) {
    bewerb(12, "A", 0, false, 1);
    klasse(1, 2, "F", {}, 10, "F", "N", 3, "F", "Steinschloss", "Team Stein");
    klasse(2, 1, "F", {}, 10, "F", "N", 3, "F", "Perkussion");
    klasse(3, 2, "F", {}, 10, "F", "N", 3, "F", "Luntenschloss", "Team Lunte");
    mannschaft(1, 1, "Adler");
    mannschaft(2, 2, "Falken");
    mannschaft(3, 2, "Ohne Ergebnis");
    mannschaft(4, 3, "Zwölfer");
    mannschaft(5, 1, "Gleich");
    const QList<int> anz{5, 4};
    // Equal totals by the ring counts, the Ablage, the names; 89.6 lists as 90.
    person(1, 1, "Huber", "Anna", 0, 1);
    vorderlader(1, 89.6, 5, anz, {10, 10, 10, 10, 10, 9, 9, 9, 9, 0});
    person(2, 1, "Zorn", "Max", 0, 1);
    vorderlader(2, 90, 8, anz, {10, 10, 10, 10, 10, 9, 9, 9, 9, 4});
    person(3, 1, "Abel", "Berta", 0, 5);
    vorderlader(3, 80, 3, {}, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8});
    person(4, 1, "Abel", "Anna", 0, 5);
    vorderlader(4, 80, 3, {}, {8, 8, 8, 8, 8, 8, 8, 8, 8, 8});
    person(5, 1, "Null", "Otto");
    vorderlader(5, 0, 0, {}, {});
    person(6, 2, "Perk", "Paul", 0, 2);
    vorderlader(6, 70, {}, {}, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    person(7, 3, "Lunte", "Lisa", 0, 0, 2);
    vorderlader(7, 95, 1.5, {5, 5}, {10, 10, 10, 10, 10, 9, 9, 9, 9, 9});
    person(8, 2, "Leer", "Leo", 0, 3);
    vorderlader(8, 0, 0, {}, {});
    // Thirteen members: the thirteenth is left out.
    for (int id = 20; id <= 32; ++id) {
        person(id, 3, QString("M%1").arg(id), "V", 0, 4);
        vorderlader(id, 60 + id, id * 0.5, {}, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
    }
    conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, summe60, rang) values (2, 1, 500, 1)");

    text += "# individual, every class\n";
    vorderladerEinzel(1, -1, "VORDERLADER_GESAMT.CSV");
    text += "# teams per class\n";
    vorderladerTeams(1, -1, "VORDERLADER_MANNSCHAFT_GESAMT.CSV");
    text += "# individual again, unchanged\n";
    vorderladerEinzel(1, -1, "VORDERLADER_GESAMT.CSV");
    text += "# teams again, unchanged\n";
    vorderladerTeams(1, -1, "VORDERLADER_MANNSCHAFT_GESAMT.CSV");

    conn().execute("update durchgang set summe60 = 96, r10 = 10 where teilnehmer_id = 7");
    conn().execute("delete from durchgang where teilnehmer_id = 2");
    conn().execute("update schuetzen set vorname = 'Berti' where schuetzen_id = 3");
    person(9, 2, "Neu", "Nina", 0, 3);
    vorderlader(9, 75, 2, {}, {8, 8, 8, 8, 8, 8, 8, 8, 8, 3});
    text += "# individual after changes\n";
    vorderladerEinzel(1, -1, "VORDERLADER_GESAMT.CSV");
    text += "# teams after changes\n";
    vorderladerTeams(1, -1, "VORDERLADER_MANNSCHAFT_GESAMT.CSV");
    text += "# individual, class 2\n";
    vorderladerEinzel(2, 2, "VORDERLADER_TEIL.CSV");
    text += "# teams, class 2\n";
    vorderladerTeams(2, 2, "VORDERLADER_MANNSCHAFT_TEIL.CSV");

    bewerb(12, "A", 0, false, 0);
    text += "# teams in one running list\n";
    vorderladerTeams(1, -1, "VORDERLADER_MANNSCHAFT_GESAMT.CSV");

    testsupport::expectFileText("vorderlader.txt", text);
}
