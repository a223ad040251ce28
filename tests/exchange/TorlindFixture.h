#pragma once
// A Torlind database of our own making: the older club program's tables and
// columns as the import reads them (plain types), in a fresh Firebird file
// per test, filled by the test.
#include "ExchangeFixture.h"
#include "TestDatabase.h"

#include <memory>

namespace torlind {

// "R#1-60" is R1..R60 of the type that follows.
inline QString cols(const QString& spec) {
    QStringList out;
    for (const QString& part : spec.split(',', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        const int hash = p.indexOf('#');
        if (hash < 0) {
            out << p;
            continue;
        }
        const int dash = p.indexOf('-', hash);
        const int space = p.indexOf(' ', dash);
        const QString prefix = p.left(hash), type = p.mid(space + 1);
        for (int i = p.mid(hash + 1, dash - hash - 1).toInt(); i <= p.mid(dash + 1, space - dash - 1).toInt();
             ++i)
            out << prefix + QString::number(i) + ' ' + type;
    }
    return out.join(", ");
}

inline QString schema() {
    const QString shots =
        "R#1-60 DOUBLE PRECISION, X#1-60 DOUBLE PRECISION, Y#1-60 DOUBLE PRECISION, T#1-60 DOUBLE "
        "PRECISION, ANZ#1-10 INTEGER, ANZ_IZ INTEGER, SCHLECKER DOUBLE PRECISION, SUMME#1-6 DOUBLE "
        "PRECISION, SUMME40 DOUBLE PRECISION, SUMME60 DOUBLE PRECISION";
    const QStringList tables{
        "BEW_ART (SATZNUMMER INTEGER, BEZEICHNUNG VARCHAR(50))",
        "BEWERB (WETTBEWERBS_NR INTEGER, BEZEICHNUNG VARCHAR(80), DATUM_VON TIMESTAMP, DATUM_BIS TIMESTAMP, "
        "BEWERBS_ART "
        "INTEGER, FINALE VARCHAR(1), MANN_EINTEILUNG INTEGER, SCHUSS_BILD VARCHAR(1), LOGO VARCHAR(255), "
        "VERANSTALTER "
        "VARCHAR(30), STREICHER INTEGER, FAKTOR_PISTOLE DOUBLE PRECISION, TEILER_WERT_ART INTEGER, "
        "TEILER_SORTIERUNG "
        "VARCHAR(1), TEILER_DEZIMALEN INTEGER, MANN_ANZAHL_GEWERTET INTEGER, MANN_SERIEN_GEWERTET INTEGER, "
        "EHREN_ROT "
        "VARCHAR(1), EHREN_GRUEN VARCHAR(1), EHREN_BLAU VARCHAR(1), MANN_ANZAHL_WERTUNGSART INTEGER, "
        "MANN_SERIEN_WERTUNGSART INTEGER, ZEHNTEL VARCHAR(1), SCHNITT_BEI_RUNDEN VARCHAR(1), PASSWORT "
        "VARCHAR(20), "
        "TEXT_VOLKSSCHIESSEN VARCHAR(50), LAND_ORIG VARCHAR(50), BEZIRK_ORIG VARCHAR(50), BEWERB_ORIG "
        "INTEGER, "
        "SCHNITT_RUNDEN VARCHAR(1), FEST_DECK VARCHAR(1), FEST_TOTAL_ANZEIGEN VARCHAR(1), "
        "EHREN_ANZAHL_GESAMT INTEGER, "
        "ZUSCHLAG_ART VARCHAR(1), START_SERIENNR INTEGER, PUNKTEWERTUNG VARCHAR(1), PUNKTE_BETRAG DOUBLE "
        "PRECISION, "
        "PUNKTE_SCHUETZEN INTEGER, PUNKTE_TEXT VARCHAR(100), PUNKTE_SCHRITT INTEGER)",
        "ABZEICHEN (ABZEICHEN_NR INTEGER, BEZEICHNUNG VARCHAR(50))",
        "MUNITION (MUNITIONS_NR INTEGER, BEZEICHNUNG VARCHAR(50), HERSTELLER VARCHAR(50))",
        "KLASSEN (KLASSEN_NR INTEGER, BEZEICHNUNG VARCHAR(50), ALTER_VON INTEGER, ALTER_BIS INTEGER, "
        "KURZ_BEZEICHNUNG "
        "VARCHAR(1), UIT VARCHAR(1))",
        "RNDBEWER (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, BEZEICHNUNG VARCHAR(50), DATUM_VON "
        "TIMESTAMP, "
        "DATUM_BIS TIMESTAMP)",
        "TURNIER (WETTBEWERBS_NR INTEGER, TURNIERKLASSEN_NR INTEGER, SCHUSS INTEGER, FINALE VARCHAR(1), "
        "ANZAHL_IM_FINALE INTEGER, KLASSEN_NR INTEGER, DISZIPLIN VARCHAR(200), SCHUSS_PRO_SCHEIBE INTEGER, "
        "SCHEIBEN_TYPE "
        "INTEGER, BAND INTEGER, DISZIPLIN_MANNSCHAFT VARCHAR(200))",
        "MANNSCHA (WETTBEWERBS_NR INTEGER, MANNSCHAFTS_NR INTEGER, BEZEICHNUNG VARCHAR(50), KLASSEN_NR "
        "INTEGER)",
        "TEILNEHM (WETTBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, SCHUETZEN_NR INTEGER, KLASSEN_NR INTEGER, "
        "MANNSCHAFTS_NR INTEGER, SCHEIBE_VON INTEGER, SCHEIBE_BIS INTEGER, FINALE VARCHAR(1), "
        "FINAL_SCHEIBE_VON INTEGER, "
        "FINAL_SCHEIBE_BIS INTEGER, ZUSCHLAG INTEGER, VEREINS_NR INTEGER, ANREDE_NR INTEGER, ORTE_NR "
        "INTEGER, ZUNAME "
        "VARCHAR(60), VORNAME VARCHAR(60), GEB_DATUM TIMESTAMP, STRASSE VARCHAR(60), TEL_PRIVAT VARCHAR(30), "
        "TEL_FIRMA "
        "VARCHAR(30), FAX VARCHAR(50), MOBIL VARCHAR(50), EMAIL VARCHAR(200))",
        "VEREIN (VEREINS_NR INTEGER, BEZEICHNUNG VARCHAR(80))",
        "ANREDE (ANREDE_NR INTEGER, BEZEICHNUNG VARCHAR(20))",
        "ORTE (ORTE_NR INTEGER, PLZ VARCHAR(10), ORT VARCHAR(50), NATION VARCHAR(3))",
        "U_BEWERB (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, BEZEICHNUNG VARCHAR(50), WAFFE INTEGER, "
        "WERTUNGS_ART VARCHAR(1), SCHUSS_PRO_SERIE INTEGER, SERIEN_GEWERTET INTEGER, SERIEN_ERLAUBT INTEGER, "
        "SCHUSS_PRO_SCHEIBE INTEGER, BAND INTEGER, ZEILEN_GEDRUCKT INTEGER, MIN_SERIEN INTEGER, ZEHNTEL "
        "VARCHAR(1), " +
            cols("ANZ#1-4 INTEGER, VON#1-4 INTEGER, BIS#1-4 INTEGER") + ")",
        "FESTKLAS (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, KLASSEN_NR INTEGER, ALTERSKLASSE "
        "INTEGER, "
        "MIT_ZUSCHLAG VARCHAR(1), ZUSCHLAG DOUBLE PRECISION, ZUSCHLAG_ART VARCHAR(1), EXPORT_ANZAHL INTEGER)",
        "FESTMANN (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, MANNSCHAFTS_NR INTEGER, BEZEICHNUNG "
        "VARCHAR(50))",
        "FESTTEKA (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, KLASSEN_NR "
        "INTEGER, "
        "MANNSCHAFT VARCHAR(1), KOMBINIERT VARCHAR(1), IST_KOMBINIERT VARCHAR(1))",
        "FESTMTEI (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, MANNSCHAFTS_NR INTEGER, TEILNEHMER_NR "
        "INTEGER)",
        "RNDMTEI (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, MANNSCHAFTS_NR "
        "INTEGER, "
        "SCHEIBE_VON INTEGER, SCHEIBE_BIS INTEGER)",
        "DURCHG (WETTBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, " + cols(shots) + ")",
        "DURCHG2 (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, " + cols(shots) +
            ")",
        "SERIEN (WETTBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, UNTERBEWERBS_NR INTEGER, SERIEN_NR INTEGER, "
        "MANNSCHAFT "
        "VARCHAR(1), SCHEIBE_VON INTEGER, SCHEIBE_BIS INTEGER, SUMME DOUBLE PRECISION, KOMBINIERT "
        "VARCHAR(1), "
        "ORG_UNTERBEWERBS_NR INTEGER, ORG_SERIEN_NR INTEGER, SERIEN_NR_EXT VARCHAR(50), " +
            cols("R#1-60 DOUBLE PRECISION, X#1-60 DOUBLE PRECISION, Y#1-60 DOUBLE PRECISION, ANZ#1-10 "
                 "INTEGER") +
            ")",
        "ABZEICHZU (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, ABZEICHEN_NR "
        "INTEGER, DATUM "
        "TIMESTAMP)",
        "SERIEN_VERKAUF (WETTBEWERBS_NR INTEGER, UNTERBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, "
        "SERIEN_VERKAUF_NR "
        "INTEGER, STUECK INTEGER, DATUM TIMESTAMP, PREIS DOUBLE PRECISION, BEMERKUNG VARCHAR(100))",
        "MUNITION_VERKAUF (WETTBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, MUNITIONS_NR INTEGER, "
        "MUNITION_VERKAUF_NR "
        "INTEGER, STUECK INTEGER, DATUM TIMESTAMP, PREIS DOUBLE PRECISION, BEMERKUNG VARCHAR(100))",
        "FINALE (WETTBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, KLASSEN_NR INTEGER, BEZEICHNUNG "
        "VARCHAR(100), ZUNAME "
        "VARCHAR(60), VORNAME VARCHAR(60), VEREIN VARCHAR(80), RANG INTEGER, SUMME60 DOUBLE PRECISION, TOTAL "
        "DOUBLE "
        "PRECISION, " +
            cols("S#1-6 DOUBLE PRECISION, R#1-10 DOUBLE PRECISION, X#1-10 DOUBLE PRECISION, Y#1-10 DOUBLE "
                 "PRECISION, "
                 "T#1-10 DOUBLE PRECISION, ST#1-10 DOUBLE PRECISION, ANZ#1-10 INTEGER") +
            ", SCHLECKER DOUBLE PRECISION, FINAL_SUMME DOUBLE PRECISION, SCHNITT DOUBLE PRECISION, RANG_NEU "
            "INTEGER, "
            "STECHEN VARCHAR(1), SUMME_STECHEN DOUBLE PRECISION, SUMME_STECHEN_GESAMT DOUBLE PRECISION)",
        "EHREN (WETTBEWERBS_NR INTEGER, TEILNEHMER_NR INTEGER, WERTEN VARCHAR(1), " +
            cols("G#1-20 DOUBLE PRECISION, R#1-20 DOUBLE PRECISION, B#1-20 DOUBLE PRECISION") + ")",
    };
    QString script;
    for (const QString& t : tables)
        script += "CREATE TABLE " + t + ";\n";
    return script;
}

} // namespace torlind

class TorlindDb : public ExchangeDb {
protected:
    void SetUp() override {
        ExchangeDb::SetUp();
        setInstallation(platform::installation::TorlindPassword, "masterkey");
        torlindDb = std::make_unique<testsupport::TestDatabase>(torlind::schema());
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
        torlindDb.reset();
        ExchangeDb::TearDown();
    }
    data::Connection& tl() { return torlindDb->connection(); }
    // A Torlind competition of the kind, starting on the date.
    void tbewerb(int nr, int art, const QDate& von = QDate(2021, 5, 1), const QString& name = {}) {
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
        tl().execute(
            "insert into turnier (wettbewerbs_nr, turnierklassen_nr, schuss, finale, klassen_nr, disziplin, "
            "schuss_pro_scheibe, scheiben_type, band) values (:N, :T, 40, 'F', 5, 'LG', 1, 3, 1)",
            {{"N", nr}, {"T", t}});
    }

    std::unique_ptr<testsupport::TestDatabase> torlindDb;
};
