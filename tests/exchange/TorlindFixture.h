/*
 * Adds a second, separate database beside the one of the exchange fixture, to act as the source of
 * an import. SetUp creates it and seeds the kinds, one club and one class; the helpers then add
 * competitions, their classes and participants, tied together by the competition number. All of
 * them write through tl(), which works only between SetUp and TearDown.
 */
#pragma once
// A Torlind database of our own making: the older club program's tables and
// columns as the import reads them (plain types), in a fresh Firebird file
// per test, filled by the test.
#include "ExchangeFixture.h"
#include "TestDatabase.h"
#include "TorlindSchema.h"

#include <memory>

class TorlindDb : public ExchangeDb {
protected:
    void SetUp() override {
        ExchangeDb::SetUp();
        setInstallation(platform::installation::TorlindPassword, "masterkey");
        torlindDb = std::make_unique<testsupport::TestDatabase>(torlind::schema());
        // The numbers have gaps (4, 5, 8, 9 and 11 are absent); the art passed to tbewerb refers
        // to this list.
        for (const auto& [nr, name] : QList<QPair<int, QString>>{{1, "Meisterschaft"},
                                                                 {2, "Alt"},
                                                                 {3, "Beste Serie"},
                                                                 {6, "Rundenwettkampf"},
                                                                 {7, "3-Stellung"},
                                                                 {10, "Festschießen"},
                                                                 {12, "Vorderlader"},
                                                                 {13, "Pistole"}})
            tl().execute("insert into bew_art values (:N, :B)", {{"N", nr}, {"B", name}});
        tl().execute("insert into verein (vereins_nr, bezeichnung) values (1, 'SV Torlind')");
        tl().execute("insert into klassen values (5, 'Schützenklasse', 21, 45, 'M', 'F')");
    }
    void TearDown() override {
        // Goes before the base's tear-down, in reverse order of SetUp; references taken from tl()
        // end here.
        torlindDb.reset();
        ExchangeDb::TearDown();
    }
    data::Connection& tl() { return torlindDb->connection(); }
    // A Torlind competition of the kind, starting on the date.
    void tbewerb(int nr, int art, const QDate& von = QDate(2021, 5, 1), const QString& name = {}) {
        // V is bound once but used for both dates, so a competition starts and ends at the same
        // moment: tbewerb(3, 7) gives "Torlind 3" of kind "3-Stellung", from and to 2021-05-01
        // 9:00.
        tl().execute(
            "insert into bewerb (wettbewerbs_nr, bezeichnung, datum_von, datum_bis, bewerbs_art, finale, "
            "mann_einteilung, schuss_bild, faktor_pistole, teiler_wert_art, teiler_sortierung, "
            "teiler_dezimalen, ehren_anzahl_gesamt, zehntel, zuschlag_art, start_seriennr) values (:N, :B, "
            ":V, "
            ":V, :A, 'F', 1, 'N', 2.75, 1, 'A', 1, 3, 'F', 'G', 0)",
            {{"N", nr},
             {"B", name.isEmpty() ? QString("Torlind %1").arg(nr) : name},
             {"V", QDateTime(von, QTime(9, 0))},
             {"A", art}});
    }
    void tteilnehmer(int nr, int t, const QString& zuname, const QString& vorname, const QDate& geb,
                     int klasse = 1) {
        // T fills both the participant and the shooter number, so the same t in two competitions
        // carries the same shooter number. The club is the seeded number 1. The default klasse of
        // 1 equals the default t of tklasse, not the seeded class 5.
        tl().execute("insert into teilnehm (wettbewerbs_nr, teilnehmer_nr, schuetzen_nr, klassen_nr, "
                     "vereins_nr, zuname, "
                     "vorname, geb_datum) values (:N, :T, :T, :K, 1, :Z, :V, :G)",
                     {{"N", nr},
                      {"T", t},
                      {"K", klasse},
                      {"Z", zuname},
                      {"V", vorname},
                      {"G", QDateTime(geb, QTime())}});
    }
    void tklasse(int nr, int t = 1) {
        // Points at class 5 from SetUp; a second class in the same competition needs its own t.
        tl().execute(
            "insert into turnier (wettbewerbs_nr, turnierklassen_nr, schuss, finale, klassen_nr, disziplin, "
            "schuss_pro_scheibe, scheiben_type, band) values (:N, :T, 40, 'F', 5, 'LG', 1, 3, 1)",
            {{"N", nr}, {"T", t}});
    }

    std::unique_ptr<testsupport::TestDatabase> torlindDb;
};
