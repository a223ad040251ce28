/*
 * Checks how the data module opens, filters and closes the datasets of a competition, depending on
 * its kind. The fixture writes rows by plain SQL and then opens the competition in three steps:
 * OpenBewerb, the standard filter, the standard index. Later steps rely on the current rows of the
 * module's datasets, so TBewerb and TUnterbewerb are refreshed after SQL has changed their tables.
 * The tests look at which datasets are active, which filter values they hold and which rows come
 * through.
 */
#include "CoreFixture.h"

#include "data/Error.h"

#include <QRegularExpression>

namespace {

class BewerbDb : public OpenCoreDb {
protected:
    // Runs the statement with those of the values that it uses.
    void exec(const QString& sql, const QVariantMap& values) {
        // Lets one map serve statements that use different parts of it: with B, U and T given, a
        // statement naming only :B and :U gets those two. The word boundary keeps the key B from
        // matching a longer name such as :BEW.
        QVariantMap used;
        for (auto it = values.begin(); it != values.end(); ++it)
            if (sql.contains(QRegularExpression(":" + it.key() + "\\b"))) used.insert(it.key(), it.value());
        conn().execute(sql, used);
    }
    void bewerb(int id, int art) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (:ID, :N, :ART, 'T', 1, 'F', 'S')",
                       {{"ID", id}, {"N", QString("Bewerb %1").arg(id)}, {"ART", art}});
        // The insert went past the dataset, which would not show the new competition until it is
        // read again.
        dm().TBewerb.Refresh();
    }
    // The number is separate from the id, so a test can tell sorting by shooter number from
    // sorting by id.
    void teilnehmer(int bewerbId, int id, int nr) {
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (:B, :ID, 1, :NR, 1, 1)",
                       {{"B", bewerbId}, {"ID", id}, {"NR", nr}});
    }
    void durchgang(int bewerbId, int teilnehmerId) {
        conn().execute("insert into durchgang (bewerb_id, teilnehmer_id) values (:B, :T)",
                       {{"B", bewerbId}, {"T", teilnehmerId}});
    }
    // What SetzeBewerb does.
    void open(int bewerbId) {
        dm().OpenBewerb(bewerbId);
        dm().SetStandardFilter();
        dm().SetStandardIndex();
    }
    // Collects the values in the order the dataset delivers them, so callers can check filter and
    // sorting at once. It moves the cursor to the end; the row that was current before is not
    // restored.
    QList<int> ids(data::Dataset& ds, const char* field) {
        QList<int> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.append(ds.FieldByName(field).AsInteger());
        return out;
    }
};

} // namespace

TEST_F(BewerbDb, OpenAndCloseBewerbHandleExactlyTheDatasetsOfTheKind) {
    struct Case {
        int art;
        QList<data::Dataset*> kindSets;
    };
    TDM1& d = dm();
    // These are the datasets that depend on the kind. Each belongs to at least one of the lists
    // below, and TFinale and TFinale2013 to two, meister and runden.
    const QList<data::Dataset*> all = {&d.TFinale,          &d.TFinale2013,       &d.TDurchgang,
                                       &d.TDurchgang2,      &d.TRndmtei,          &d.TPunkte,
                                       &d.TFestserien,      &d.TSerien_Verkauf,   &d.TMunition_Verkauf,
                                       &d.TFestklassen,     &d.TFestteilnehmerklassen, &d.TFestmannschaftteilnehmer,
                                       &d.TFestmannschaft,  &d.TFestabzeichenteilnehmer, &d.TPistolenBewerb,
                                       &d.TPistolenKlassen, &d.TPistolen_Teilnehmer_Bewerb, &d.TPistolenMannschaft,
                                       &d.TPistolenMannschaftTeilnehmer, &d.TDurchgang3};
    const QList<data::Dataset*> meister = {&d.TFinale, &d.TFinale2013, &d.TDurchgang};
    const QList<data::Dataset*> runden = {&d.TDurchgang2, &d.TRndmtei, &d.TPunkte, &d.TFinale, &d.TFinale2013};
    const QList<data::Dataset*> fest = {&d.TFestserien,      &d.TSerien_Verkauf,
                                        &d.TMunition_Verkauf, &d.TFestklassen,
                                        &d.TFestteilnehmerklassen, &d.TFestmannschaftteilnehmer,
                                        &d.TFestmannschaft,   &d.TFestabzeichenteilnehmer};
    const QList<data::Dataset*> pistole = {&d.TPistolenBewerb,     &d.TPistolenKlassen,
                                           &d.TPistolen_Teilnehmer_Bewerb, &d.TPistolenMannschaft,
                                           &d.TPistolenMannschaftTeilnehmer, &d.TDurchgang3};
    // Kind 2 has an empty list: opening it must succeed and leave all of these datasets closed.
    const Case cases[] = {{1, meister}, {3, meister}, {12, meister}, {6, runden}, {7, runden},
                          {10, fest},   {13, pistole}, {2, {}}};
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.art);
        bewerb(++id, c.art);
        open(id);
        EXPECT_EQ(d.TBewerb.FieldByName("BEWERB_ID").AsInteger(), id);
        // Checks both directions: a dataset of the kind must be open, and one of another kind must
        // not be.
        for (data::Dataset* ds : all) EXPECT_EQ(ds->Active(), c.kindSets.contains(ds)) << ds->TableName().toStdString();
        // The standard filter is set for every kind, also one that opens nothing.
        EXPECT_EQ(d.TTeilnehmer.FilterParams().value("BEWERB_ID").toInt(), id);
        d.CloseBewerb(id);
        // The whole list is checked, not just the sets of this kind, so the next round starts with
        // everything closed.
        for (data::Dataset* ds : all) EXPECT_FALSE(ds->Active()) << ds->TableName().toStdString();
    }
}

