#!/usr/bin/python3
"""Writes db/schema.sql, db/rows.sql and db/tables.txt.

The result and work tables repeat the same columns for up to 100 shots,
series or members, so their DDL is generated here instead of typed by hand.
schema.sql (tables, views, indexes) and rows.sql (the rows a new database
comes with) are the files that are reviewed and run: regenerate them after
every change to this script and commit all three. The transfer-file template
is made from schema.sql alone, so its tables stay empty.

    /usr/bin/python3 db/gen_schema.py
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

INT = "INTEGER"
SMALL = "SMALLINT"
TS = "TIMESTAMP"
DATE = "DATE"
DBL = "DOUBLE PRECISION"
NUM = "NUMERIC(9,1)"
TXT = "BLOB SUB_TYPE TEXT"
BIN = "BLOB SUB_TYPE BINARY"


def V(n):
    return "VARCHAR(%d)" % n


NN = True  # marker: the column must be filled before a row is stored


def col(name, typ, notnull=False):
    return (name, typ, notnull)


def rng(prefix, lo, hi, typ, suffix=""):
    """Columns prefix+lo+suffix .. prefix+hi+suffix."""
    return [col("%s%d%s" % (prefix, i, suffix), typ) for i in range(lo, hi + 1)]


def down(prefix, hi, lo, typ, suffix=""):
    return [col("%s%d%s" % (prefix, i, suffix), typ) for i in range(hi, lo - 1, -1)]


MEMBERS = "ABCDEFGHIJKL"  # team member letters A (1st) .. L (12th)

MAX_NAME = 31  # identifier length limit of Firebird 3

tables = []  # (name, comment lines, columns, primary key, indexes, unique key)
views = []  # (name, comment lines, sql)


def table(name, comment, columns, pk=None, indexes=(), unique=None):
    """unique: a key for a table without primary key, whose columns are all
    NOT NULL: its rows are found by it and it is stored once, so that two
    stations storing one key at once wait for each other."""
    assert len(name) <= MAX_NAME, name
    seen = set()
    for c in columns:
        assert c[0] not in seen, (name, c[0])
        assert len(c[0]) <= MAX_NAME, c[0]
        seen.add(c[0])
    for ix in indexes:
        assert len(ix[0]) <= MAX_NAME, ix[0]
        for c in ix[1]:
            assert c in seen, (name, ix[0], c)
    if pk:
        for c in pk:
            assert c in seen, (name, c)
    if unique:
        assert not pk, name
        assert len("UQ_" + name) <= MAX_NAME, name
        required = {c[0] for c in columns if c[2]}
        for c in unique:
            assert c in required, (name, c)
        for ix in indexes:
            assert list(ix[1]) != list(unique), (name, ix[0])  # the key's own index serves
    tables.append((name, comment, columns, pk, list(indexes), unique))


def view(name, comment, sql):
    views.append((name, comment, sql))


# ---------------------------------------------------------------------------
# Master data and set-up tables
# ---------------------------------------------------------------------------

table("ANREDE", ["Salutations. The shooter's gender is taken from here."], [
    col("ANREDE_ID", INT, NN),
    col("TEXT", V(20), NN),
    col("GESCHLECHT", V(1), NN),
], pk=["ANREDE_ID"])

table("ORTE", ["Places."], [
    col("ORTE_ID", INT, NN),
    col("PLZ", V(6)),
    col("BEZEICHNUNG", V(30)),
    col("NATION", V(3)),
], pk=["ORTE_ID"])

table("VEREINE", ["Clubs."], [
    col("VEREIN_ID", INT, NN),
    col("BEZEICHNUNG", V(50), NN),
], pk=["VEREIN_ID"], indexes=[("IX_VEREINE_BEZEICHNUNG", ["BEZEICHNUNG"])])

table("KLASSEN", [
    "Age classes. UIT = 'T' marks an official class that only an installation",
    "with the UIT setting may change.",
], [
    col("KLASSEN_ID", INT, NN),
    col("BEZEICHNUNG", V(30), NN),
    col("ALTER_VON", SMALL),
    col("ALTER_BIS", SMALL),
    col("GESCHLECHT", V(10)),
    col("UIT", V(1)),
], pk=["KLASSEN_ID"], indexes=[("IX_KLASSEN_BEZEICHNUNG", ["BEZEICHNUNG"])])

table("MUNITION", ["Ammunition sold at festival shoots."], [
    col("MUNITION_ID", INT, NN),
    col("BEZEICHNUNG", V(50), NN),
    col("HERSTELLER", V(50)),
], pk=["MUNITION_ID"])

table("ABZEICHEN", ["Badges."], [
    col("ABZEICHEN_ID", INT, NN),
    col("BEZEICHNUNG", V(50), NN),
], pk=["ABZEICHEN_ID"])

table("EREIGNIS", [
    "Events. Every competition creates its own event (found by BEWERB_ID),",
    "which is detached (BEWERB_ID null) when the competition is deleted.",
], [
    col("EREIGNIS_ID", INT, NN),
    col("BEZEICHNUNG", V(50), NN),
    col("DATUM_VON", TS),
    col("DATUM_BIS", TS),
    col("BEWERB_ID", INT),
], pk=["EREIGNIS_ID"], indexes=[("IX_EREIGNIS_BEWERB", ["BEWERB_ID"])])

table("SCHUETZEN", [
    "The shooter register. GEB_DATUM holds 1 January 0100 until the real birth",
    "date is entered, so it is never null.",
], [
    col("SCHUETZEN_ID", INT, NN),
    col("ZUNAME", V(20), NN),
    col("VORNAME", V(20), NN),
    col("GEB_DATUM", TS, NN),
    col("ANREDE_ID", INT),
    col("TITEL", V(20)),
    col("STRASSE", V(30)),
    col("ORTE_ID", INT),
    col("TEL_PRIVAT", V(30)),
    col("TEL_FIRMA", V(30)),
    col("ERF_DATUM", TS),
    col("AEN_DATUM", TS),
    col("VEREIN_ID", INT, NN),
    col("BANK", V(50)),
    col("BLZ", V(10)),
    col("KTO_NR", V(20)),
    col("ABBUCHER", V(1)),
    col("SCHUETZEN_NUMMER", INT),
    col("FAX", V(50)),
    col("MOBIL", V(50)),
    col("EMAIL", V(200)),
    col("STATUS", V(1), NN),
    col("AUSWEISNUMMER", V(20)),
], pk=["SCHUETZEN_ID"], indexes=[
    ("IX_SCHUETZEN_NAME", ["ZUNAME", "VORNAME"]),
    ("IX_SCHUETZEN_VEREIN", ["VEREIN_ID"]),
])

table("SCHUETZEN_EREIGNIS", ["The events a shooter took part in."], [
    col("SCHUETZEN_ID", INT, NN),
    col("EREIGNIS_ID", INT, NN),
], pk=["SCHUETZEN_ID", "EREIGNIS_ID"],
    indexes=[("IX_SCHUETZEN_EREIGNIS_EREIGNIS", ["EREIGNIS_ID"])])

table("SCHEIBENTYP", [
    "Target types. The rows come with the database (end of this file) and no",
    "program edits them. Positions of hits are in the scoring machines' unit,",
    "1/100 mm from the centre of the target:",
    "  MAXIMAL       radius of the outermost drawn ring, in 1/100 mm.",
    "  DIFFERENZ     radius step from one drawn ring to the next, in 1/100 mm.",
    "  MAX_RINGE     number of rings drawn, outermost first.",
    "  FAKTOR        scale of the shot picture: a position p is drawn",
    "                p * 0.032 * FAKTOR report units from the centre. It is",
    "                chosen so that the outermost ring just fits the picture",
    "                (radius 199 units for one target, 99 units per cell of",
    "                the six-cell air-rifle sheet).",
    "  FAKTOR_DISAG  factor from the positions a Disag system delivers to",
    "                1/100 mm (1: they already are in 1/100 mm).",
    "  IZ_GRENZE     lowest decimal ring that counts as an inner ten. 0 or",
    "                null: no inner tens on this target.",
    "KURZBEZ 'LG' selects the six-cell shot picture, 'LG', 'LP' and 'KK' make",
    "the sheets show inner tens.",
], [
    col("SCHEIBENTYP_ID", INT, NN),
    col("KURZBEZ", V(10), NN),
    col("BEZEICHNUNG", V(30), NN),
    col("MAXIMAL", INT, NN),
    col("DIFFERENZ", INT, NN),
    col("FAKTOR", DBL, NN),
    col("FAKTOR_DISAG", DBL, NN),
    col("MAX_RINGE", SMALL, NN),
    col("AKTIV", V(1), NN),
    col("IZ_GRENZE", DBL),
], pk=["SCHEIBENTYP_ID"])

view("SCHUETZEN_V1", ["A shooter with the texts of salutation, place and club."], """\
CREATE VIEW SCHUETZEN_V1 (
    SCHUETZEN_ID, ZUNAME, VORNAME, GEB_DATUM, ANREDE, TITEL, STRASSE,
    NATION, PLZ, ORT, TEL_PRIVAT, TEL_FIRMA, ERF_DATUM, AEN_DATUM, VEREIN,
    BANK, BLZ, KTO_NR, ABBUCHER, SCHUETZEN_NUMMER, FAX, MOBIL, EMAIL,
    STATUS, GESCHLECHT, AUSWEISNUMMER)
