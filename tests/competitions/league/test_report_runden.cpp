/*
 * Checks the printed lists of a league by writing finished result rows into the work tables,
 * opening a report form on them and looking at the first page's texts, the CSV file or the report
 * log. The forms are used in a fixed order: Setup with the current competition, Open with the
 * rows, then printing, running or exporting. No standings are calculated here, so the rows must
 * already have the shape the forms expect. In particular the RNDDATEN and MANNSCHAFTSAUSWERTUNG
 * rows hold an inverted class key, 2147483647 minus the class id, while FINALE rows hold the plain
 * id.
 */
#include "PageInspector.h"
#include "StandingsFixture.h"

#include "competitions/league/ReportRunden.h"
#include "core/datamodule/config.h"

using namespace league;

namespace {

class ReportRundenDb : public StandingsDb {
protected:
    // A RNDDATEN row of participant t in class k with the given columns.
    void rnd(int t, int k, const QVariantMap& werte) {
        // The class key is counted down from the largest 32-bit integer: class 1 becomes
        // 2147483646 and class 2 becomes 2147483645, so a higher class id has a smaller key.
        // WERTKLASSEN_ID keeps the plain id.
        QVariantMap v{{"BEWERB_ID", 1},
                      {"TEILNEHMER_ID", t},
                      {"TURNIERKLASSEN_ID", 2147483647 - k},
                      {"WERTKLASSEN_ID", k},
                      {"VEREIN_ID", 1},
                      {"NAME", QString("Name%1").arg(t)},
                      {"ZEHNTEL", "F"},
                      {"DISZIPLIN", "Herren LG 40"},
                      {"SORTIERUNG", k}};
        for (auto it = werte.begin(); it != werte.end(); ++it)
            v[it.key()] = it.value();
        row("RNDDATEN", v);
    }
    // Every text the first page of the form draws.
    template <class Form> QStringList words(Form& form) {
        // An entry is one drawn text and may contain spaces, like "Gesamtliste Runden". A search
        // with contains compares whole entries, so "0" is not found inside "380". Rows that run
        // over to a second page would not be seen.
        return inspectPage(form.RLReport.prepare(), 0).words();
    }
};

TEST(RundenHoehen, OneLineForEveryStartedSixRounds) {
    // The number of lines is the number of rounds divided by six, rounded up. 7 rounds need 2
    // lines: 2 * 24 = 48 for rings, 2 * 20 = 40 for points, and 12 + 2 * 24 = 60 for teams. 54
    // rounds fill 9 lines exactly, and 55 start the tenth.
    const struct {
        int runden;
        double ringe, punkte, mannschaft;
    } faelle[] = {{6, 24, 20, 36},     {7, 48, 40, 60},     {12, 48, 40, 60},   {48, 192, 160, 204},
                  {54, 216, 180, 228}, {55, 240, 200, 252}, {60, 240, 200, 252}};
    for (const auto& f : faelle) {
        EXPECT_EQ(RingeZeilenHoehe(f.runden), f.ringe) << f.runden;
        EXPECT_EQ(PunkteZeilenHoehe(f.runden), f.punkte) << f.runden;
        EXPECT_EQ(MannschaftZeilenHoehe(f.runden), f.mannschaft) << f.runden;
    }
}

TEST_F(ReportRundenDb, RingsListPrintsRoundsByTheRowsTenthsAndLeavesZeroOut) {
    bewerb(6);
    // With ZEHNTEL "T" the decimals are printed: 98.25 as "98,25", and the average of 98.375
    // rounded to "98,38". The total is the sum of the first two rounds.
    rnd(1, 1,
        {{"ZEHNTEL", "T"},
         {"RANG", 3},
         {"GESAMT", 196.75},
         {"R1", 98.5},
         {"R2", 98.25},
         {"R3", 0},
         {"ANZ_IZ", 0},
         {"SCHNITT", 98.375}});
    // This row keeps ZEHNTEL "F" from the defaults, so 98.6 is printed as "99".
    rnd(2, 2, {{"RANG", 1}, {"GESAMT", 0}, {"R1", 98.6}, {"ANZ_IZ", 7}});
    TfrmReportRundenGesamt form;
    form.Setup(dm().TBewerb);
    // Set by the caller between Setup and Open; the form is told how many rounds there are.
    form.anzahl_runden = 3;
    // The select leaves out rows without rings, so that condition is cut to bring in the second
    // row with its total of 0. The text has to match exactly: if it did not, replace would change
    // nothing and the row would be missing.
    form.Open(TfrmReportRundenGesamt::SelectSQL().replace("and r.gesamt > 0", "") +
              "order by r.teilnehmer_id");
    const QStringList w = words(form);
    for (const char* text :
         {"98,5", "98,25", "196,75", "3.", "99", "0", "7", "98,38", "Schnitt", "Gesamtliste Runden"})
        EXPECT_TRUE(w.contains(text)) << text;
    // Round 3 of 0 and no inner tens print nothing; rounds by position 1 to 6 head the class.
    EXPECT_FALSE(w.contains("0,0"));
    EXPECT_EQ(w.count("0"), 1); // the second row's total only
    // The numbers run to 6 although only three rounds were set.
    for (const char* text : {"1", "2", "3", "4", "5", "6", "IZ", "GES."})
        EXPECT_TRUE(w.contains(text)) << text;
}

TEST_F(ReportRundenDb, NoAverageWithoutTheSettingOrWithoutRounds) {
    // The setting is off while the rows below do hold averages, 95.25 and 812.4, so a missing
    // average is due to the setting and not to missing data.
    bewerb(6, {{"SCHNITT_BEI_RUNDEN", "F"}});
    rnd(1, 1,
        {{"RANG", 1}, {"GESAMT", 380}, {"R1", 380}, {"SCHNITT", 95.25}, {"RP1", 10}, {"PUNKTEGESAMT", 10}});
    row("MANNSCHAFTSAUSWERTUNG", {{"BEWERB_ID", 1},
                                  {"MANNSCHAFT_ID", 1},
                                  {"TURNIERKLASSEN_ID", 2147483646},
                                  {"BEZEICHNUNG", "Team"},
                                  {"GESAMT", 800},
                                  {"SCHNITT", 812.4},
                                  {"ZEHNTEL", "F"},
                                  {"RANG", 1},
                                  {"R1", 800}});
    {
        // Each form has a block of its own, so it is gone before the next one is set up on the
        // same competition.
        TfrmReportRundenGesamt ringe;
        ringe.Setup(dm().TBewerb);
        ringe.anzahl_runden = 1;
        ringe.Open(TfrmReportRundenGesamt::SelectSQL());
        const QStringList w = words(ringe);
        EXPECT_FALSE(w.contains("Schnitt"));
        EXPECT_FALSE(w.contains("95,25"));
    }
    {
        TfrmReportRundenGesamtPunkte punkte;
        punkte.Setup(dm().TBewerb);
        punkte.anzahl_runden = 1;
        // The select for the points list belongs to the class of the rings list.
        punkte.Open(TfrmReportRundenGesamt::PunkteSelectSQL());
        const QStringList w = words(punkte);
        EXPECT_FALSE(w.contains("Schnitt"));
        EXPECT_FALSE(w.contains("95,25"));
        // The points prove that the row was printed, so the missing average is not just an empty
        // page.
        EXPECT_TRUE(w.contains("10"));
    }
    {
        TfrmReportRundenMannschaftGesamt team;
        team.Setup(dm().TBewerb, true);
        team.Open(TfrmReportRundenMannschaftGesamt::SelectSQL());
        const QStringList w = words(team);
        EXPECT_FALSE(w.contains("Schnitt"));
        EXPECT_FALSE(w.contains("812"));
        EXPECT_TRUE(w.contains("Gesamtauswertung"));
    }
    // Also refreshes the competition record, so the forms set up below read the new setting.
    setBewerb("SCHNITT_BEI_RUNDEN", "T");
    {
        // The head stays while the average is cleared without rounds.
        TfrmReportRundenGesamt ringe;
        ringe.Setup(dm().TBewerb);
        // Only the number of rounds is 0; the row still holds its average of 95.25.
        ringe.anzahl_runden = 0;
        ringe.Open(TfrmReportRundenGesamt::SelectSQL());
        const QStringList w = words(ringe);
        EXPECT_TRUE(w.contains("Schnitt"));
        EXPECT_FALSE(w.contains("95,25"));
    }
    {
        TfrmReportRundenMannschaftGesamt team;
        team.Setup(dm().TBewerb, true);
        team.Open(TfrmReportRundenMannschaftGesamt::SelectSQL());
        const QStringList w = words(team);
        EXPECT_TRUE(w.contains("Schnitt"));
        // ZEHNTEL is "F", so the stored 812.4 loses its decimal.
        EXPECT_TRUE(w.contains("812")); // a whole number
    }
}

TEST_F(ReportRundenDb, ThreePositionTeamListsHeadTheirRoundsByPosition) {
    bewerb(7);
    row("MANNSCHAFTSAUSWERTUNG", {{"BEWERB_ID", 1},
                                  {"MANNSCHAFT_ID", 1},
                                  {"TURNIERKLASSEN_ID", 2147483646},
                                  {"KLASSEN_NAME", "LG 40 Herren1"},
                                  {"BEZEICHNUNG", "Team"},
                                  {"GESAMT", 800},
                                  {"ZEHNTEL", "F"},
                                  {"RANG", 1},
                                  {"PUNKTE", 4}});
    TfrmReportRundenMannschaftGesamt ringe;
    TfrmReportRundenMannschaftGesamtPunkte punkte;
    // The points form derives from the rings form, so one loop can check both through the base
    // class. The cast gives both list elements the same type, which the braced list needs.
    for (TfrmReportRundenMannschaftGesamt* form :
         {&ringe, static_cast<TfrmReportRundenMannschaftGesamt*>(&punkte)}) {
        form->Setup(dm().TBewerb, false);
        QStringList heads;
        // The captions are already set after Setup, before any rows are opened. The three
        // positions take the first three of the six places and the others stay blank.
        for (auto* l : form->RLLabelR)
            heads << l->caption();
        EXPECT_EQ(heads, QStringList({"K", "L", "S", "", "", ""}));
        form->Open(TfrmReportRundenMannschaftGesamt::SelectSQL());
        const QStringList w = words(*form);
        EXPECT_TRUE(w.contains("K") && w.contains("L") && w.contains("S"));
        // A plain "1" would be a numbered round heading. Values that print as exactly "1" must
        // therefore be kept out of the row above.
        EXPECT_FALSE(w.contains("1"));
    }
}

TEST_F(ReportRundenDb, ReportLogTitlesAreTheCaptionsAndOnlyTheMemberListNamesItsRound) {
    bewerb(6);
    // With the preview switched on, Run opens a modal dialog, which the callback in run closes.
    ZelvoConfig->SetVorschau(true);
    rnd(1, 1, {{"RANG", 1}, {"GESAMT", 380}, {"R1", 380}, {"PUNKTEGESAMT", 10}});
    row("MANNSCHAFTSAUSWERTUNG", {{"BEWERB_ID", 1},
                                  {"MANNSCHAFT_ID", 1},
                                  {"TURNIERKLASSEN_ID", 2147483646},
                                  {"BEZEICHNUNG", "Team"},
                                  {"GESAMT", 800},
                                  {"RANG", 1}});
    // A final row takes the plain class id, unlike the team row above it.
    row("FINALE", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"TURNIERKLASSEN_ID", 1}, {"TOTAL", 480}});
    runde(1, "Erste Runde");
    runde(2, "Zweite Runde");
    // Works on the common base of all the lists. The callback is set again for each form, since
    // every Run opens its own preview.
    auto run = [this](RundenListe& form) {
        closePreview();
        form.Run(true);
    };
    {
        TfrmReportRundenGesamt f;
        f.Setup(dm().TBewerb);
        f.Open(TfrmReportRundenGesamt::SelectSQL());
        run(f);
    }
    {
        TfrmReportRundenGesamtPunkte f;
        f.Setup(dm().TBewerb);
        f.Open(TfrmReportRundenGesamt::PunkteSelectSQL());
        run(f);
    }
    {
        TfrmReportRundenFinale f;
        f.Setup(dm().TBewerb);
        f.Open(TfrmReportRundenFinale::FinaleSQL());
        run(f);
    }
    {
        TfrmReportRundenMannschaftGesamt f;
        f.Setup(dm().TBewerb, true);
        f.Open(TfrmReportRundenMannschaftGesamt::SelectSQL());
        run(f);
    }
    {
        TfrmReportRundenMannschaftGesamtPunkte f;
        f.Setup(dm().TBewerb, false);
        f.Open(TfrmReportRundenMannschaftGesamt::SelectSQL());
        run(f);
    }
    {
        TfrmReportRundenMannschaftsListe f;
        f.Setup(dm().TBewerb, 2, "Zweite Runde");
        f.Open();
        run(f);
    }
    // Sorting by title makes the result independent of the order of the runs. The rings and points
    // lists share a title, so their rows are equal and may come in either order.
    data::Query q(conn(), "select titel, unterbewerb_bezeichnung from report_log order by 1");
    q.exec();
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + "|" + q.value(1).toString();
    // One row for each of the six runs. A round name that is null or empty leaves nothing behind
    // the bar.
    EXPECT_EQ(rows,
              QStringList({"Finale|", "Gesamtliste|", "Gesamtliste|", "Mannschaftsliste|", "Mannschaftsliste|",
                           "Mannschaftsteilnehmer Zweite Runde|Zweite Runde"}));
}

