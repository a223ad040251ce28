/*
 * Checks how the data module finds, creates and reads rows: locates that move a dataset, functions
 * that return an id and create the row if needed, the age class rules, single values, and a result
 * row held by another station. The helpers of LookupDb insert with plain SQL, past the open
 * datasets, so a test refreshes a dataset before it expects to locate such rows. Many checks come
 * in pairs: the value returned, and the row the dataset stands on afterwards, because several
 * functions answer a miss with the current row.
 */
#include "CoreFixture.h"
#include "OtherStation.h"

#include "data/Error.h"
#include "data/Query.h"
#include "platform/Messages.h"

namespace {

class LookupDb : public OpenCoreDb {
protected:

    // Only id, kind and name vary. The kind matters most, since GetAltersKlasse treats kind 10 as
    // a festival.
    void bewerb(int id, int art, const QString& name = "Bewerb") {
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung) values (:ID, :N, :ART, 'T', 0, 'N', 'N')",
            {{"ID", id}, {"N", name}, {"ART", art}});
    }
    // Several functions take the competition from the row TBewerb stands on instead of from an
    // argument, so this has to run before them. The refresh makes rows inserted by bewerb()
    // visible to the locate.
    void makeCurrent(int bewerbId) {
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
    }
    void schuetze(int id, const QString& zuname, const QString& vorname,
                  const QDate& geb = QDate(1970, 1, 1)) {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:ID, :Z, :V, :G, 1, 'A')",
                       {{"ID", id}, {"Z", zuname}, {"V", vorname}, {"G", QDateTime(geb, QTime(0, 0))}});
    }
    // The sex is a variant so that null can be stored, which marks a class open to either sex. A
    // uit of T marks an official class, F one that counts only where a competition uses it.
    void klasse(int id, const QString& name, int von, int bis, const QVariant& geschlecht,
                const QString& uit) {
        conn().execute("insert into klassen (klassen_id, bezeichnung, alter_von, alter_bis, geschlecht, uit) "
                       "values (:ID, :N, :V, :B, :G, :U)",
                       {{"ID", id}, {"N", name}, {"V", von}, {"B", bis}, {"G", geschlecht}, {"U", uit}});
    }
    // Discipline LG and 40 shots are fixed here and come back in the composed name "Jugend A LG
    // 40".
    void turnierklasse(int bewerbId, int id, int klassenId) {
        conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, "
                       "klassen_id, disziplin, "
                       "schuss_pro_scheibe) values (:B, :ID, 40, 'F', :K, 'LG', 1)",
                       {{"B", bewerbId}, {"ID", id}, {"K", klassenId}});
    }
    void teilnehmer(int bewerbId, int id, int schuetzenId, int nr, int zuschlag = 0) {
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, zuschlag) values (:B, :ID, :S, :NR, 1, 1, :Z)",
                       {{"B", bewerbId}, {"ID", id}, {"S", schuetzenId}, {"NR", nr}, {"Z", zuschlag}});
    }
};

} // namespace