AS SELECT
    s.SCHUETZEN_ID, s.ZUNAME, s.VORNAME, s.GEB_DATUM, a.TEXT, s.TITEL,
    s.STRASSE, o.NATION, o.PLZ, o.BEZEICHNUNG, s.TEL_PRIVAT, s.TEL_FIRMA,
    s.ERF_DATUM, s.AEN_DATUM, v.BEZEICHNUNG, s.BANK, s.BLZ, s.KTO_NR,
    s.ABBUCHER, s.SCHUETZEN_NUMMER, s.FAX, s.MOBIL, s.EMAIL, s.STATUS,
    a.GESCHLECHT, s.AUSWEISNUMMER
FROM SCHUETZEN s
    LEFT JOIN ANREDE a ON a.ANREDE_ID = s.ANREDE_ID
    LEFT JOIN ORTE o ON o.ORTE_ID = s.ORTE_ID
    LEFT JOIN VEREINE v ON v.VEREIN_ID = s.VEREIN_ID;""")

# ---------------------------------------------------------------------------
# Competitions, classes, teams, participants, finals
# ---------------------------------------------------------------------------

table("BEW_ART", [
    "Competition kinds. The rows come with the database, only rows with",
    "AKTIV = 'J' are offered. BUND, LAND, BEZIRK, GILDE and EXPORT are kept",
    "for old databases and read by nothing.",
], [
    col("BEW_ART_ID", INT, NN),
    col("BEZEICHNUNG", V(30), NN),
    col("AKTIV", V(1)),
    col("BUND", V(1)),
    col("LAND", V(1)),
    col("BEZIRK", V(1)),
    col("GILDE", V(1)),
    col("EXPORT", V(1)),
], pk=["BEW_ART_ID"])

table("BEWERB", [
    "One row per competition. BEWERB_ORIG, LAND_ORIG and BEZIRK_ORIG keep the",
    "competition's identity when it travels between installations.",
], [
    col("BEWERB_ID", INT, NN),
    col("BEZEICHNUNG", V(50), NN),
    col("DATUM_VON", TS),
    col("DATUM_BIS", TS),
    col("BEW_ART_ID", INT, NN),
    col("FINALE", V(1), NN),
    col("MANN_EINTEILUNG", SMALL, NN),
    col("SCHUSS_BILD", V(1), NN),
    col("LOGO", V(255)),
    col("VERANSTALTER", V(30)),
    col("STREICHER", SMALL),
    col("MANN_ANZAHL_GEWERTET", SMALL),
    col("MANN_SERIEN_GEWERTET", SMALL),
    col("MANN_ANZAHL_WERTUNGSART", SMALL),
    col("MANN_SERIEN_WERTUNGSART", SMALL),
    col("ZEHNTEL", V(1)),
    col("SCHNITT_BEI_RUNDEN", V(1)),
    col("PASSWORT", V(20)),
    col("TEXT_VOLKSSCHIESSEN", V(50)),
    col("LAND_ORIG", V(50)),
    col("BEZIRK_ORIG", V(50)),
    col("BEWERB_ORIG", INT),
    col("SCHNITT_RUNDEN", V(1)),
    col("FEST_DECK", V(1)),
    col("FEST_TOTAL_ANZEIGEN", V(1)),
    col("ZUSCHLAG_ART", V(1)),
    col("START_SERIENNR", INT),
    col("PUNKTEWERTUNG", V(1)),
    col("PUNKTE_BETRAG", DBL),
    col("PUNKTE_SCHUETZEN", INT),
    col("PUNKTE_TEXT", V(100)),
    col("PUNKTE_SCHRITT", INT),
    col("SERIEN_GROESSE", INT),
    col("FAKTOR_PISTOLE", DBL),
    col("FINALE2013", V(1)),
    col("DISAG_EXPORT", INT),
    col("MANNSCHAFTSWERTUNG", V(1), NN),
    col("STREICHER_MANNSCHAFT", SMALL),
    col("WERTUNGSART", V(1)),
    col("ANZAHL_BESTE_SERIEN", SMALL),
    col("ZUSCHLAG_EINZELWERTUNG", V(1)),
    col("ZUSCHLAG_MANNSCHAFTSWERTUNG", V(1)),
], pk=["BEWERB_ID"])

table("UNTERBEWERB", [
    "Sub-competitions: league and pistol rounds, the three positions, festival",
    "sub-competitions. ANZn/VONn/BISn are the four point blocks of the prize",
    "shooting rule.",
], [
    col("BEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("DATUM_VON", TS),
    col("DATUM_BIS", TS),
    col("SCHEIBENTYP_ID", INT),
    col("WERTUNGS_ART", V(1)),
    col("SCHUSS_PRO_SERIE", SMALL),
    col("SERIEN_GEWERTET", INT),
    col("SERIEN_ERLAUBT", INT),
    col("SCHUSS_PRO_SCHEIBE", SMALL),
    col("BAND", SMALL),
    col("ZEILEN_GEDRUCKT", SMALL),
    col("MIN_SERIEN", INT),
    col("ZEHNTEL", V(1)),
] + [c for n in range(1, 5) for c in (
    col("ANZ%d" % n, INT), col("VON%d" % n, INT), col("BIS%d" % n, INT))] + [
    col("BEZEICHNUNG", V(50)),
], pk=["BEWERB_ID", "UNTERBEWERB_ID"])

table("TURNIERKLASSEN", [
    "Classes of a competition, each on an age class. Festival and pistol",
    "competitions have one placeholder class 1 with DISZIPLIN 'DUMMY'.",
], [
    col("BEWERB_ID", INT, NN),
    col("TURNIERKLASSEN_ID", INT, NN),
    col("SCHUSS", SMALL, NN),
    col("FINALE", V(1), NN),
    col("ANZAHL_IM_FINALE", SMALL),
    col("KLASSEN_ID", INT, NN),
    col("DISZIPLIN", V(200), NN),
    col("SCHUSS_PRO_SCHEIBE", SMALL, NN),
    col("SCHEIBEN_TYPE_ID", INT),
    col("BAND", SMALL),
    col("DISZIPLIN_MANNSCHAFT", V(200)),
    col("ZEHNTEL", V(1)),
    col("SERIENGROESSE", INT),
    col("SORTIERUNG", INT),
    col("TEILERWERTUNG", V(1)),
    col("MIT_ZUSCHLAG", V(1)),
    col("ZUSCHLAG", DBL),
    col("ZUSCHLAG_ART", V(1)),
], pk=["BEWERB_ID", "TURNIERKLASSEN_ID"])

table("MANNSCHAFT", ["Teams of championship, league and muzzle-loader competitions."], [
    col("BEWERB_ID", INT, NN),
    col("MANNSCHAFT_ID", INT, NN),
    col("BEZEICHNUNG", V(40), NN),
    col("TURNIERKLASSEN_ID", INT, NN),
    col("HEIM_GAST", V(1)),
], pk=["BEWERB_ID", "MANNSCHAFT_ID"])

table("TEILNEHMER", [
    "Participants. SCHUETZEN_NR is unique within a competition. The data",
    "module checks that on every post, so the index below is not unique (a",
    "copy or import may pass through a duplicate).",
], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("SCHUETZEN_ID", INT, NN),
    col("SCHUETZEN_NR", INT, NN),
    col("TURNIERKLASSEN_ID", INT, NN),
    col("VEREIN_ID", INT, NN),
    col("MANNSCHAFT_ID", INT),
    col("SCHEIBE_VON", INT),
    col("SCHEIBE_BIS", INT),
    col("FINALE", V(1)),
    col("FINAL_SCHEIBE_VON", INT),
    col("FINAL_SCHEIBE_BIS", INT),
    col("ZUSCHLAG", SMALL),
    col("STANDARD_ERSATZ", V(1)),
], pk=["BEWERB_ID", "TEILNEHMER_ID"], indexes=[
    ("IX_TEILNEHMER_SCHUETZEN_NR", ["BEWERB_ID", "SCHUETZEN_NR"]),
    ("IX_TEILNEHMER_SCHUETZEN", ["SCHUETZEN_ID"]),
    ("IX_TEILNEHMER_KLASSE", ["BEWERB_ID", "TURNIERKLASSEN_ID"]),
])

table("RNDMTEI", ["League and three-position competitions: a participant in one round."], [
    col("BEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("MANNSCHAFT_ID", INT),
    col("SCHEIBE_VON", INT),
    col("SCHEIBE_BIS", INT),
], pk=["BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"],
    indexes=[("IX_RNDMTEI_TEILNEHMER", ["BEWERB_ID", "TEILNEHMER_ID"])])

table("PUNKTE", ["Points per rank, TYP 'E' individual, 'M' team."], [
    col("BEWERB_ID", INT, NN),
    col("TYP", V(1), NN),
    col("RANG", INT, NN),
    col("PUNKTE", INT, NN),
], pk=["BEWERB_ID", "TYP", "RANG"])

shots10 = rng("R", 1, 10, DBL) + rng("X", 1, 10, DBL) + rng("Y", 1, 10, DBL) + rng("T", 1, 10, DBL)

table("FINALE", ["Finalists of the final with shoot-off (rules before 2013)."], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("TURNIERKLASSEN_ID", INT),
    col("ZUNAME", V(30)),
    col("VORNAME", V(30)),
    col("VEREIN", V(50)),
    col("RANG", INT),
    col("SUMME60", DBL),
    col("TOTAL", DBL),
] + rng("S", 1, 6, DBL) + shots10 + [
    col("SCHLECKER", DBL),
    col("FINAL_SUMME", DBL),
] + down("ANZ", 10, 1, SMALL) + [
    col("SCHNITT", DBL),
    col("RANG_NEU", INT),
] + rng("ST", 1, 10, DBL) + [
    col("STECHEN", V(1)),
    col("SUMME_STECHEN", DBL),
    col("SUMME_STECHEN_GESAMT", DBL),
    col("FINALE", V(1)),
    col("ZEHNTEL", V(1)),
    col("SORTIERUNG", INT),
    col("BEZEICHNUNG", TXT),
], pk=["BEWERB_ID", "TEILNEHMER_ID"])

ELIM = list(range(8, 25, 2))  # shots after which the 24-shot final eliminates

table("FINALE2013", [
    "Finalists of the 24-shot elimination final. STn is the shoot-off shot at",
    "the elimination after shot n.",
], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("TURNIERKLASSEN_ID", INT),
    col("ZUNAME", V(30)),
    col("VORNAME", V(30)),
    col("VEREIN", V(50)),
    col("STANDNUMMER", INT),
] + rng("V_R", 1, 24, NUM) + rng("V_X", 1, 24, NUM) + rng("V_Y", 1, 24, NUM)
    + rng("V_T", 1, 24, NUM) + [
    col("VORRUNDE", NUM),
    col("TOTAL", NUM),
] + [col("ST%d" % n, NUM) for n in ELIM]
    + [c for n in ELIM for c in (
        col("ST%d_X" % n, NUM), col("ST%d_Y" % n, NUM), col("ST%d_T" % n, NUM))]
    + [col("OK%d" % n, V(1)) for n in ELIM] + [
    col("FINALE", V(1)),
    col("RANG", INT),
    col("BEZEICHNUNG", TXT),
], pk=["BEWERB_ID", "TEILNEHMER_ID"])

# The class text of lists: age-class name, discipline and shot count joined by
# blanks (30 + 1 + 200 + 1 + 6 = 238 characters at most).
CLASS_TEXT = "CAST(COALESCE(k.BEZEICHNUNG, '') || ' ' || tk.DISZIPLIN || ' ' || tk.SCHUSS AS VARCHAR(238))"

view("TURNIERKLASSEN_V1", ["A class with its age class and its class text."], """\
CREATE VIEW TURNIERKLASSEN_V1 (
    BEWERB_ID, TURNIERKLASSEN_ID, SCHUSS, FINALE, ANZAHL_IM_FINALE,
    KLASSEN_ID, DISZIPLIN, SCHUSS_PRO_SCHEIBE, SCHEIBEN_TYPE_ID, BAND,
    DISZIPLIN_MANNSCHAFT, SERIENGROESSE, SORTIERUNG, ALTER_VON, ALTER_BIS,
    BEZEICHNUNG, GESCHLECHT, UIT, KLASSEN_BEZEICHNUNG)