TEST_F(BewerbDb, StandardFilterNarrowsTheNineteenDatasetsAndNoOther) {
    bewerb(1, 1);
    bewerb(2, 1);
    teilnehmer(1, 1, 1);
    // Participant 1 has number 3 and participant 2 has number 2, so order by number gives 2, 1
    // where order by id would give 1, 2.
    teilnehmer(2, 1, 3);
    teilnehmer(2, 2, 2);
    durchgang(1, 1);
    durchgang(2, 1);
    durchgang(2, 2);
    open(1);
    EXPECT_EQ(ids(dm().TDurchgang, "BEWERB_ID"), QList<int>({1}));
    dm().CloseBewerb(1);
    EXPECT_FALSE(dm().TDurchgang.Active());

    // The second opening must replace the filter value 1 by 2; the two rows expected are those of
    // participants 1 and 2 of this competition.
    open(2);
    EXPECT_EQ(ids(dm().TDurchgang, "BEWERB_ID"), QList<int>({2, 2}));
    // Participants in shooter-number order.
    EXPECT_EQ(ids(dm().TTeilnehmer, "TEILNEHMER_ID"), QList<int>({2, 1}));
    const QList<data::Dataset*> filtered = dm().StandardFilterTables();
    // The count guards the list itself: the loop below would not notice a dataset that had dropped
    // out of it.
    EXPECT_EQ(filtered.size(), 19);
    for (data::Dataset* ds : filtered) {
        EXPECT_TRUE(ds->Filtered()) << ds->TableName().toStdString();
        EXPECT_EQ(ds->FilterParams().value("BEWERB_ID").toInt(), 2) << ds->TableName().toStdString();
    }
    // These may carry a filter of their own, but not one by BEWERB_ID. Filter settings can be read
    // here although competition 2, being of kind 1, does not open these datasets.
    for (data::Dataset* ds : {&dm().TDurchgang3, &dm().TFestserien, &dm().TFestteilnehmerklassen,
                              &dm().TFestmannschaftteilnehmer, &dm().TSerien_Verkauf, &dm().TMunition_Verkauf})
        EXPECT_FALSE(ds->Filtered() && ds->FilterParams().contains("BEWERB_ID")) << ds->TableName().toStdString();
}

TEST_F(BewerbDb, FindBewerbByIdStaysOnItsRowForAnUnknownId) {
    bewerb(1, 1);
    bewerb(2, 1);
    dm().FindBewerbByID(1);
    EXPECT_EQ(dm().TBewerb.FieldByName("BEWERB_ID").AsInteger(), 1);
    // The cursor stands on competition 1 from the search before, so staying there differs from
    // jumping to the last row.
    dm().FindBewerbByID(77);
    EXPECT_EQ(dm().TBewerb.FieldByName("BEWERB_ID").AsInteger(), 1);
    // Opening a competition that does not exist must not open the current one.
    EXPECT_THROW(dm().OpenBewerb(77), data::DbError);
    // Competition 1 is still current and of kind 1, which opens TDurchgang; an open dataset here
    // would mean that the current row was used in place of the unknown id.
    EXPECT_FALSE(dm().TDurchgang.Active());
}