TEST_F(LookupDb, NameLocatesThatReturnAnIdKeepTheRowWhenNothingIsFound) {
    ASSERT_TRUE(dm().TKlassen.Locate("BEZEICHNUNG", "Damen"));
    // The miss returns 8 because the dataset still stands on Damen. A caller cannot tell this from
    // a hit by the number alone.
    EXPECT_EQ(dm().LocateKlassen("unbekannt"), 8);
    EXPECT_EQ(dm().TKlassen.FieldByName("BEZEICHNUNG").AsString(), "Damen");
    EXPECT_EQ(dm().LocateKlassen("Männer"), 7);
    EXPECT_EQ(dm().TKlassen.FieldByName("BEZEICHNUNG").AsString(), "Männer");
    // This variant answers whether it found the row, so a miss can be seen.
    EXPECT_FALSE(dm().LocateKlasse("männer")); // exact, with letter case

    EXPECT_EQ(dm().LocateScheibenTyp("Vorderlader"), 6);
    // Again the id of the row found before, not 0.
    EXPECT_EQ(dm().LocateScheibenTyp("gibt es nicht"), 6);
    EXPECT_TRUE(dm().LocateScheibenTyp(3));
    EXPECT_EQ(dm().TScheibentyp.FieldByName("KURZBEZ").AsString(), "LG");

    // Any text other than exactly "Frau" is answered with the row "Herr", id 1, and no new form of
    // address is created, so the table keeps two rows.
    EXPECT_EQ(dm().GetAnrede_IDFromName("Divers"), 1);
    EXPECT_EQ(dm().GetAnrede_IDFromName("Frau"), 2);
    EXPECT_EQ(dm().GetAnrede_IDFromName(""), 1);
    EXPECT_EQ(dm().GetAnrede_IDFromName("frau"), 1); // only the exact text is a woman
    EXPECT_EQ(count("select count(*) from anrede"), 2);

    // Without "Herr" the row the dataset stood on answers.
    conn().execute("delete from anrede where text = :T", {{"T", "Herr"}});
    dm().TAnrede.Refresh();
    // Puts the dataset on the only row left, which then answers for "Divers" with 2.
    ASSERT_TRUE(dm().LocateAnrede("Frau"));
    EXPECT_EQ(dm().GetAnrede_IDFromName("Divers"), 2);
    EXPECT_EQ(count("select count(*) from anrede"), 1);
}

TEST_F(LookupDb, KeyLocatesSeeOnlyTheRowsTheDatasetShows) {
    bewerb(1, 1);
    bewerb(2, 1);
    schuetze(1, "Huber", "Anna");
    teilnehmer(1, 1, 1, 11);
    teilnehmer(1, 2, 1, 12);
    teilnehmer(2, 1, 1, 21);
    data::Dataset& t = dm().TTeilnehmer;
    // From here on the dataset shows competition 1 only. Participant 1 of competition 2 exists in
    // the table, but a locate cannot reach it.
    t.setFilter("BEWERB_ID = :B", {{"B", 1}});
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 2));
    EXPECT_EQ(t.FieldByName("SCHUETZEN_NR").AsInteger(), 12);
    EXPECT_FALSE(dm().LocateTeilnehmer(2, 1)); // another competition's row is filtered away
    // The miss has not moved the dataset.
    EXPECT_EQ(t.FieldByName("SCHUETZEN_NR").AsInteger(), 12);
    ASSERT_TRUE(dm().LocateTeilnehmerSchuetzen_Nr(1, 11));
    EXPECT_EQ(t.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
    EXPECT_FALSE(dm().LocateTeilnehmerSchuetzen_Nr(1, 21));

    // A locate on a dataset the competition has not opened is an error, not a miss.
    EXPECT_THROW(dm().LocateDurchgang(1, 1), data::DbError);
}