AS SELECT
    tk.BEWERB_ID, tk.TURNIERKLASSEN_ID, tk.SCHUSS, tk.FINALE,
    tk.ANZAHL_IM_FINALE, tk.KLASSEN_ID, tk.DISZIPLIN, tk.SCHUSS_PRO_SCHEIBE,
    tk.SCHEIBEN_TYPE_ID, tk.BAND, tk.DISZIPLIN_MANNSCHAFT, tk.SERIENGROESSE,
    tk.SORTIERUNG, k.ALTER_VON, k.ALTER_BIS, k.BEZEICHNUNG, k.GESCHLECHT,
    k.UIT,
    %s
FROM TURNIERKLASSEN tk
    LEFT JOIN KLASSEN k ON k.KLASSEN_ID = tk.KLASSEN_ID;""" % CLASS_TEXT)

view("TEILNEHMER_V1", [
    "A participant with shooter, club and class texts. KLASSE is the class",
    "text as in TURNIERKLASSEN_V1, KLASSE_BEZEICHNUNG the age-class name.",
    "ZUSCHLAG_ART is the handicap type of the participant's class.",
], """\
CREATE VIEW TEILNEHMER_V1 (
    BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_ID, SCHUETZEN_NR, MANNSCHAFT_ID,
    SCHEIBE_VON, SCHEIBE_BIS, ZUSCHLAG, ZUNAME, VORNAME, GEB_DATUM, ANREDE,
    STRASSE, PLZ, ORT, NATION, GESCHLECHT, VEREIN_BEZEICHNUNG, KLASSE,
    TURNIERKLASSEN_ID, VEREIN_ID, FINALE, STANDARD_ERSATZ, AUSWEISNUMMER,
    DISZIPLIN, SCHUSS, ZUSCHLAG_ART, KLASSE_BEZEICHNUNG)
AS SELECT
    t.BEWERB_ID, t.TEILNEHMER_ID, t.SCHUETZEN_ID, t.SCHUETZEN_NR,
    t.MANNSCHAFT_ID, t.SCHEIBE_VON, t.SCHEIBE_BIS, t.ZUSCHLAG,
    s.ZUNAME, s.VORNAME, s.GEB_DATUM, a.TEXT, s.STRASSE, o.PLZ,
    o.BEZEICHNUNG, o.NATION, a.GESCHLECHT, v.BEZEICHNUNG,
    %s,
    t.TURNIERKLASSEN_ID, t.VEREIN_ID, t.FINALE, t.STANDARD_ERSATZ,
    s.AUSWEISNUMMER, tk.DISZIPLIN, tk.SCHUSS, tk.ZUSCHLAG_ART, k.BEZEICHNUNG