TEST_F(ReportRundenDb, FinalListRunsByClassOrderThenTotalThenShootOffAndExportsTheInvertedKey) {
    bewerb(6);
    // Class 5 sorts before class 2; inside class 2 two equal totals part by the shoot-off.
    const struct {
        // Expected order: participant 3 leads with SORTIERUNG 0 despite a lower total. In class 2,
        // 490.0 comes first, and of the two totals of 480.5 the one with a shoot-off of 10.4
        // precedes the one with 0. Class 7 has the same SORTIERUNG as class 2 and follows it as a
        // group.
        int t, klasse, sortierung;
        double total, stechen;
        const char* name;
    } rows[] = {{1, 2, 1, 480.5, 0, "B"},
                {2, 2, 1, 490.0, 0, "A"},
                {3, 5, 0, 470.0, 0, "C"},
                {4, 2, 1, 480.5, 10.4, "D"},
                {5, 7, 1, 400.0, 0, "E"}};
    for (const auto& r : rows)
        row("FINALE", {{"BEWERB_ID", 1},
                       {"TEILNEHMER_ID", r.t},
                       {"TURNIERKLASSEN_ID", r.klasse},
                       {"SORTIERUNG", r.sortierung},
                       {"TOTAL", r.total},
                       {"SUMME_STECHEN", r.stechen},
                       {"ZUNAME", r.name},
                       {"VORNAME", "X"},
                       {"SUMME60", 380},
                       {"R1", 10.5},
                       {"R2", 0},
                       {"FINAL_SUMME", 100.5},
                       {"BEZEICHNUNG", QString("Klasse %1").arg(r.klasse)}});
    TfrmReportRundenFinale form;
    form.Setup(dm().TBewerb);
    form.Open(TfrmReportRundenFinale::FinaleSQL());
    QList<int> order;
    for (form.Query->First(); !form.Query->Eof(); form.Query->Next())
        order << form.Query->FieldByName("TEILNEHMER_ID").AsInteger();
    EXPECT_EQ(order, QList<int>({3, 2, 4, 1, 5}));
    const QStringList w = words(form);
    // Shots and totals show one decimal, so 470 becomes "470,0", while the preliminary total of
    // 380 is printed without one.
    for (const char* text : {"Rang", "Klasse 5", "VK", "1", "10", "Summe", "Gesamt", "Stechen", "C X", "10,5",
                             "100,5", "470,0", "380", "Finale"})
        EXPECT_TRUE(w.contains(text)) << text;
    EXPECT_FALSE(w.contains("0,0")); // a final shot of 0 prints nothing
    form.ExportCsv("RUNDEN_FINALE.CSV");
    const QList<QByteArray> lines = csv("RUNDEN_FINALE.CSV");
    ASSERT_GE(lines.size(), 2);
    const QList<QByteArray> head = lines[0].split(';');
    // The column is looked up by its heading, so the test does not depend on its position.
    const int col = head.indexOf("TURNIERKLASSEN_ID");
    ASSERT_GE(col, 0);
    // The first data line is participant 3 of class 5, so the key is 2147483642. Trimming removes
    // a line end in case the column is the last one.
    EXPECT_EQ(lines[1].split(';')[col].trimmed(), QByteArray::number(2147483647 - 5));
    // The stored rows keep the class id.
    EXPECT_EQ(value("select turnierklassen_id from finale where teilnehmer_id = 3").toInt(), 5);
}