TEST_F(LookupDb, FindOrCreateMakesEachRowOnce) {
    const int klassenBefore = count("select count(*) from klassen");
    // An empty name stands for "ohne Klasse". The first call creates the row, and the next two,
    // with either spelling, return the same id, so the table grows by one.
    const int ohne = dm().GetKlassen_IDFromName("");
    EXPECT_EQ(ohne, 13);
    EXPECT_EQ(dm().GetKlassen_IDFromName(""), ohne);
    EXPECT_EQ(dm().GetKlassen_IDFromName("ohne Klasse"), ohne);
    EXPECT_EQ(count("select count(*) from klassen"), klassenBefore + 1);
    EXPECT_EQ(conn().selectValue("select uit from klassen where klassen_id = :K", {{"K", ohne}}).toString(),
              "F");
    EXPECT_EQ(
        conn().selectValue("select bezeichnung from klassen where klassen_id = :K", {{"K", ohne}}).toString(),
        "ohne Klasse");
    // The dataset stands on the class just created, ready for the caller to read.
    EXPECT_EQ(dm().TKlassen.FieldByName("KLASSEN_ID").AsInteger(), ohne);
    EXPECT_EQ(dm().GetKlassen_IDFromName("Schüler"), 1);

    const int neu = dm().GetKlassenID("Master", 60, 99, "M", true);
    EXPECT_EQ(neu, 14);
    // The name alone decides. For a class that exists, the other arguments are ignored, so the
    // values read below are still 60, 99, M and T.
    EXPECT_EQ(dm().GetKlassenID("Master", 1, 2, "W", false), neu);
    data::Query q(conn(), "select alter_von, alter_bis, geschlecht, uit from klassen where klassen_id = :K");
    q.bind("K", neu).exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 60);
    EXPECT_EQ(q.value(1).toInt(), 99);
    EXPECT_EQ(q.value(2).toString(), "M");
    EXPECT_EQ(q.value(3).toString(), "T");
    q.close();
    // An empty sex is stored as none given, so the class counts as one for either sex.
    const int offen = dm().GetKlassenID("Offen", 0, 120, "", true);
    EXPECT_TRUE(
        conn().selectValue("select geschlecht from klassen where klassen_id = :K", {{"K", offen}}).isNull());
    // Damen fits age and sex and goes before Offen, which has no sex. No class is for X, so there
    // Offen is the answer.
    EXPECT_EQ(dm().GetAltersKlasse(30, "W", 0), "Damen");
    EXPECT_EQ(dm().GetAltersKlasse(30, "X", 0), "Offen");

    const int verein = dm().GetVerein_IDFromName("");
    EXPECT_EQ(dm().GetVerein_IDFromName("ohne Verein"), verein);
    const int sv = dm().GetVerein_IDFromName("SV Tell");
    EXPECT_NE(sv, verein);
    EXPECT_EQ(dm().GetVerein_IDFromName("SV Tell"), sv);
    // Two rows in all, "ohne Verein" and "SV Tell"; the repeated calls added nothing.
    EXPECT_EQ(count("select count(*) from vereine"), 2);

    // A place is told apart by nation, postcode and name together. D 80331, D 80333 and A 80331
    // therefore make three rows, all called "ohne Ort".
    const int ort = dm().GetOrte_IDFromName("D", "80331", "");
    EXPECT_EQ(dm().GetOrte_IDFromName("D", "80331", "ohne Ort"), ort);
    const int otherPlz = dm().GetOrte_IDFromName("D", "80333", "");
    const int otherNation = dm().GetOrte_IDFromName("A", "80331", "");
    EXPECT_NE(otherPlz, ort);
    EXPECT_NE(otherNation, ort);
    EXPECT_NE(otherNation, otherPlz);
    EXPECT_EQ(dm().GetOrte_IDFromName("D", "80333", ""), otherPlz);
    EXPECT_EQ(count("select count(*) from orte where bezeichnung = :N", {{"N", "ohne Ort"}}), 3);
    EXPECT_EQ(count("select count(*) from orte where orte_id = :ID and nation = :N and plz = :P",
                    {{"ID", otherNation}, {"N", "A"}, {"P", "80331"}}),
              1);
    // The order here is postcode, name, nation, unlike GetOrte_IDFromName, which starts with the
    // nation.
    EXPECT_TRUE(dm().LocateOrte("80331", "ohne Ort", "D"));
    EXPECT_EQ(dm().TOrte.FieldByName("ORTE_ID").AsInteger(), ort);
}