FROM TEILNEHMER t
    LEFT JOIN SCHUETZEN s ON s.SCHUETZEN_ID = t.SCHUETZEN_ID
    LEFT JOIN ANREDE a ON a.ANREDE_ID = s.ANREDE_ID
    LEFT JOIN ORTE o ON o.ORTE_ID = s.ORTE_ID
    LEFT JOIN VEREINE v ON v.VEREIN_ID = t.VEREIN_ID
    LEFT JOIN TURNIERKLASSEN tk ON tk.BEWERB_ID = t.BEWERB_ID
        AND tk.TURNIERKLASSEN_ID = t.TURNIERKLASSEN_ID
    LEFT JOIN KLASSEN k ON k.KLASSEN_ID = tk.KLASSEN_ID;""" % CLASS_TEXT)

# ---------------------------------------------------------------------------
# Result rows and hand-correction audit
# ---------------------------------------------------------------------------

# A cleared shot carries Teiler 9999.9 (no Teiler).
RESULT_COLS = (rng("X", 1, 60, DBL) + rng("Y", 1, 60, DBL) + rng("R", 1, 60, DBL)
               + rng("SUMME", 1, 6, DBL) + [col("SUMME40", DBL), col("SUMME60", DBL)]
               + rng("T", 1, 60, DBL) + down("ANZ", 10, 7, SMALL)
               + [col("SCHLECKER", DBL), col("ANZ_IZ", SMALL)] + down("ANZ", 6, 1, SMALL)
               + [col("SCHLECKER2", NUM), col("SUMME_ZUSCHLAG", NUM)])

table("DURCHGANG", [
    "Results of championship, best-series championship and muzzle-loader:",
    "one row per participant, 60 shots (X, Y position, R ring, T Teiler).",
], [col("BEWERB_ID", INT, NN), col("TEILNEHMER_ID", INT, NN)] + RESULT_COLS,
    pk=["BEWERB_ID", "TEILNEHMER_ID"])

table("DURCHGANG2", ["League and three-position results: one row per participant and round."],
      [col("BEWERB_ID", INT, NN), col("UNTERBEWERB_ID", INT, NN),
       col("TEILNEHMER_ID", INT, NN)] + RESULT_COLS,
      pk=["BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"],
      indexes=[("IX_DURCHGANG2_TEILNEHMER", ["BEWERB_ID", "TEILNEHMER_ID"])])

table("DURCHGANG3", [
    "Pistol results: one row per participant, pistol event and round, whole",
    "rings only. A and B are the two halves (shots 1-5, 6-10) of a series.",
], [
    col("BEWERB_ID", INT, NN),
    col("PISTOLENBEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
] + rng("R", 1, 60, NUM) + rng("SUMME", 1, 6, NUM) + [
    col("SUMME40", NUM),
    col("SUMME60", NUM),
] + down("ANZ", 10, 1, SMALL) + [
    col("ANZ_IZ", SMALL),
    col("STOERUNG", INT),
] + rng("ANZ_IZ_SUMME", 1, 6, INT) + rng("ANZ_IZ_SUMME", 1, 6, INT, "A")
    + rng("ANZ_IZ_SUMME", 1, 6, INT, "B") + rng("SUMME", 1, 6, NUM, "A")
    + rng("SUMME", 1, 6, NUM, "B") + [
    col("SUMME20", NUM),
    col("SUMME30", NUM),
], pk=["BEWERB_ID", "PISTOLENBEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"],
    indexes=[("IX_DURCHGANG3_TEILNEHMER", ["BEWERB_ID", "TEILNEHMER_ID"])])

table("HANDEINGABE", [
    "Audit of hand-changed shots, one row per change, so no key. The old and",
    "new values are texts as the program formats numbers (decimal comma).",
    "UNTERBEWERB_ID and SERIEN_ID are 1 where the result row has no such",
    "level, SERIEN_ID is the pistol event for pistol rows.",
], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("SERIEN_ID", INT, NN),
    col("SCHUSS_NR", INT, NN),
    col("DATUM", TS, NN),
    col("R_ALT", V(10)),
    col("R_NEU", V(10)),
    col("T_ALT", V(10)),
    col("T_NEU", V(10)),
    col("X_ALT", V(10)),
    col("X_NEU", V(10)),
    col("Y_ALT", V(10)),
    col("Y_NEU", V(10)),
    col("PC_NAME", V(50)),
], indexes=[("IX_HANDEINGABE_SERIE",
             ["BEWERB_ID", "TEILNEHMER_ID", "UNTERBEWERB_ID", "SERIEN_ID"])])

view("DURCHGANG_V1", [
    "Championship result rows with participant, shooter, club and class. The",
    "class columns are those of the participant's class (null when the class",
    "is gone), KLASSE is the class text.",
], """\
CREATE VIEW DURCHGANG_V1 (
    BEWERB_ID, TEILNEHMER_ID, SCHUETZEN_ID, SCHUETZEN_NR, MANNSCHAFT_ID,
    VEREIN_ID, ZUSCHLAG, ZUNAME, VORNAME, GEB_DATUM, VEREIN_BEZEICHNUNG,
    TURNIERKLASSEN_ID, KLASSE, SORTIERUNG, SCHUSS, ZEHNTEL, ZUSCHLAG_ART,
    DISZIPLIN, SCHEIBEN_TYPE_ID, TEILERWERTUNG,
    %(cols)s)
AS SELECT
    d.BEWERB_ID, d.TEILNEHMER_ID, t.SCHUETZEN_ID, t.SCHUETZEN_NR,
    t.MANNSCHAFT_ID, t.VEREIN_ID, t.ZUSCHLAG, s.ZUNAME, s.VORNAME,
    s.GEB_DATUM, v.BEZEICHNUNG, t.TURNIERKLASSEN_ID,
    %(klasse)s,
    tk.SORTIERUNG, tk.SCHUSS, tk.ZEHNTEL, tk.ZUSCHLAG_ART, tk.DISZIPLIN,
    tk.SCHEIBEN_TYPE_ID, tk.TEILERWERTUNG,
    %(dcols)s