TEST_F(ReportRundenDb, TeamRingsCsvCarriesTheColumnsTheFormDoesNotPrint) {
    bewerb(6);
    // Most of the columns looked for below are not set here, so their headings must appear without
    // a value behind them.
    row("MANNSCHAFTSAUSWERTUNG", {{"BEWERB_ID", 1},
                                  {"MANNSCHAFT_ID", 1},
                                  {"TURNIERKLASSEN_ID", 2147483646},
                                  {"BEZEICHNUNG", "Team"},
                                  {"GESAMT", 800},
                                  {"RANG", 1},
                                  {"SUMSERIE6", 99}});
    TfrmReportRundenMannschaftGesamt form;
    form.Setup(dm().TBewerb, true);
    form.Open(TfrmReportRundenMannschaftGesamt::SelectSQL());
    form.ExportCsv("RUNDEN_MANNSCHAFT_GESAMT.CSV");
    const QList<QByteArray> lines = csv("RUNDEN_MANNSCHAFT_GESAMT.CSV");
    ASSERT_GE(lines.size(), 2);
    // Trimmed first, because a carriage return at the line end would otherwise stick to the last
    // heading and hide it from the comparison.
    const QList<QByteArray> head = lines[0].trimmed().split(';');
    // The loops below bring the list to 30 headings: these two, 6 * 3 for the series and 10
    // counts.
    QStringList wanted{"PUNKTE", "SORTIERUNG"};
    for (int i = 1; i <= 6; ++i)
        wanted << QString("SUMSERIE%1").arg(i) << QString("S%1A").arg(i) << QString("S%1L").arg(i);
    for (int i = 1; i <= 10; ++i)
        wanted << QString("ANZ%1").arg(i);
    for (const QString& c : wanted)
        EXPECT_TRUE(head.contains(c.toUtf8())) << c.toStdString();
}