TEST_F(LookupDb, FailingFindOrCreateLeavesNoRowBehind) {
    const int before = count("select count(*) from vereine");
    // Makes the post fail after the new row has been filled in, which is where a half-made row
    // could be left behind.
    dm().TVereine.BeforePost = [](data::Dataset&) { throw data::DbError("Schlüssel doppelt"); };
    EXPECT_THROW(dm().GetVerein_IDFromName("SV Tell"), data::DbError);
    // Taken off again before the last call, which must succeed.
    dm().TVereine.BeforePost = nullptr;
    EXPECT_EQ(dm().TVereine.State(), data::DatasetState::Browse);
    EXPECT_FALSE(dm().LocateVerein("SV Tell"));
    // Nothing is left for a later post of the dataset to write.
    dm().TVereine.CheckBrowseMode();
    EXPECT_EQ(count("select count(*) from vereine"), before);
    // The id 1 shows that the failed attempt has not used up a key.
    EXPECT_EQ(dm().GetVerein_IDFromName("SV Tell"), 1);
}

TEST_F(LookupDb, ShootersByNameAndBirthDate) {
    const QDate geb(1980, 5, 17);
    schuetze(3, "Huber", "Anna", QDate(1990, 1, 1));
    schuetze(5, "Huber", "Anna", geb);
    // Same name and birth date as number 5, so that the choice between equal shooters is tested
    // too.
    schuetze(7, "Huber", "Anna", geb);
    schuetze(9, "Maier", "Anna", geb);
    schuetze(11, "Passiv", "Paula", QDate(1950, 1, 1));
    schuetze(12, "Passiv", "Paula", QDate(100, 1, 1)); // typed without a birth date
    dm().TSchuetzen.Refresh();

    // LocateSchuetze compares the beginnings of both names without regard to case, so "hub" and
    // "an" find Anna Huber, while "uber" below does not, as it is no beginning.
    EXPECT_TRUE(dm().LocateSchuetze("hub", "an"));
    EXPECT_EQ(dm().TSchuetzen.FieldByName("ZUNAME").AsString(), "Huber");
    // With a birth date, number 3 drops out despite its smaller id, and 5 goes before 7.
    EXPECT_TRUE(dm().LocateSchuetze("HUBER", "anna", geb));
    EXPECT_EQ(dm().TSchuetzen.FieldByName("SCHUETZEN_ID").AsInteger(), 5);
    EXPECT_FALSE(dm().LocateSchuetze("hub", "anna", QDate(2000, 1, 1)));
    EXPECT_FALSE(dm().LocateSchuetze("uber", "anna"));
    // Neither miss has moved the dataset.
    EXPECT_EQ(dm().TSchuetzen.FieldByName("SCHUETZEN_ID").AsInteger(), 5);

    // An id of 0 means that nobody was found. Unlike LocateSchuetze, FindSchuetze compares whole
    // names with their case, and falls back to the names alone if no birth date matches.
    struct Case {
        const char* zuname;
        const char* vorname;
        QDate geb;
        int id;
    };
    const Case cases[] = {
        {"Huber", "Anna", geb, 5},               // all three: the smallest such id
        {"Huber", "Anna", QDate(1990, 1, 1), 3}, // all three, although not the birth date of most
        {"Huber", "Anna", QDate(2001, 2, 3), 3}, // names only: the smallest id with both names
        {"Maier", "Anna", QDate(2001, 2, 3), 9},
        {"huber", "Anna", geb, 0}, // names compare exactly
        {"Huber", "Berta", geb, 0},
        {"Ein sehr langer Zuname ohne Ende", "Anna", geb, 0},
        // Every date that means none is the same date.
        {"Passiv", "Paula", QDate(1899, 12, 30), 12},
        {"Passiv", "Paula", QDate(), 12},
        {"Passiv", "Paula", QDate(100, 1, 1), 12},
        {"Passiv", "Paula", QDate(1950, 1, 1), 11},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dm().FindSchuetze(c.zuname, c.vorname, c.geb), c.id) << c.zuname << " " << c.vorname;

    EXPECT_TRUE(dm().FindSchuetze(7));
    EXPECT_FALSE(dm().FindSchuetze(8));
    // The overload with an id returns the id of the row the dataset stands on afterwards, so the
    // unknown 4711 is answered with 9 again.
    EXPECT_EQ(dm().LocateSchuetze(9), 9);
    EXPECT_EQ(dm().LocateSchuetze(4711), 9);
}

