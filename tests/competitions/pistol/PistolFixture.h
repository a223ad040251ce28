/*
 * Builds a small pistol competition row by row and then brings the data module to the state in
 * which the pistol dialogs work. SetUp lays down the club and the three general classes, along
 * with the German locale and the global configuration. A test then writes its own rows through the
 * helpers, whose id arguments link them to one another. It calls oeffne last, because the datasets
 * are refreshed there and rows written afterwards through conn() are not fetched by that refresh.
 */
#pragma once
// A pistol competition (kind 13) on a fresh database: helpers that write its
// events, classes, rounds, participants, entries and round entries as
// statements, and the competition opened in the data module as the main
// window opens it.
#include "CoreFixture.h"

#include "TestSupport.h"
#include "core/datamodule/config.h"
#include "core/widgets/DBControls.h"
#include "platform/Messages.h"

#include <QLocale>

class PistolDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        // The German format gives the decimal comma that the tests expect in labels, such as 9,5.
        // The default is process-wide, so TearDown puts the C locale back for later tests.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ZelvoConfig = new TZelvoConfig(conn());
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
        conn().execute("insert into klassen (klassen_id, bezeichnung) values (101, 'Herren')");
        conn().execute("insert into klassen (klassen_id, bezeichnung) values (102, 'Damen')");
        conn().execute("insert into klassen (klassen_id, bezeichnung) values (103, 'Senioren')");
    }
    // The configuration was built on conn(), so it goes before the base fixture is torn down. The
    // global pointer is cleared so that it does not keep pointing at the deleted object.
    void TearDown() override {
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        QLocale::setDefault(QLocale::c());
        OpenCoreDb::TearDown();
    }

    void bewerb(int id, const QString& name = "Pistolenpokal") {
        testsupport::insertRow(conn(), "bewerb",
                               {{"bewerb_id", id},
                                {"bezeichnung", name},
                                {"bew_art_id", 13},
                                {"datum_von", QDateTime(QDate(2024, 3, 1), QTime())},
                                {"datum_bis", QDateTime(QDate(2024, 3, 2), QTime())},
                                {"mann_einteilung", 1},
                                {"mann_anzahl_gewertet", 3},
                                {"mann_anzahl_wertungsart", 1},
                                {"zuschlag_art", "G"},
                                {"punktewertung", "N"},
                                {"finale2013", "T"},
                                {"faktor_pistole", 2.9},
                                {"streicher", 0},
                                {"streicher_mannschaft", 0},
                                {"schnitt_bei_runden", "F"},
                                {"schnitt_runden", "A"},
                                {"zuschlag_einzelwertung", "F"},
                                {"zuschlag_mannschaftswertung", "F"}});
    }
    void event(int b, int p, const QString& name, const QString& art = "SGKP") {
        conn().execute("insert into pistolenbewerb (bewerb_id, pistolenbewerb_id, bezeichnung, art) "
                       "values (:B, :P, :N, :A)",
                       {{"B", b}, {"P", p}, {"N", name}, {"A", art}});
    }
    // k numbers the class within its event, while klassenId points to a general class from SetUp,
    // 101 to 103. The shot count sits on the event's class, so two classes of one event can differ
    // in length.
    void klasse(int b, int p, int k, int klassenId = 101, int schuss = 60, int sortierung = 0) {
        conn().execute(
            "insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, klassen_id, "
            "schuss, sortierung) values (:B, :P, :K, :KL, :S, :SO)",
            {{"B", b}, {"P", p}, {"K", k}, {"KL", klassenId}, {"S", schuss}, {"SO", sortierung}});
    }
    // Without a name the round is called after its id: runde(1, 1) gives "Runde 1". The invalid
    // QTime() makes Qt use midnight for both dates.
    void runde(int b, int u, const QString& name = {}) {
        conn().execute(
            "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, datum_von, datum_bis) "
            "values (:B, :U, :N, :V, :BI)",
            {{"B", b},
             {"U", u},
             {"N", name.isEmpty() ? QString("Runde %1").arg(u) : name},
             {"V", QDateTime(QDate(2024, 3, 1), QTime())},
             {"BI", QDateTime(QDate(2024, 3, 2), QTime())}});
    }
    // Participant id = shooter id = shooter number.
    void teilnehmer(int b, int id, const QString& zuname = "Huber", const QString& vorname = "Anna",
                    int verein = 1) {
        // Matching on schuetzen_id lets the same shooter enter several competitions: a second call
        // updates the shooter row instead of adding another. The shooter's own club stays 1; the
        // verein argument reaches the participant row.
        conn().execute(
            "update or insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
            "values (:ID, :Z, :V, :G, 1, 'A') matching (schuetzen_id)",
            {{"ID", id}, {"Z", zuname}, {"V", vorname}, {"G", QDateTime(QDate(1990, 5, 4), QTime())}});
        testsupport::insertRow(conn(), "teilnehmer",
                               {{"bewerb_id", b},
                                {"teilnehmer_id", id},
                                {"schuetzen_id", id},
                                {"schuetzen_nr", id},
                                {"turnierklassen_id", 1},
                                {"verein_id", verein}});
    }
    void eintrag(int b, int p, int t, int k) {
        conn().execute("insert into pistolen_teilnehmer_bewerb (bewerb_id, pistolenbewerb_id, teilnehmer_id, "
                       "pistolenklassen_id) values (:B, :P, :T, :K)",
                       {{"B", b}, {"P", p}, {"T", t}, {"K", k}});
    }
    // Without a team, mannschaft_id is bound as a null of type int, so the parameter keeps its
    // type although it has no value. Target numbers left out are stored as 0, not as null.
    void rundeneintrag(int b, int p, int u, int t, QVariant team = {}, int von = 0, int bis = 0) {
        conn().execute(
            "insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, unterbewerb_id, "
            "teilnehmer_id, mannschaft_id, scheibe_von, scheibe_bis) values (:B, :P, :U, :T, :M, :V, :BI)",
            {{"B", b},
             {"P", p},
             {"U", u},
             {"T", t},
             {"M", team.isValid() ? team : QVariant(QMetaType::fromType<int>())},
             {"V", von},
             {"BI", bis}});
    }
    void team(int b, int p, int m, int k, const QString& name) {
        conn().execute("insert into pistolenmannschaft (bewerb_id, pistolenbewerb_id, mannschaft_id, "
                       "pistolenklassen_id, bezeichnung) values (:B, :P, :M, :K, :N)",
                       {{"B", b}, {"P", p}, {"M", m}, {"K", k}, {"N", name}});
    }
    // The competition current and opened with its kind's datasets.
    void oeffne(int b) {
        // Refreshed first so that a competition just inserted through conn() can be found when it
        // is opened by id.
        dm().TBewerb.Refresh();
        dm().OpenBewerb(b);
        dm().SetStandardFilter();
        for (data::Dataset* d :
             {&dm().TTeilnehmer, &dm().TUnterbewerb, &dm().TKlassen, &dm().TVereine, &dm().TPistolenBewerb,
              &dm().TPistolenKlassen, &dm().TPistolen_Teilnehmer_Bewerb, &dm().TPistolenMannschaft,
              &dm().TPistolenMannschaftTeilnehmer, &dm().TDurchgang3}) {
            // Open is skipped for a dataset that is already active; the refresh runs either way
            // and picks up rows the helpers wrote past the dataset.
            if (!d->Active()) d->Open();
            d->Refresh();
        }
        // A failed ASSERT leaves this helper but not the calling test, which runs on after the
        // recorded failure.
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", b));
    }
    // As the user picks an entry.
    static void choose(QComboBox* c, const QString& text) {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so handlers on that signal need it sent by hand.
        emit c->activated(i);
    }
};
