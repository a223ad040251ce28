/*
 * Builds a festival database for a test through small insert helpers, then opens it in the data
 * module. The helpers write plain SQL over conn(), and the later ones take ids given to the
 * earlier ones, so a test calls fest, unterbewerb, festklasse, teilnehmer and eintrag in that
 * order. Calling oeffne last makes the rows visible to the datasets. A derived fixture swaps in
 * scripted readers, and two free functions change the schema over a connection of their own.
 */
#pragma once
// A festival (kind 10) on a fresh database, made current in the data module,
// with the settings object on it and messages answered by script.
#include "CoreFixture.h"
#include "ReaderDouble.h"

#include "core/datamodule/config.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QLocale>

class FestivalDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        // The default locale is process-wide, so TearDown sets it back to C for the tests that
        // follow.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Needs conn(), so it comes after the base SetUp. The fixture owns it and deletes it
        // before the base TearDown.
        ZelvoConfig = new TZelvoConfig(conn());
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
        conn().execute("insert into vereine (verein_id, bezeichnung) values (2, 'SG Adler')");
    }
    void TearDown() override {
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        QLocale::setDefault(QLocale::c());
        OpenCoreDb::TearDown();
    }

    // The festival runs from 1 to 3 June 2026; an empty QTime with a valid date means midnight.
    void fest(int id, const QString& name = "Schützenfest") {
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
            "mannschaftswertung, wertungsart, mann_anzahl_gewertet, mann_anzahl_wertungsart, "
            "mann_serien_gewertet, mann_serien_wertungsart, zuschlag_art, datum_von, datum_bis) "
            "values (:ID, :N, 10, 'F', 1, 'T', 'N', 'A', 4, 1, 5, 1, 'G', :D1, :D2)",
            {{"ID", id},
             {"N", name},
             {"D1", QDateTime(QDate(2026, 6, 1), QTime())},
             {"D2", QDateTime(QDate(2026, 6, 3), QTime())}});
    }
    // With the defaults a series has 10 shots at 2 per target, so it takes 5 targets.
    void unterbewerb(int bewerbId, int id, const QString& name, const QString& art = "1", int schuss = 10,
                     int erlaubt = 12, int gewertet = 4) {
        conn().execute(
            "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, wertungs_art, "
            "schuss_pro_serie, serien_erlaubt, serien_gewertet, min_serien, zehntel, scheibentyp_id, "
            "band, schuss_pro_scheibe) values (:B, :U, :N, :A, :S, :E, :G, 0, 'N', 1, 1, 2)",
            {{"B", bewerbId},
             {"U", id},
             {"N", name},
             {"A", art},
             {"S", schuss},
             {"E", erlaubt},
             {"G", gewertet}});
    }
    // The parameter id becomes festklassen_id, which eintrag expects, not klassenId.
    void festklasse(int bewerbId, int unterbewerbId, int id, int klassenId) {
        conn().execute(
            "insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id, zuschlag, "
            "zuschlag_art, mit_zuschlag, export_anzahl) values (:B, :U, :F, :K, 0, 'G', 'F', 0)",
            {{"B", bewerbId}, {"U", unterbewerbId}, {"F", id}, {"K", klassenId}});
    }
    // Participant id = shooter id = shooter number, in the placeholder class 1.
    void teilnehmer(int bewerbId, int id, const QString& zuname = "Huber", const QString& vorname = "Anna",
                    int verein = 1) {
        // A shooter may already exist from another festival. After teilnehmer(1, 5), a call
        // teilnehmer(2, 5, "Maier") renames shooter 5 for both festivals, while the insert below
        // adds a second participant row.
        conn().execute(
            "update or insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
            "values (:ID, :Z, :V, :G, :VE, 'A') matching (schuetzen_id)",
            {{"ID", id},
             {"Z", zuname},
             {"V", vorname},
             {"G", QDateTime(QDate(1990, 1, 1), QTime())},
             {"VE", verein}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, scheibe_von, scheibe_bis) "
                       "values (:B, :ID, :ID, :ID, 1, :VE, 0, 0)",
                       {{"B", bewerbId}, {"ID", id}, {"VE", verein}});
    }
    void eintrag(int bewerbId, int unterbewerbId, int teilnehmerId, int festklassenId) {
        conn().execute(
            "insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
            "mannschaft, ist_kombiniert) values (:B, :U, :T, :F, 'F', 'F')",
            {{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}, {"F", festklassenId}});
    }
    // The competition current and opened as the main window opens it.
    void oeffne(int bewerbId) {
        dm().TBewerb.Refresh();
        // A failed ASSERT leaves only this helper; the calling test goes on with no competition
        // opened.
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
        dm().OpenBewerb(bewerbId);
        dm().SetStandardFilter();
        dm().SetStandardIndex();
        // The refresh also reaches datasets that were already open, so rows inserted since then
        // show up when oeffne is called again.
        for (data::Dataset* d : {&dm().TUnterbewerb, &dm().TTeilnehmer, &dm().TFestklassen,
                                 &dm().TFestmannschaft, &dm().TKlassen, &dm().TScheibentyp}) {
            if (!d->Active()) d->Open();
            d->Refresh();
        }
    }

    platform::ScriptedMessages messages;
};

// The same with the reader double registered for TYP 0 to 4 and the shot buffer cleared.
class FestivalReaderDb : public FestivalDb {
protected:
    void SetUp() override {
        FestivalDb::SetUp();
        for (int typ = 0; typ <= 4; ++typ)
            RegisterReader(typ, [this](QWidget* o) { return new ScriptedReader(o, reader, readerFill); });
        InitSchussDaten(schuesse);
    }
    void TearDown() override {
        // Must cover the same range as SetUp, or a factory pointing to a destroyed fixture stays
        // registered.
        for (int typ = 0; typ <= 4; ++typ)
            RegisterReader(typ, nullptr);
        FestivalDb::TearDown();
    }
    ReaderCalls reader;
    std::function<void(SchussArray&)> readerFill;
};

// A statement on another attachment: DDL of a test (a trigger that fails).
inline void ddl(const QString& file, const QStringList& statements) {
    data::ConnectionParams p;
    p.file = file;
    data::Connection c(p);
    c.open();
    for (const QString& s : statements) {
        // Each statement is committed by itself, so a later one can use what an earlier one
        // created.
        c.startTransaction();
        c.execute(s);
        c.commit();
    }
    c.close();
}

// A trigger that makes the statement fail: when is "before delete", "before update" ...
inline void failingTrigger(const QString& file, const QString& table, const QString& when,
                           const QString& condition = "1 = 1") {
    // The exception must exist before the trigger that names it. Both names come from the table
    // alone, so a second call for the same table in one database fails. With "before delete" and
    // "old.teilnehmer_id = 5", only deleting that row fails.
    ddl(file, {"create exception zt_" + table + " 'Testfehler'",
               "create trigger zt_" + table + " for " + table + " " + when + " as begin if (" + condition +
                   ") then exception zt_" + table + "; end"});
}