TEST_F(BewerbDb, FilterConditionsSelectTheRowsOfTheCurrentParticipant) {
    bewerb(1, 6);
    bewerb(2, 6);
    for (int b : {1, 2})
        for (int t : {1, 2}) teilnehmer(b, t, t);
    // Fills the tables with every combination of two competitions, two sub-competitions and two
    // participants, eight rows each, so a filter that misses one condition lets extra rows
    // through.
    for (int b : {1, 2})
        for (int u : {1, 2})
            for (int t : {1, 2}) {
                const QVariantMap p{{"B", b}, {"U", u}, {"T", t}};
                // rdb$database has exactly one row, so the select yields one row or none. The loop
                // reaches each sub-competition twice, once per participant, and the second time
                // nothing is inserted.
                exec("insert into unterbewerb (bewerb_id, unterbewerb_id) select :B, :U from rdb$database "
                               "where not exists (select 1 from unterbewerb where bewerb_id = :B and unterbewerb_id = :U)", p);
                exec("insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id) values (:B, :U, :T)", p);
                exec("insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, teilnehmer_id) "
                               "values (:B, 5, :U, :T)", p);
                exec("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id) "
                               "values (:B, :U, :T, 1)", p);
            }
    open(2);
    // The filters take the participant from the current row of the datasets, so both cursors are
    // placed before any filter is asked for.
    ASSERT_TRUE(dm().LocateTeilnehmer(2, 2));
    ASSERT_TRUE(dm().LocateUnterbewerb(2, 2));

    // Applies the filter to a new dataset, so no filter already set on the module's own datasets
    // can hide a missing condition. Rows come out as competition/sub-competition/participant, with
    // 0 where the table has no sub-competition.
    auto rows = [&](const char* table, const TDM1::FilterCondition& f) {
        data::Dataset ds(conn(), table);
        f.ApplyTo(ds);
        ds.Open();
        QStringList out;
        for (ds.First(); !ds.Eof(); ds.Next())
            out.append(QString("%1/%2/%3")
                           .arg(ds.FieldByName("BEWERB_ID").AsInteger())
                           .arg(ds.FindField("UNTERBEWERB_ID") ? ds.FieldByName("UNTERBEWERB_ID").AsInteger() : 0)
                           .arg(ds.FieldByName("TEILNEHMER_ID").AsInteger()));
        return out;
    };
    // RndMteiFilter leaves the sub-competition open and finds both rows of participant 2.
    // Durchgang2Filter narrows to its argument 1, although 2 is the current one.
    EXPECT_EQ(rows("DURCHGANG2", dm().RndMteiFilter()), QStringList({"2/1/2", "2/2/2"}));
    EXPECT_EQ(rows("DURCHGANG2", dm().Durchgang2Filter(1)), QStringList({"2/1/2"}));
    EXPECT_EQ(rows("DURCHGANG3", dm().Durchgang3Filter(5, 2)), QStringList({"2/2/2"}));
    // All rows were written with pistolenbewerb_id 5, so 4 finds nothing, which shows that the
    // first argument takes part in the condition.
    EXPECT_TRUE(rows("DURCHGANG3", dm().Durchgang3Filter(4, 2)).isEmpty());
    EXPECT_EQ(rows("FESTSERIEN", dm().GetSerienFilter()), QStringList({"2/2/2"}));

    // Without a current sub-competition the series filter matches nothing.
    conn().execute("delete from unterbewerb");
    // The rows were deleted past the dataset; without the refresh it would still have a current
    // sub-competition.
    dm().TUnterbewerb.Refresh();
    // The condition is compared as text too, because an empty result alone would not show that the
    // filter itself excludes everything.
    EXPECT_EQ(dm().GetSerienFilter().condition, "1 = 2");
    EXPECT_TRUE(rows("FESTSERIEN", dm().GetSerienFilter()).isEmpty());
}

TEST_F(BewerbDb, OpeningAFestivalCompetitionCreatesItsPlaceholderClassOnce) {
    bewerb(1, 1);
    // A class with id 4 in the other competition gives the module a current class that must not be
    // mistaken for the festival's placeholder.
    conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
                   "schuss_pro_scheibe) values (1, 4, 40, 'F', 1, 'LG', 1)");
    bewerb(2, 10);
    open(1);
    dm().CloseBewerb(1);
    // The class of the championship is current while the festival opens.
    open(2);
    // Counts only the placeholder, which has id 1. The separate count of all classes of
    // competition 2 shows that nothing else was created there, such as a copy of class 4.
    auto classes = [&] {
        return count("select count(*) from turnierklassen where bewerb_id = 2 and turnierklassen_id = 1");
    };
    EXPECT_EQ(classes(), 1);
    EXPECT_EQ(count("select count(*) from turnierklassen where bewerb_id = 2"), 1);
    dm().CloseBewerb(2);
    // On the second opening the placeholder already exists and must be found, so both counts stay
    // at 1.
    open(2);
    EXPECT_EQ(classes(), 1);
    EXPECT_EQ(count("select count(*) from turnierklassen where bewerb_id = 2"), 1);
}
