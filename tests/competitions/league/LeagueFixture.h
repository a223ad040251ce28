/*
 * Builds the rows of a competition with plain SQL inserts, then brings the data module onto them,
 * so that tests run on known data. A test writes the competition first, then its rounds and
 * classes, then participants, teams and the assignments of participants to rounds. These rows go
 * past the datasets, so oeffne comes after them: it refreshes the datasets and selects the
 * competition. The two readers at the end query the tables directly and show what is stored, not
 * what a dataset holds.
 */
#pragma once
// A league (kind 6) or three-position competition (kind 7) on a fresh
// database, with German number formats and the settings object, and helpers
// that write its rows directly.
#include "CoreFixture.h"

#include "core/datamodule/config.h"

#include <QDate>
#include <QLocale>

class LeagueDb : public OpenCoreDb {
protected:
    // The base opens the database first, because the settings object and the insert use conn().
    // Club 1 must exist before teilnehmer, which enters shooters and participants for it.
    void SetUp() override {
        OpenCoreDb::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ZelvoConfig = new TZelvoConfig(conn());
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
    }
    // Undoes SetUp in reverse: the settings object was built on the connection and goes before the
    // base's teardown. The default locale holds for the whole process, so it is set to C for the
    // tests that follow.
    void TearDown() override {
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        QLocale::setDefault(QLocale::c());
        OpenCoreDb::TearDown();
    }

    void bewerb(int id, int art = 6, const QString& wertungsart = "A", int besteSerien = 0,
                const QString& name = "Rundenwettkampf") {
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, finale2013, mann_einteilung, "
            "schuss_bild, mannschaftswertung, wertungsart, anzahl_beste_serien, punktewertung, "
            "zuschlag_einzelwertung, zuschlag_mannschaftswertung, schnitt_bei_runden, streicher, "
            "streicher_mannschaft, mann_anzahl_gewertet) "
            "values (:ID, :N, :ART, 'F', 'T', 1, 'F', 'S', :W, :A, 'N', 'F', 'F', 'F', 0, 0, 3)",
            {{"ID", id}, {"N", name}, {"ART", art}, {"W", wertungsart}, {"A", besteSerien}});
    }
    void runde(int bewerbId, int id, const QString& name, const QDate& datum = QDate(2024, 3, 8)) {
        // One date serves as first and last day; the empty QTime makes it midnight.
        conn().execute(
            "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, datum_von, datum_bis) "
            "values (:B, :ID, :N, :D, :D)",
            {{"B", bewerbId}, {"ID", id}, {"N", name}, {"D", QDateTime(datum, QTime())}});
    }
    void klasse(int bewerbId, int id, int schuss, int scheibentyp = 3, bool zehntel = false,
                int proScheibe = 1, int band = 1) {
        conn().execute(
            "insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
            "disziplin, schuss_pro_scheibe, scheiben_type_id, zehntel, band, seriengroesse) "
            "values (:B, :ID, :S, 'F', 1, 'LG', :P, :ST, :Z, :BAND, 10)",
            {{"B", bewerbId},
             {"ID", id},
             {"S", schuss},
             {"P", proScheibe},
             {"BAND", band},
             {"ST", scheibentyp},
             {"Z", zehntel ? "T" : "F"}});
    }
    // A participant (id = shooter number) of a new shooter (id `schuetze`, default the participant's id).
    void teilnehmer(int bewerbId, int id, int klassenId, const QString& zuname = "Huber",
                    const QString& vorname = "Anna", int schuetze = 0) {
        // 0 stands for "same as the participant", so teilnehmer(1, 2, 1) writes shooter 2 and
        // participant 2. Each call inserts a shooter, so the same id in a second competition needs
        // a `schuetze` of its own.
        if (schuetze == 0) schuetze = id;
        conn().execute(
            "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
            "values (:ID, :Z, :V, :G, 1, 'A')",
            {{"ID", schuetze}, {"Z", zuname}, {"V", vorname}, {"G", QDateTime(QDate(1990, 1, 1), QTime())}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, scheibe_von, scheibe_bis) "
                       "values (:B, :ID, :S, :ID, :K, 1, 0, 0)",
                       {{"B", bewerbId}, {"ID", id}, {"S", schuetze}, {"K", klassenId}});
    }
    // The participant's assignment in a round.
    void zuordnung(int bewerbId, int rundeId, int teilnehmerId, const QVariant& mannschaft = {}, int von = 0,
                   int bis = 0) {
        // Without a team an int-typed null is bound, not an invalid variant: zuordnung(1, 2, 2,
        // {}, 11, 14) stores targets 11 to 14 and no team.
        conn().execute(
            "insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, mannschaft_id, scheibe_von, "
            "scheibe_bis) values (:B, :U, :T, :M, :V, :BIS)",
            {{"B", bewerbId},
             {"U", rundeId},
             {"T", teilnehmerId},
             {"M", mannschaft.isValid() ? mannschaft : QVariant(QMetaType::fromType<int>())},
             {"V", von},
             {"BIS", bis}});
    }
    void mannschaft(int bewerbId, int id, const QString& name, int klassenId = 1) {
        conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                       "values (:B, :M, :N, :K)",
                       {{"B", bewerbId}, {"M", id}, {"N", name}, {"K", klassenId}});
    }
    // RNDMTEI's value of a column, null when the row is missing.
    QVariant rnd(int bewerbId, int rundeId, int teilnehmerId, const QString& column = "mannschaft_id") {
        // The column name is joined into the text because SQL cannot bind names. A null team may
        // also come from an existing row without a team.
        return conn().selectValue(
            "select " + column +
                " from rndmtei where bewerb_id = :B and unterbewerb_id = :U and teilnehmer_id = :T",
            {{"B", bewerbId}, {"U", rundeId}, {"T", teilnehmerId}});
    }
    // The competition current and opened with its standard filter.
    void oeffne(int bewerbId) {
        dm().TBewerb.Refresh();
        // A failed ASSERT leaves only this method; the calling test runs on unless it checks for
        // the failure.
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
        dm().OpenBewerb(bewerbId);
        dm().SetStandardFilter();
        for (data::Dataset* d : {&dm().TTeilnehmer, &dm().TTurnierklassen, &dm().TUnterbewerb,
                                 &dm().TMannschaft, &dm().TVereine, &dm().TKlassen, &dm().TScheibentyp}) {
            // A dataset may be open from before with old rows, hence the refresh even when it is
            // active.
            if (!d->Active()) d->Open();
            d->Refresh();
        }
        // Located again so that the competition is current at the end, whatever opening and
        // refreshing did to the position.
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
    }
    QVariant bewerbWert(int bewerbId, const QString& column) {
        return conn().selectValue("select " + column + " from bewerb where bewerb_id = :B",
                                  {{"B", bewerbId}});
    }
};