TEST_F(LookupDb, AgeClassByRank) {
    // Competition classes of competition 1: two that fit boys of 15 (the
    // name decides), one without sex, one of another sex.
    klasse(20, "Jugend A", 10, 20, "M", "F");
    klasse(21, "Aktive", 10, 20, "M", "F");
    klasse(22, "Offen", 10, 20, QVariant(), "F");
    klasse(23, "Gemischt", 30, 40, "X", "F");
    // Official classes besides the shipped ones: one without sex, one for boys only.
    klasse(24, "Kinder", 5, 11, QVariant(), "T");
    klasse(25, "Bambini", 0, 4, "M", "T");
    klasse(26, "Nicht amtlich", 0, 255, "M", "F");
    // Covers every age asked for below but is neither official nor used by a competition. Age 200
    // finding no class shows that it is left out.
    bewerb(1, 1);
    bewerb(2, 1);
    bewerb(3, 10); // festival
    // Competitions 1 and 3 get the same classes, so differing answers come from the festival rule.
    // Competition 2 gets none.
    for (int b : {1, 3}) {
        turnierklasse(b, 1, 20);
        turnierklasse(b, 2, 21);
        turnierklasse(b, 3, 22);
        turnierklasse(b, 4, 23);
    }
    struct Case {
        int bewerb;
        int alter;
        const char* geschlecht;
        const char* klasse;
    };
    // The number in front is the rank that decides. For a man of 35, competition 1 answers
    // Gemischt although the sex X does not fit, because its own classes go before official ones;
    // festival 3 skips its own classes and answers Männer. Within one rank the name decides, so
    // Aktive goes before Jugend A.
    const Case cases[] = {
        {1, 15, "M", "Aktive"},              // 1: competition class, sex fits; then by name
        {1, 15, "W", "Offen"},               // 2: competition class without sex
        {1, 35, "M", "Gemischt"},            // 3: competition class, sex does not fit, before official ones
        {1, 50, "M", "Altersklasse Männer"}, // 4: official, sex fits
        {1, 50, "m", "Altersklasse Männer"}, //    sex without regard to case
        {1, 8, "W", "Kinder"},               // 5: official without sex
        {1, 3, "W", "Bambini"},              // 6: official, sex does not fit
        {1, 200, "M", ""},                   // no class reaches that age
        {2, 15, "M", "Jugend männlich"},     // the classes of competition 1 do not count for 2
        {3, 15, "M", "Jugend männlich"},     // festival: official classes only, sex fits
        {3, 35, "M", "Männer"},
        {3, 8, "W", "Kinder"},  // festival 2: official without sex
        {3, 3, "W", "Bambini"}, // festival 3: official, sex does not fit
        {3, 200, "W", ""},
    };
    for (const Case& c : cases) {
        // The kind is read from the current competition, so the dataset has to stand on it before
        // the call.
        makeCurrent(c.bewerb);
        EXPECT_EQ(dm().GetAltersKlasse(c.alter, c.geschlecht, c.bewerb), QString::fromUtf8(c.klasse))
            << "Bewerb " << c.bewerb << ", " << c.alter << " " << c.geschlecht;
    }
    // The festival rule follows the kind of the current competition, not the id.
    makeCurrent(3);
    EXPECT_EQ(dm().GetAltersKlasse(15, "W", 1), "Jugend weiblich");
    makeCurrent(1);
    // With competition 1 current there is no festival rule, so the classes of the id passed, 3,
    // are used and Offen is found.
    EXPECT_EQ(dm().GetAltersKlasse(15, "W", 3), "Offen");
}