FROM DURCHGANG d
    JOIN TEILNEHMER t ON t.BEWERB_ID = d.BEWERB_ID
        AND t.TEILNEHMER_ID = d.TEILNEHMER_ID
    LEFT JOIN SCHUETZEN s ON s.SCHUETZEN_ID = t.SCHUETZEN_ID
    LEFT JOIN VEREINE v ON v.VEREIN_ID = t.VEREIN_ID
    LEFT JOIN TURNIERKLASSEN tk ON tk.BEWERB_ID = t.BEWERB_ID
        AND tk.TURNIERKLASSEN_ID = t.TURNIERKLASSEN_ID
    LEFT JOIN KLASSEN k ON k.KLASSEN_ID = tk.KLASSEN_ID;""")  # filled in below

# ---------------------------------------------------------------------------
# Festival, honour-target and pistol tables
# ---------------------------------------------------------------------------

table("FESTKLASSEN", ["Classes of a festival sub-competition."], [
    col("BEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("FESTKLASSEN_ID", INT, NN),
    col("MIT_ZUSCHLAG", V(1)),
    col("ZUSCHLAG", DBL),
    col("ZUSCHLAG_ART", V(1)),
    col("EXPORT_ANZAHL", SMALL),
    col("KLASSEN_ID", INT, NN),
    col("SORTIERUNG", INT),
    col("ANZAHL_PREISE", INT),
], pk=["BEWERB_ID", "UNTERBEWERB_ID", "FESTKLASSEN_ID"])

table("FESTMANNSCHAFT", ["Festival teams."], [
    col("BEWERB_ID", INT, NN),
    col("MANNSCHAFT_ID", INT, NN),
    col("BEZEICHNUNG", V(40), NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("FESTKLASSEN_ID", INT),
], pk=["BEWERB_ID", "MANNSCHAFT_ID"])

table("FESTMANNSCHAFTTEILNEHMER", [
    "Members of festival teams: a participant is in at most one team of a",
    "sub-competition.",
], [
    col("BEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("MANNSCHAFT_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
], indexes=[
    ("IX_FESTMANNSCHAFTTN_TEAM", ["BEWERB_ID", "UNTERBEWERB_ID", "MANNSCHAFT_ID"]),
    ("IX_FESTMANNSCHAFTTN_TEILNEHMER", ["BEWERB_ID", "TEILNEHMER_ID"]),
], unique=["BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"])

table("FESTTEILNEHMERKLASSEN", [
    "A participant's entry in a festival sub-competition, in one of its",
    "classes: one entry per sub-competition. KOMBINIERT is the",
    "sub-competition his series may be combined into.",
], [
    col("BEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("FESTKLASSEN_ID", INT, NN),
    col("MANNSCHAFT", V(1)),
    col("KOMBINIERT", INT),
    col("IST_KOMBINIERT", V(1), NN),
    col("RANG", INT),
], unique=["BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"])

# Index names of this table must not end in _FK3: the update installer takes
# an index of that name as the mark of an old database that already ran the
# first change scripts.
table("FESTABZEICHENTEILNEHMER", [
    "Badges awarded at a festival shoot: each badge once per participant",
    "and sub-competition.",
], [
    col("BEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("ABZEICHEN_ID", INT, NN),
    col("DATUM", TS, NN),
], indexes=[("IX_FESTABZEICHEN_TEILNEHMER",
             ["BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"])],
   unique=["BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID", "ABZEICHEN_ID"])

table("FESTSERIEN", [
    "One festival series. A combined copy (KOMBINIERT 'Z') points to its",
    "source series through ORG_UNTERBEWERB_ID and ORG_SERIEN_ID.",
], [
    col("BEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("SERIEN_ID", SMALL, NN),
    col("MANNSCHAFT", V(1)),
    col("SCHEIBE_VON", INT),
    col("SCHEIBE_BIS", INT),
    col("SUMME", NUM),
] + rng("ANZ", 1, 10, SMALL) + [
    col("ORG_UNTERBEWERB_ID", INT),
    col("ORG_SERIEN_ID", SMALL),
    col("KOMBINIERT", V(1)),
    col("ANZ_IZ", SMALL),
    col("SERIEN_ID_EXT", INT),
    col("SCHLECKER", NUM),
    col("SCHLECKER2", NUM),
] + rng("R", 1, 60, NUM) + rng("X", 1, 60, NUM) + rng("Y", 1, 60, NUM) + rng("T", 1, 60, NUM) + [
    col("GEDRUCKT", V(1)),
    col("KEY_EXTERN", V(50)),
], pk=["BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID", "SERIEN_ID"], indexes=[
    ("IX_FESTSERIEN_TEILNEHMER", ["BEWERB_ID", "TEILNEHMER_ID"]),
    ("IX_FESTSERIEN_EXT", ["BEWERB_ID", "SERIEN_ID_EXT"]),
    ("IX_FESTSERIEN_ORG", ["BEWERB_ID", "ORG_UNTERBEWERB_ID"]),
])

table("SERIEN_VERKAUF", ["Series sold to a participant."], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("SERIEN_VERKAUF_ID", INT, NN),
    col("STUECK", INT, NN),
    col("DATUM", TS, NN),
    col("PREIS", DBL, NN),
    col("BEMERKUNG", V(100)),
    col("UNTERBEWERB_ID", INT),
], pk=["BEWERB_ID", "TEILNEHMER_ID", "SERIEN_VERKAUF_ID"])

table("MUNITION_VERKAUF", ["Ammunition sold to a participant."], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("MUNITIONS_ID", INT, NN),
    col("MUNITION_VERKAUF_ID", INT, NN),
    col("STUECK", INT, NN),
    col("DATUM", TS, NN),
    col("PREIS", DBL, NN),
    col("BEMERKUNG", V(100)),
], pk=["BEWERB_ID", "TEILNEHMER_ID", "MUNITION_VERKAUF_ID"])

table("EHRENBEWERB", ["Honour targets of a competition (every kind)."], [
    col("BEWERB_ID", INT, NN),
    col("EHRENBEWERB_ID", INT, NN),
    col("BEZEICHNUNG", V(50), NN),
    col("SCHEIBEN_TYPE_ID", INT, NN),
    col("SCHUSS_PRO_SCHEIBE", SMALL, NN),
    col("BAND", SMALL, NN),
    col("TEILER_WERT_ART", SMALL, NN),
    col("TEILER_SORTIERUNG", V(1), NN),
    col("TEILER_DEZIMALEN", SMALL, NN),
    col("EHREN_ANZAHL_GESAMT", SMALL, NN),
    col("FAKTOR_PISTOLE", DBL, NN),
    col("ANZAHL_PREISE", INT),
    col("BEZUGSTEILER", NUM),
], pk=["BEWERB_ID", "EHRENBEWERB_ID"])

table("EHRENSCHUSS", [
    "Honour shots. KEY_EXTERN marks shots imported from a scoring system, so",
    "that a repeated import replaces them.",
], [
    col("BEWERB_ID", INT, NN),
    col("EHRENBEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("SCHUSS_NR", INT, NN),
    col("R", DBL),
    col("T", DBL),
    col("X", DBL),
    col("Y", DBL),
    col("KEY_EXTERN", V(50)),
], pk=["BEWERB_ID", "EHRENBEWERB_ID", "TEILNEHMER_ID", "SCHUSS_NR"])

table("EHRENERGEBNIS", ["Honour-target results."], [
    col("BEWERB_ID", INT, NN),
    col("EHRENBEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("RANG", INT),
], unique=["BEWERB_ID", "EHRENBEWERB_ID", "TEILNEHMER_ID"])

table("PISTOLENBEWERB", [
    "Pistol events, one discipline (ART: SGKP, FP, SP, ZF, OSP, STD) each.",
], [
    col("BEWERB_ID", INT, NN),
    col("PISTOLENBEWERB_ID", INT, NN),
    col("BEZEICHNUNG", V(50), NN),
    col("ART", V(10), NN),
], pk=["BEWERB_ID", "PISTOLENBEWERB_ID"])

table("PISTOLENKLASSEN", ["Classes of a pistol event."], [
    col("BEWERB_ID", INT, NN),
    col("PISTOLENBEWERB_ID", INT, NN),
    col("PISTOLENKLASSEN_ID", INT, NN),
    col("KLASSEN_ID", INT, NN),
    col("SCHUSS", INT, NN),
    col("SORTIERUNG", INT),
], pk=["BEWERB_ID", "PISTOLENBEWERB_ID", "PISTOLENKLASSEN_ID"])

table("PISTOLENMANNSCHAFT", ["Pistol teams."], [
    col("BEWERB_ID", INT, NN),
    col("PISTOLENBEWERB_ID", INT, NN),
    col("MANNSCHAFT_ID", INT, NN),
    col("PISTOLENKLASSEN_ID", INT, NN),
    col("BEZEICHNUNG", V(40), NN),
], pk=["BEWERB_ID", "PISTOLENBEWERB_ID", "MANNSCHAFT_ID"])

table("PISTOLENMANNSCHAFTTEILNEHMER", [
    "A pistol participant in one round: team and targets.",
], [
    col("BEWERB_ID", INT, NN),
    col("PISTOLENBEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("MANNSCHAFT_ID", INT),
    col("SCHEIBE_VON", INT),
    col("SCHEIBE_BIS", INT),
], unique=["BEWERB_ID", "PISTOLENBEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"])

table("PISTOLEN_TEILNEHMER_BEWERB", ["A participant's entry in a pistol event."], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("PISTOLENBEWERB_ID", INT, NN),
    col("PISTOLENKLASSEN_ID", INT, NN),
], indexes=[("IX_PISTOLEN_TN_TEILNEHMER", ["BEWERB_ID", "TEILNEHMER_ID"])],
   unique=["BEWERB_ID", "PISTOLENBEWERB_ID", "TEILNEHMER_ID"])

# ---------------------------------------------------------------------------
# Logs, settings, translation, conversion
# ---------------------------------------------------------------------------

table("REPORT_LOG", [
    "Printed result lists for the report display. REPORT is the prepared",
    "report as the report engine saves it. Rows of earlier days are deleted",
    "when Zelvo opens the database.",
], [
    col("REPORT_LOG_ID", INT, NN),
    col("DATUM", TS, NN),
    col("BEWERB_BEZEICHNUNG", V(50), NN),
    col("UNTERBEWERB_BEZEICHNUNG", V(50), NN),
    col("TITEL", V(200), NN),
    col("REPORT", BIN),
], pk=["REPORT_LOG_ID"], indexes=[("IX_REPORT_LOG_DATUM", ["DATUM"])])

table("SCHUSS_LOG", [
    "Targets for the shot display, with the target-type values copied from",
    "SCHEIBENTYP. GELESEN belongs to the display server and is never written",
    "by Zelvo. Rows of earlier days are deleted when Zelvo opens the database.",
], [
    col("SCHUSS_LOG_ID", INT, NN),
    col("BEWERB_BEZEICHNUNG", V(50), NN),
    col("UNTERBEWERB_BEZEICHNUNG", V(50), NN),
    col("SCHUETZEN_NR", INT, NN),
    col("ZUNAME", V(20), NN),
    col("VORNAME", V(20), NN),
    col("VEREIN_BEZEICHNUNG", V(50), NN),
    col("KURZBEZ", V(10), NN),
    col("MAXIMAL", INT, NN),
    col("DIFFERENZ", INT, NN),
    col("FAKTOR", DBL, NN),
    col("FAKTOR_DISAG", DBL, NN),
    col("IZ_GRENZE", DBL),
    col("BAND", V(1)),
    col("WINKEL_BAND", INT),
] + rng("X", 1, 60, DBL) + rng("Y", 1, 60, DBL) + rng("R", 1, 60, DBL) + rng("T", 1, 60, DBL) + [
    col("DISAG", V(1)),
    col("GELESEN", DATE),
    col("KLASSEN_BEZEICHNUNG", V(200), NN),
    col("SERIENGROESSE", INT),
    col("DATUM", TS, NN),
    col("ZEHNTEL", V(1)),
], pk=["SCHUSS_LOG_ID"], indexes=[("IX_SCHUSS_LOG_DATUM", ["DATUM"])])

table("KONFIG", [
    "Settings: PC is the computer name, or '$$GLOBAL$$' for settings shared by",
    "all workstations. VAR is the key in upper case, WERT the value as text.",
], [
    col("PC", V(100), NN),
    col("VAR", V(100), NN),
    col("WERT", TXT),
], pk=["PC", "VAR"])

table("ERRORS", ["Error records."], [
    col("DATUM_ZEIT", TS, NN),
    col("CODE", INT),
    col("TABELLE", V(50)),
    col("PROGRAMM", V(50)),
    col("PROZEDUR", V(50)),
    col("TEXT", V(240)),
    col("CLASS_NAME", V(255)),
    col("SENDER", V(240)),
], indexes=[("IX_ERRORS_DATUM_ZEIT", ["DATUM_ZEIT"])])

table("UEBERSETZUNG", ["Translated captions, per form (MASKE) and control."], [
    col("MASKE", V(100), NN),
    col("CONTROL", V(100), NN),
    col("TEXT_SPRACHE1", V(200), NN),
    col("TEXT_SPRACHE2", V(200)),
], pk=["MASKE", "CONTROL"])

table("UEBERSETZUNG_TEXT", ["Translated message texts, keyed by the untranslated text."], [
    col("TEXT_SPRACHE1", V(200), NN),
    col("TEXT_SPRACHE2", V(200)),
], pk=["TEXT_SPRACHE1"])

table("KONVERT_MITGLIED", ["Member numbers of the legacy club program and the shooters made from them."], [
    col("MITGLIEDS_NR", INT, NN),
    col("SCHUETZEN_ID", INT, NN),
], indexes=[
    ("IX_KONVERT_MITGLIED_SCHUETZEN", ["SCHUETZEN_ID"]),
    ("IX_KONVERT_MITGLIED_NR", ["MITGLIEDS_NR"]),
])

table("KONVERT_BEWERB", ["Competition numbers of the legacy club program and the competitions made from them."], [
    col("BEWERB_ID", INT, NN),
    col("WETTBEWERBS_NR", INT, NN),
], indexes=[
    ("IX_KONVERT_BEWERB_BEWERB", ["BEWERB_ID"]),
    ("IX_KONVERT_BEWERB_NR", ["WETTBEWERBS_NR"]),
])

# ---------------------------------------------------------------------------
# Work tables. A list printer empties one (all competitions) and refills it
# before every list, so their rows live only as long as one list. Class keys
# are often stored inverted (2147483647 minus the class id) so that a
# descending order gives ascending class ids.
# ---------------------------------------------------------------------------

GESAMT_HEAD = [
    col("DISZIPLIN", TXT),
    col("RANG", INT),
    col("ZUNAME", V(30)),
    col("VORNAME", V(30)),
    col("VEREIN", V(50)),
    col("SUMME60", DBL),
] + rng("SUMME", 1, 6, DBL) + down("ANZ", 10, 1, SMALL) + [
    col("ANZ_IZ", SMALL),
    col("DATUM_VON", TS),
    col("DATUM_BIS", TS),
    col("BEZEICHNUNG", V(100)),
    col("TURNIERKLASSEN_ID", INT),
    col("SCHNITT", DBL),
    col("PUNKTE", INT),
]

table("GESAMT", ["Individual lists of championship, league, pistol and muzzle-loader."],
      [col("BEWERB_ID", INT, NN), col("TEILNEHMER_ID", INT, NN)] + GESAMT_HEAD + [
          col("ANZ_IZ_BESTE", INT),
          col("ZEHNTEL", V(1)),
          col("SORTIERUNG", INT),
          col("STOERUNG", INT),
      ] + rng("ANZ_IZ_SUMME", 1, 6, INT) + rng("ANZ_IZ_SUMME", 1, 6, INT, "A")
      + rng("ANZ_IZ_SUMME", 1, 6, INT, "B") + rng("SUMME", 1, 6, NUM, "A")
      + rng("SUMME", 1, 6, NUM, "B") + [
          col("SUMME20", NUM),
          col("SUMME30", NUM),
          col("T1", NUM),
          col("PISTOLENBEWERB", V(50)),
      ], indexes=[("IX_GESAMT", ["BEWERB_ID", "TEILNEHMER_ID"])])

table("RUNDENGESAMT", ["League round lists: one row per participant and round."],
      [col("BEWERB_ID", INT, NN), col("UNTERBEWERB_ID", INT, NN),
       col("TEILNEHMER_ID", INT, NN)] + GESAMT_HEAD + [
          col("VEREIN_ID", INT),
          col("WERTKLASSEN_ID", INT),
          col("SORTIERUNG", INT),
      ], indexes=[("IX_RUNDENGESAMT", ["BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"])])

table("RNDDATEN", [
    "League and pistol standings over rounds, one row per participant: Rn the",
    "result of round n, Gn the n-th counted result, Pn and RPn their points.",
], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("TURNIERKLASSEN_ID", INT, NN),
    col("WERTKLASSEN_ID", INT, NN),
    col("MANNSCHAFT_ID", INT),
    col("RANG", INT),
    col("ZUNAME", V(30)),
    col("VORNAME", V(30)),
    col("VEREIN_ID", INT),
    col("GESAMT", DBL),
] + rng("G", 1, 60, DBL) + rng("R", 1, 60, DBL) + [
    col("SCHNITT", DBL),
    col("ANZ_IZ", SMALL),
    col("PUNKTE", INT),
] + rng("P", 1, 60, INT) + rng("RP", 1, 60, INT) + [
    col("PUNKTEGESAMT", INT),
    col("DISZIPLIN", V(250)),
    col("NAME", V(70)),
    col("SORTIERUNG", INT),
    col("ZEHNTEL", V(1)),
    col("PISTOLENBEWERB", V(50)),
], pk=["BEWERB_ID", "TEILNEHMER_ID"])

table("GESFIN", ["Championship list with final."], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("RANG", INT),
    col("ZUNAME", V(30)),
    col("VORNAME", V(30)),
    col("VEREIN", V(50)),
    col("SUMME60", DBL),
] + rng("SUMME", 1, 6, DBL) + down("ANZ", 10, 1, SMALL) + [
    col("DATUM_VON", TS),
    col("DATUM_BIS", TS),
    col("BEZEICHNUNG", V(100)),
    col("TURNIERKLASSEN_ID", INT),
    col("FINALE", DBL),
    col("SUMME_STECHEN_GESAMT", DBL),
    col("SUMME_STECHEN", DBL),
    col("ANZ_IZ", SMALL),
    col("TOTAL", DBL),
    col("ZEHNTEL", V(1)),
    col("SORTIERUNG", INT),
    col("DISZIPLIN", TXT),
], indexes=[("IX_GESFIN", ["BEWERB_ID", "TEILNEHMER_ID"])])


def team_cols(with_iz):
    """The team-list columns after the key columns."""
    cols = [
        col("TURNIERKLASSEN_ID", INT),
        col("KLASSEN_NAME", V(250)),
        col("BEZEICHNUNG", V(100)),
        col("RANG", INT),
        col("GESAMT", DBL),
    ] + rng("SUMSERIE", 1, 6, DBL)
    # Series k of member m is S<k><m>, member by member: S1A..S6A, S1B..S6B ...
    cols += [col("S%d%s" % (k, m), DBL) for m in MEMBERS for k in range(1, 7)]
    cols += rng("GES", 1, 12, DBL) + [col("SCHUSS", DBL)]
    cols += rng("T", 1, 12, V(50))  # member names: surname, blank, first name
    cols += rng("R", 1, 60, DBL) + [col("SCHNITT", DBL)]
    cols += down("ANZ", 10, 1, INT) + [col("PUNKTE", INT)]
    if with_iz:
        cols += [col("ANZ_IZ", INT)] + rng("ANZ_IZ", 1, 12, INT)
    cols += [col("ZEHNTEL", V(1)), col("SORTIERUNG", INT)]
    return cols


table("MANNSCHAFTSAUSWERTUNG", [
    "Team lists of every kind: up to 12 counted members, Tn their names,",
    "GESn their totals, S<series><member> their series, Rn per-round values.",
], [col("BEWERB_ID", INT, NN), col("MANNSCHAFT_ID", INT, NN)] + team_cols(True),
    indexes=[("IX_MANNSCHAFTSAUSWERTUNG", ["BEWERB_ID", "MANNSCHAFT_ID"])])

table("MANAUSPUNKTE", ["League team points: one row per team and round."],
      [col("BEWERB_ID", INT, NN), col("UNTERBEWERB_ID", INT, NN),
       col("TEILNEHMER_ID", INT), col("MANNSCHAFT_ID", INT, NN)] + team_cols(False),
      indexes=[("IX_MANAUSPUNKTE", ["BEWERB_ID", "UNTERBEWERB_ID", "MANNSCHAFT_ID"])])


def side(p):
    return ([col(p + c[0], c[1]) for c in rng("R", 1, 60, DBL) + rng("SUMME", 1, 6, DBL)] + [
        col(p + "SUMME40", DBL),
        col(p + "SUMME60", DBL),
        col(p + "SCHUETZEN_NR", INT),
        col(p + "TURNIERKLASSEN_ID", INT),
        col(p + "NAME", V(50)),
        col(p + "ZUSCHLAG", SMALL),
        col(p + "SCHUSS", SMALL),
        col(p + "ZEHNTEL", V(1)),
        col(p + "AUSWEISNUMMER", V(20)),
        col(p + "STANDARD_ERSATZ", V(1)),
        col(p + "TEILNEHMER_ID", INT),
        col(p + "GEBJAHR", INT),
        col(p + "SCHEIBE_VON", INT),
        col(p + "DISZIPLIN", V(250)),
        col(p + "MANNSCHAFT", V(40)),
    ])


table("MANNSCHAFTSVERGLEICHSKAMPF", [
    "Championship team comparison: line SATZNUMMER pairs the n-th home (H_)",
    "with the n-th guest (G_) shooter.",
], [col("SATZNUMMER", INT, NN), col("BEWERB_ID", INT, NN)] + side("H_") + side("G_"),
    indexes=[("IX_MANNSCHAFTSVERGLEICHSKAMPF", ["BEWERB_ID", "SATZNUMMER"])])

table("EHRENAUS", ["Honour-target and best-Teiler lists, one row per participant."], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("NAME", V(50)),
    col("VEREIN", V(50)),
] + rng("T", 1, 5, DBL) + [
    col("SUMME", DBL),
    col("RANG", INT),
    col("PUNKTE", DBL),
    col("BEZUGSTEILER", NUM),
], pk=["BEWERB_ID", "TEILNEHMER_ID"])

table("FESTGESAMT", [
    "Festival overall lists: Sn the value in series slot n, Dn its deck key",
    "(the block sums as text, compared for tie-breaks).",
], [
    col("BEWERB_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
    col("ZUNAME", V(30)),
    col("VORNAME", V(30)),
    col("VEREIN", V(50)),
    col("SUMME", NUM),
] + rng("S", 1, 100, NUM) + rng("D", 1, 100, V(100))
    + [col("ANZ_%dER" % n, SMALL) for n in range(10, 0, -1)] + [
    col("DATUM_VON", TS),
    col("DATUM_BIS", TS),
    col("BEZEICHNUNG", V(50)),
    col("KLASSEN_ID", INT),
    col("EXPORT_ANZAHL", SMALL),
    col("ANZ_IZ", SMALL),
    col("DISZIPLIN", V(200)),
    col("RANG", INT),
    col("SORTIERUNG", INT),
    col("UNTERBEWERB", V(50)),
], pk=["BEWERB_ID", "TEILNEHMER_ID"])

table("FESTMANNSCHAFTAUSWERTUNG", ["Festival team lists: the series values of one team member."], [
    col("BEWERB_ID", INT, NN),
    col("UNTERBEWERB_ID", INT, NN),
    col("MANNSCHAFT_ID", INT, NN),
    col("TEILNEHMER_ID", INT, NN),
] + rng("S", 1, 100, NUM) + [col("SUMME", NUM)] + rng("D", 1, 6, NUM),
    indexes=[("IX_FESTMANNSCHAFTAUSWERTUNG",
              ["BEWERB_ID", "UNTERBEWERB_ID", "MANNSCHAFT_ID", "TEILNEHMER_ID"])])

table("SERIEN_TEMP", ["Best-series sorts: the six series of one result row."], [
    col("SERIEN_ID", INT),
    col("SUMME", NUM),
    col("ANZ_IZ", SMALL),
] + down("ANZ", 10, 1, SMALL) + rng("R", 1, 10, NUM) + rng("X", 1, 10, NUM)
    + rng("Y", 1, 10, NUM) + rng("T", 1, 10, NUM))

table("ASCII_EXPORT_EINZEL", ["Fixed-layout list export."], [
    col("BEWERB_ID", INT),
    col("UNTERBERWERB_BEZEICHNUNG", V(100)),
    col("DISZIPLIN", TXT),
    col("RANG", INT),
    col("TEILNEHMER_ID", INT),
    col("SUMME", DBL),
])

view("ASCII_EXPORT_EINZEL_V1", [
    "The export rows with the participant's address. DISZIPLIN is given as",
    "text here because a blob cannot be sorted.",
], """\
CREATE VIEW ASCII_EXPORT_EINZEL_V1 (
    BEWERB_ID, UNTERBERWERB_BEZEICHNUNG, DISZIPLIN, RANG, TEILNEHMER_ID,
    SUMME, ZUNAME, VORNAME, STRASSE, NATION, PLZ, ORT)
