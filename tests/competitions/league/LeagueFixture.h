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
    void SetUp() override {
        OpenCoreDb::SetUp();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ZelvoConfig = new TZelvoConfig(conn());
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
    }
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
    // The competition current and opened with its standard filter.
    void oeffne(int bewerbId) {
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
        dm().OpenBewerb(bewerbId);
        dm().SetStandardFilter();
        for (data::Dataset* d : {&dm().TTeilnehmer, &dm().TTurnierklassen, &dm().TUnterbewerb,
                                 &dm().TMannschaft, &dm().TVereine, &dm().TKlassen, &dm().TScheibentyp}) {
            if (!d->Active()) d->Open();
            d->Refresh();
        }
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
    }
    QVariant bewerbWert(int bewerbId, const QString& column) {
        return conn().selectValue("select " + column + " from bewerb where bewerb_id = :B",
                                  {{"B", bewerbId}});
    }
};