TEST_F(LookupDb, SingleValues) {
    bewerb(1, 6);
    // Stays without rows of its own, to show what the functions return when there is nothing: 0 or
    // an empty text.
    bewerb(2, 6);
    schuetze(1, "Huber", "Anna");
    schuetze(2, "Maier", "Berta");
    klasse(20, "Jugend A", 10, 20, "M", "F");
    turnierklasse(1, 1, 20);
    teilnehmer(1, 1, 1, 7, 12);
    // The highest number, 7, belongs to the first participant, so neither the last row nor the row
    // count would give the right maximum.
    teilnehmer(1, 2, 2, 3);
    teilnehmer(1, 3, 2, 4);
    conn().execute("insert into punkte (bewerb_id, typ, rang, punkte) values (1, 'E', 1, 20)");
    conn().execute("insert into punkte (bewerb_id, typ, rang, punkte) values (1, 'M', 1, 50)");
    // The ids leave a gap, which keeps the largest id, 5, apart from the number of rounds, 3.
    for (int u : {1, 2, 5})
        conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (1, :U, :N)",
                       {{"U", u}, {"N", QString("Runde %1").arg(u)}});
    conn().execute(
        "insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
        "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
        "ehren_anzahl_gesamt, faktor_pistole) values (1, 1, 'Ehrenscheibe', 3, 1, 0, 0, 'A', 1, 1, 1)");

    EXPECT_EQ(dm().GetPunkte(1, 1, "E"), 20);
    EXPECT_EQ(dm().GetPunkte(1, 1, "M"), 50);
    EXPECT_EQ(dm().GetPunkte(1, 2, "E"), 0);
    // An unknown type is no error and gives 0, like a rank without points.
    EXPECT_EQ(dm().GetPunkte(1, 1, "Einzel"), 0);
    EXPECT_EQ(dm().GetZuschlag(1, 1), 12);
    EXPECT_EQ(dm().GetZuschlag(1, 9), 0);
    EXPECT_EQ(dm().GetMaxschuetzenNr(1), 7);
    EXPECT_EQ(dm().GetMaxschuetzenNr(2), 0);
    // GetMaxUnterbewerbID has no argument and goes by the current competition, so each check first
    // moves the dataset.
    makeCurrent(1);
    EXPECT_EQ(dm().GetMaxUnterbewerbID(), 5);
    makeCurrent(2);
    EXPECT_EQ(dm().GetMaxUnterbewerbID(), 0);
    EXPECT_EQ(dm().GetAnzahlRunden(1), 3);
    EXPECT_EQ(dm().GetAnzahlRunden(2), 0);
    EXPECT_EQ(dm().GetEhrenbewerbAnzahl(1), 1);
    EXPECT_EQ(dm().GetEhrenbewerbAnzahl(2), 0);
    dm().TEhrenbewerb.Refresh();
    EXPECT_TRUE(dm().LocateEhrenbewerb("Ehrenscheibe"));
    EXPECT_TRUE(dm().LocateEhrenbewerb(1, "Ehrenscheibe"));
    EXPECT_FALSE(dm().LocateEhrenbewerb(2, "Ehrenscheibe"));
    EXPECT_TRUE(dm().LocateEhrenbewerb(1, 1));

    const int sv = dm().GetVerein_IDFromName("SV Tell");
    EXPECT_EQ(dm().GetVereinBezeichnung(sv), "SV Tell");
    EXPECT_EQ(dm().GetVereinBezeichnung(sv + 1), "");
    dm().TUnterbewerb.Refresh();
    EXPECT_EQ(dm().GetUnterbewerbBezeichnung(2), "Runde 2");
    // Reading a name also moves the dataset to that row, which callers have to expect.
    EXPECT_EQ(dm().TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    // The id 3 lies in the gap, so there is no name to return.
    EXPECT_EQ(dm().GetUnterbewerbBezeichnung(3), "");
    // Put together from class name, discipline and number of shots.
    EXPECT_EQ(dm().GetTurnierklassenBezeichnung(1, 1), "Jugend A LG 40");
    EXPECT_EQ(dm().GetTurnierklassenBezeichnung(2, 1), "");

    dm().TTeilnehmer.Refresh();
    EXPECT_TRUE(dm().LocateTeilnehmerName(1, "Maier", "Berta"));
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger(), 2); // the first of two
    EXPECT_FALSE(dm().LocateTeilnehmerName(1, "maier", "Berta"));
    EXPECT_FALSE(dm().LocateTeilnehmerName(2, "Huber", "Anna"));
    EXPECT_FALSE(dm().LocateTeilnehmerName(1, "Maier", "Berta mit einem Vornamen, der nicht passt"));
    // After the three misses the dataset still stands on the participant found before.
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
}