TEST_F(ReportRundenDb, MemberListShowsEachTeamWithItsMembersOfTheGivenRound) {
    bewerb(6);
    klasse(1);
    runde(1);
    runde(2);
    row("MANNSCHAFT",
        {{"BEWERB_ID", 1}, {"MANNSCHAFT_ID", 1}, {"BEZEICHNUNG", "Adler I"}, {"TURNIERKLASSEN_ID", 1}});
    row("MANNSCHAFT",
        {{"BEWERB_ID", 1}, {"MANNSCHAFT_ID", 2}, {"BEZEICHNUNG", "Adler II"}, {"TURNIERKLASSEN_ID", 1}});
    // Zander has a lower number than Berger, so sorting by number and sorting by name give
    // different orders.
    teilnehmer(11, 1, "Zander", "Zoe");
    teilnehmer(12, 1, "Berger", "Ben");
    teilnehmer(13, 1, "Maier", "Max");
    // Round 2: 11 and 12 in team 1; round 1: 13 in team 1. Team 2 has nobody.
    conn().execute("delete from rndmtei");
    // A team id of 0 is stored as a null integer, meaning no team. Maier has team 1 in round 1 but
    // none in round 2, so he would appear if the list mixed up the rounds. Only the first element
    // names std::tuple; the others are converted to its type.
    for (auto [u, t, m] : {std::tuple{2, 11, 1}, {2, 12, 1}, {1, 13, 1}, {2, 13, 0}})
        row("RNDMTEI", {{"BEWERB_ID", 1},
                        {"UNTERBEWERB_ID", u},
                        {"TEILNEHMER_ID", t},
                        {"MANNSCHAFT_ID", m ? QVariant(m) : QVariant(QMetaType::fromType<int>())}});
    TfrmReportRundenMannschaftsListe form;
    form.Setup(dm().TBewerb, 2, "Runde 2");
    form.Open();
    const InspectedPage page = inspectPage(form.RLReport.prepare(), 0);
    const QStringList w = page.words();
    EXPECT_TRUE(w.contains("Mannschaftsteilnehmer Runde 2"));
    // These searches compare whole entries, so "Adler I" does not hit "Adler II".
    const int i1 = w.indexOf("Adler I"), i2 = w.indexOf("Adler II");
    ASSERT_GE(i1, 0);
    ASSERT_GE(i2, 0);
    EXPECT_LT(i1, i2);
    const QString all = w.join("|");
    // In the joined text a search finds parts of entries, so the first team is searched for with
    // its separator, "Adler I|", which "Adler II" does not contain. Number and name are drawn as
    // one text with two spaces between them.
    const qsizetype berger = all.indexOf("12  Berger Ben"), zander = all.indexOf("11  Zander Zoe");
    // A text that is missing has position -1 and fails the comparisons, so no separate check is
    // needed. Berger before Zander shows the order by name within the team.
    EXPECT_GT(berger, all.indexOf("Adler I|"));
    EXPECT_GT(zander, berger);
    EXPECT_LT(zander, all.indexOf("Adler II"));
    EXPECT_FALSE(all.contains("Maier"));
}

} // namespace