AS SELECT
    e.BEWERB_ID, e.UNTERBERWERB_BEZEICHNUNG,
    CAST(e.DISZIPLIN AS VARCHAR(300)), e.RANG, e.TEILNEHMER_ID, e.SUMME,
    t.ZUNAME, t.VORNAME, t.STRASSE, t.NATION, t.PLZ, t.ORT
FROM ASCII_EXPORT_EINZEL e
    LEFT JOIN TEILNEHMER_V1 t ON t.BEWERB_ID = e.BEWERB_ID
        AND t.TEILNEHMER_ID = e.TEILNEHMER_ID
ORDER BY 3, 4;""")

# DURCHGANG_V1 carries every column of the result row after the joined ones.
_dg = [c[0] for c in RESULT_COLS]
for i, (name, comment, sql) in enumerate(views):
    if name == "DURCHGANG_V1":
        def wrap(items, prefix=""):
            lines, line = [], "   "
            for it in items:
                piece = " " + prefix + it + ","
                if len(line) + len(piece) > 76:
                    lines.append(line)
                    line = "   "
                line += piece
            lines.append(line)
            return "\n".join(lines).rstrip(",")
        views[i] = (name, comment, sql % {
            "cols": wrap(_dg).strip(),
            "klasse": CLASS_TEXT,
            "dcols": wrap(_dg, "d.").strip(),
        })

# ---------------------------------------------------------------------------
# Shipped rows
# ---------------------------------------------------------------------------

BEW_ART_ROWS = [
    (1, "Meisterschaft"),
    (3, "Beste Serie"),
    (6, "Rundenwettkampf"),
    (7, "3-Stellungskampf"),
    (10, "Festschießen"),
    (12, "Vorderlader"),
    (13, "Pistolenschießen"),
]

ANREDE_ROWS = [(1, "Herr", "M"), (2, "Frau", "W")]

# Official age classes: age on the last day of the competition.
KLASSEN_ROWS = [
    (1, "Schüler", 12, 14, "M"),
    (2, "Schülerinnen", 12, 14, "W"),
    (3, "Jugend männlich", 15, 16, "M"),
    (4, "Jugend weiblich", 15, 16, "W"),
    (5, "Junioren", 17, 20, "M"),
    (6, "Juniorinnen", 17, 20, "W"),
    (7, "Männer", 21, 45, "M"),
    (8, "Damen", 21, 45, "W"),
    (9, "Altersklasse Männer", 46, 55, "M"),
    (10, "Altersklasse Damen", 46, 55, "W"),
    (11, "Senioren", 56, 120, "M"),
    (12, "Seniorinnen", 56, 120, "W"),
]

# id, KURZBEZ, BEZEICHNUNG, MAXIMAL, DIFFERENZ, FAKTOR, FAKTOR_DISAG,
# MAX_RINGE, IZ_GRENZE
SCHEIBENTYP_ROWS = [
    (1, "KK", "Kleinkaliber 50 m", 7720, 800, 0.8, 1.0, 10, 10.3),
    (2, "LP", "Luftpistole 10 m", 7775, 800, 0.8, 1.0, 10, 10.4),
    (3, "LG", "Luftgewehr 10 m", 2275, 250, 1.35, 1.0, 10, 10.2),
    (4, "P25", "Pistole 25/50 m Präzision", 25000, 2500, 0.248, 1.0, 10, 10.5),
    (5, "P25S", "Pistole 25 m Schnellfeuer", 25000, 4000, 0.248, 1.0, 6, 10.6),
    (6, "VL", "Vorderlader", 25000, 2500, 0.248, 1.0, 10, 0.0),
]

SCHEIBENTYP_NOTE = [
    "Target types, after the ISSF targets (ring diameters and widths):",
    "  1 KK   50 m rifle: ring 1 154.4 mm, ring width 8 mm, ten 10.4 mm.",
    "  2 LP   10 m air pistol: ring 1 155.5 mm, ring width 8 mm, ten 11.5 mm.",
    "  3 LG   10 m air rifle: ring 1 45.5 mm, ring width 2.5 mm, ten 0.5 mm.",
    "  4 P25  25 m precision / 50 m pistol: ring 1 500 mm, width 25 mm.",
    "  5 P25S 25 m rapid fire: rings 5 to 10 drawn, ring 5 500 mm, width 40 mm.",
    "  6 VL   muzzle-loader, shot on the 25 m precision target, whole rings,",
    "         so no inner tens.",
    "IZ_GRENZE: the decimal ring of the centre distance at which a hit touches",
    "the inner-ten ring (LG: the ten dot shot out), rounded to a tenth: LG",
    "2.0 mm of 2.5 mm per ring gives 10.2, LP (5 mm inner ten, 4.5 mm pellet)",
    "10.4, KK (5 mm inner ten, 5.6 mm bullet) 10.3, P25 10.5, P25S 10.6.",
    "FAKTOR: LG 2275 * 0.032 * 1.35 = 98 units fit a 200-unit cell, the single",
    "targets about 198 of the 199-unit picture radius.",
    "Id 3 (LG) is the target of new classes and honour targets, id 1 that of",
    "new festival sub-competitions and rounds, and the muzzle-loader set-up",
    "looks up the row named 'Vorderlader'.",
]


def sql_str(s):
    return "'" + s.replace("'", "''") + "'"


def fmt_num(x):
    return repr(float(x)) if isinstance(x, float) else str(x)


# ---------------------------------------------------------------------------
# Output
# ---------------------------------------------------------------------------

HEADER = """\
-- Zelvo database schema: every table, view and index. The rows that come
-- with a new database are in db/rows.sql. Generated by db/gen_schema.py, do
-- not edit by hand.
--
-- A new database: run both files, in this order, against an empty database
-- created with DEFAULT CHARACTER SET UTF8:
--   isql-fb -q -bail -user SYSDBA -i db/schema.sql <file>.fdb
--   isql-fb -q -bail -user SYSDBA -i db/rows.sql <file>.fdb
-- The transfer-file template ZELVOEXPORT.FDB is made from this file alone.
-- Statements end with a semicolon at the end of a line, comments are whole
-- lines starting with two dashes, and neither comments nor string literals
-- contain a semicolon, so the file can also be split into statements by a
-- simple script runner.
--
-- Conventions:
-- * Text columns are VARCHAR: CHAR(n) would come back padded with blanks.
-- * Flags are VARCHAR(1) holding 'T'/'F' or 'J'/'N'.
-- * NOT NULL marks the columns the programs fill before a row is stored.
-- * Keys are computed by the programs (largest key in scope plus one), so
--   there are no generators. Defaults of new rows, checks and cascades are
--   rules of the data module, so there are no defaults, checks, triggers or
--   foreign keys here.
-- * Positions (X, Y) are in the scoring machine's unit, 1/100 mm from the
--   centre of the target. A Teiler of 9999.9 means the shot has none.
"""


def emit_table(out, t):
    name, comment, columns, pk, indexes, unique = t
    out.append("")
    for line in comment:
        out.append("-- " + line)
    out.append("CREATE TABLE %s (" % name)
    body = []
    for cname, ctype, notnull in columns:
        body.append("    %s %s%s" % (cname, ctype, " NOT NULL" if notnull else ""))
    if pk:
        body.append("    CONSTRAINT PK_%s PRIMARY KEY (%s)" % (name, ", ".join(pk))
                    if len("PK_" + name) <= MAX_NAME else
                    "    PRIMARY KEY (%s)" % ", ".join(pk))
    if unique:
        body.append("    CONSTRAINT UQ_%s UNIQUE (%s)" % (name, ", ".join(unique)))
    out.append(",\n".join(body))
    out.append(");")
    for ixname, ixcols in indexes:
        out.append("CREATE INDEX %s ON %s (%s);" % (ixname, name, ", ".join(ixcols)))


def last_change_script():
    """The highest number of the change scripts db/SQL/aendern<n>.sql: what
    they do to an existing database, this schema does for a new one."""
    folder = os.path.join(HERE, "SQL")
    numbers = [0]
    for f in os.listdir(folder) if os.path.isdir(folder) else []:
        if f.startswith("aendern") and f.endswith(".sql") and f[7:-4].isdigit():
            numbers.append(int(f[7:-4]))
    return max(numbers)


def main():
    out = [HEADER.rstrip("\n")]
    for t in tables:
        emit_table(out, t)
    for name, comment, sql in views:
        out.append("")
        for line in comment:
            out.append("-- " + line)
        out.append(sql)
    out.append("")
    out.append("COMMIT;")
    schema_text = "\n".join(out) + "\n"

    # Rows
    out = []
    out.append("-- " + "-" * 73)
    out.append("-- Rows that come with a new database")
    out.append("-- " + "-" * 73)
    out.append("-- Generated by db/gen_schema.py, do not edit by hand. Run after")
    out.append("-- db/schema.sql (see its header).")
    out.append("")
    out.append("-- Competition kinds the programs offer.")
    for i, n in BEW_ART_ROWS:
        out.append("INSERT INTO BEW_ART (BEW_ART_ID, BEZEICHNUNG, AKTIV) VALUES (%d, %s, 'J');"
                   % (i, sql_str(n)))
    out.append("")
    out.append("-- Salutations. Imports map every other salutation text to 'Herr'.")
    for i, t, g in ANREDE_ROWS:
        out.append("INSERT INTO ANREDE (ANREDE_ID, TEXT, GESCHLECHT) VALUES (%d, %s, %s);"
                   % (i, sql_str(t), sql_str(g)))
    out.append("")
    out.append("-- Official age classes (UIT 'T'), by age on the last day of the competition.")
    for i, n, a, b, g in KLASSEN_ROWS:
        out.append("INSERT INTO KLASSEN (KLASSEN_ID, BEZEICHNUNG, ALTER_VON, ALTER_BIS, GESCHLECHT, UIT)"
                   " VALUES (%d, %s, %d, %d, %s, 'T');" % (i, sql_str(n), a, b, sql_str(g)))
    out.append("")
    for line in SCHEIBENTYP_NOTE:
        out.append("-- " + line)
    for r in SCHEIBENTYP_ROWS:
        i, k, n, mx, df, f, fd, mr, iz = r
        out.append("INSERT INTO SCHEIBENTYP (SCHEIBENTYP_ID, KURZBEZ, BEZEICHNUNG, MAXIMAL, DIFFERENZ,"
                   " FAKTOR, FAKTOR_DISAG, MAX_RINGE, AKTIV, IZ_GRENZE)"
                   " VALUES (%d, %s, %s, %d, %d, %s, %s, %d, 'J', %s);"
                   % (i, sql_str(k), sql_str(n), mx, df, fmt_num(f), fmt_num(fd), mr, fmt_num(iz)))
    out.append("")
    out.append("-- Number of the last database change script this schema already contains.")
    out.append("-- The update installer runs only scripts with a higher number. Without")
    out.append("-- this row it could not record its progress and would run every change")
    out.append("-- script again on each update.")
    out.append("INSERT INTO KONFIG (PC, VAR, WERT) VALUES ('$$GLOBAL$$', 'LAST_SQL', '%d');"
               % last_change_script())
    out.append("")
    out.append("COMMIT;")
    rows_text = "\n".join(out) + "\n"

    # The files must stay splittable at line-final semicolons.
    for line in (schema_text + rows_text).splitlines():
        if line.startswith("--"):
            assert ";" not in line, line
        elif ";" in line:
            assert line.endswith(";") and line.count(";") == 1, line

    with open(os.path.join(HERE, "schema.sql"), "w", encoding="utf-8") as f:
        f.write(schema_text)
    with open(os.path.join(HERE, "rows.sql"), "w", encoding="utf-8") as f:
        f.write(rows_text)
    with open(os.path.join(HERE, "tables.txt"), "w", encoding="utf-8") as f:
        for t in tables:
            f.write(t[0] + "\n")
        for v in views:
            f.write("VIEW " + v[0] + "\n")
    print("%d tables, %d views" % (len(tables), len(views)))


if __name__ == "__main__":
    main()