// A result row another station has just stored (its first opening of the
// result) and not committed: opening the same result here says that the
// other station is creating it and to open it again soon, not that it is
// gone, on every kind's result table.
TEST_F(LookupDb, AResultRowAnotherStationIsCreatingIsNamedAsBeingCreated) {
    // The three result tables differ in the length of their key, from two to four columns. One
    // call has to handle them all, and the test builds its insert from the same list of columns.
    const struct {
        data::Dataset* ds;
        const char* table;
        const char* keyFields;
        QVariantList key;
    } cases[] = {
        {&dm().TDurchgang, "durchgang", "BEWERB_ID;TEILNEHMER_ID", {1, 2}},
        {&dm().TDurchgang2, "durchgang2", "BEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID", {1, 1, 2}},
        {&dm().TDurchgang3, "durchgang3", "BEWERB_ID;PISTOLENBEWERB_ID;UNTERBEWERB_ID;TEILNEHMER_ID", {1, 1, 1, 2}},
    };
    // The insert here waits for the other station's open transaction, so a short limit keeps each
    // case quick.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        const QStringList fields = QString::fromLatin1(c.keyFields).split(';');
        QStringList values;
        for (const QVariant& v : c.key) values << v.toString();
        testsupport::OtherStation other(andereStation());
        // For the first table this gives "insert into durchgang (BEWERB_ID, TEILNEHMER_ID) values
        // (1, 2)". The row is not committed, so it cannot be read here, yet its key is taken.
        other.takeAndHold({QString("insert into %1 (%2) values (%3)")
                               .arg(QLatin1String(c.table), fields.join(", "), values.join(", "))});
        data::Dataset& ds = *c.ds;
        if (!ds.Active()) ds.Open();
        // The description is what the message calls the row, so the name must turn up in the text
        // expected below.
        ds.setRowDescription("Huber Anna (Schützen Nr. 2)");
        try {
            // The callback fills the key fields of the new row with the same key the other station
            // holds, which makes the two inserts collide.
            dm().ErgebnisZeileAnlegen(ds, c.keyFields, c.key, [&] {
                for (int i = 0; i < fields.size(); ++i) ds.FieldByName(fields[i]).setValue(c.key[i]);
            });
            // Reached only if no error was thrown, so a silent success counts as a failure too.
            ADD_FAILURE() << "the row another station is creating was reported as created here";
        } catch (const ErgebnisInArbeit& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Das Ergebnis von Huber Anna (Schützen Nr. 2) wird gerade an "
                                                     "einer anderen Station angelegt. Es wurde nichts geändert; "
                                                     "bitte öffnen Sie es gleich noch einmal."));
        }
        // The refused row must not stay pending, or a later post of this dataset would write it.
        EXPECT_NE(ds.State(), data::DatasetState::Insert);
        other.finish();
        // Once the other station has let go, the table is empty: neither its row nor one from here
        // was kept.
        EXPECT_EQ(conn().selectValue(QString("select count(*) from %1").arg(QLatin1String(c.table))).toInt(), 0);
        // The datasets belong to the data module and outlive this case, so the description is
        // taken off again.
        ds.setRowDescription({});
    }
}
