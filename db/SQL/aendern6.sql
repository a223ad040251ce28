-- A participant has one entry in a sub-competition, whatever its class, and
-- belongs to at most one team of it. The key of an entry named its class
-- too, so two stations entering him at once in two classes stored two
-- entries, and the team members had no key at all: both now get the unique
-- key (competition, sub-competition, participant), and two stations storing
-- one at once wait for each other. The plain index on the entry's columns
-- gives way to the key's own. A database that has the keys already (made
-- with them, or brought up by an earlier run of this script) keeps them.
--
-- An entry or a membership stored more than once before keeps one row, by
-- the rule of aendern5.sql: each group of values a user enters together
-- comes from a row that has it filled (a filled value wins over an empty
-- one; empty: no value, and for the team flag of an entry also '' and the
-- 'F' every new entry gets); where rows hold different values of a group
-- the row written last wins (the higher RDB$RECORD_VERSION, the number of
-- the transaction that wrote it), among rows of one transaction the row
-- with more filled groups, then the smaller values. The class of an entry
-- and the team of a member are always filled: they are the last written
-- row's. Every row deleted is written whole to the error log (ERRORS,
-- PROGRAMM 'aendern6.sql', TABELLE the table, PROZEDUR the key).
--
-- Everything runs in one transaction: the doubles go before the keys are
-- made, and either all of it is stored or nothing. Each table is read whole
-- through a sort (its order names the record version, which no index
-- holds): a statement that read it through an index that is dropped here
-- would keep that index in use, and it could not be dropped.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE B INTEGER; DECLARE U INTEGER; DECLARE T INTEGER; DECLARE F INTEGER;
  DECLARE M VARCHAR(1); DECLARE K INTEGER; DECLARE I VARCHAR(1); DECLARE R INTEGER;
  DECLARE ROW_KEY CHAR(8) CHARACTER SET OCTETS;
  DECLARE KB INTEGER; DECLARE KU INTEGER; DECLARE KT INTEGER;
  DECLARE KM VARCHAR(1); DECLARE KK INTEGER; DECLARE KI VARCHAR(1); DECLARE KR INTEGER;
  DECLARE KEEP CHAR(8) CHARACTER SET OCTETS;
BEGIN
  FOR SELECT a.BEWERB_ID, a.UNTERBEWERB_ID, a.TEILNEHMER_ID, a.FESTKLASSEN_ID,
             a.MANNSCHAFT, a.KOMBINIERT, a.IST_KOMBINIERT, a.RANG, a.RDB$DB_KEY
      FROM FESTTEILNEHMERKLASSEN a
      ORDER BY a.BEWERB_ID, a.UNTERBEWERB_ID, a.TEILNEHMER_ID,
               a.RDB$RECORD_VERSION DESC,
               IIF(a.MANNSCHAFT NOT IN ('', 'F'), 1, 0)
                 + IIF(a.IST_KOMBINIERT = 'T' OR a.KOMBINIERT IS NOT NULL, 1, 0)
                 + IIF(a.RANG IS NOT NULL, 1, 0) DESC,
               a.FESTKLASSEN_ID, a.MANNSCHAFT NULLS LAST, a.KOMBINIERT NULLS LAST, a.IST_KOMBINIERT,
               a.RANG NULLS LAST
      INTO :B, :U, :T, :F, :M, :K, :I, :R, :ROW_KEY
  DO
  BEGIN
    IF (KEEP IS NULL OR B <> KB OR U <> KU OR T <> KT) THEN
    BEGIN
      KEEP = ROW_KEY; KB = B; KU = U; KT = T; KM = M; KK = K; KI = I; KR = R;
    END
    ELSE
    BEGIN
      INSERT INTO ERRORS (DATUM_ZEIT, TABELLE, PROGRAMM, PROZEDUR, TEXT)
      VALUES (CURRENT_TIMESTAMP, 'FESTTEILNEHMERKLASSEN', 'aendern6.sql', 'UQ_FESTTEILNEHMERKLASSEN',
              'Doppelte Zeile gelöscht: BEWERB_ID=' || :B || ', UNTERBEWERB_ID=' || :U
              || ', TEILNEHMER_ID=' || :T || ', FESTKLASSEN_ID=' || :F
              || ', MANNSCHAFT=' || COALESCE('''' || :M || '''', 'NULL')
              || ', KOMBINIERT=' || COALESCE(CAST(:K AS VARCHAR(11)), 'NULL')
              || ', IST_KOMBINIERT=' || COALESCE('''' || :I || '''', 'NULL')
              || ', RANG=' || COALESCE(CAST(:R AS VARCHAR(11)), 'NULL'));
      DELETE FROM FESTTEILNEHMERKLASSEN WHERE RDB$DB_KEY = :ROW_KEY;
      IF (COALESCE(KM, '') IN ('', 'F') AND M NOT IN ('', 'F')) THEN KM = M;
      IF (KI <> 'T' AND KK IS NULL AND (I = 'T' OR K IS NOT NULL)) THEN
      BEGIN
        KI = I; KK = K;
      END
      IF (KR IS NULL) THEN KR = R;
      UPDATE FESTTEILNEHMERKLASSEN SET MANNSCHAFT = :KM, KOMBINIERT = :KK, IST_KOMBINIERT = :KI, RANG = :KR
        WHERE RDB$DB_KEY = :KEEP;
    END
  END
END^

EXECUTE BLOCK AS
  DECLARE B INTEGER; DECLARE U INTEGER; DECLARE T INTEGER; DECLARE M INTEGER;
  DECLARE ROW_KEY CHAR(8) CHARACTER SET OCTETS;
  DECLARE KB INTEGER; DECLARE KU INTEGER; DECLARE KT INTEGER;
  DECLARE KEEP CHAR(8) CHARACTER SET OCTETS;
BEGIN
  FOR SELECT a.BEWERB_ID, a.UNTERBEWERB_ID, a.TEILNEHMER_ID, a.MANNSCHAFT_ID, a.RDB$DB_KEY
      FROM FESTMANNSCHAFTTEILNEHMER a
      ORDER BY a.BEWERB_ID, a.UNTERBEWERB_ID, a.TEILNEHMER_ID,
               a.RDB$RECORD_VERSION DESC, a.MANNSCHAFT_ID
      INTO :B, :U, :T, :M, :ROW_KEY
  DO
  BEGIN
    IF (KEEP IS NULL OR B <> KB OR U <> KU OR T <> KT) THEN
    BEGIN
      KEEP = ROW_KEY; KB = B; KU = U; KT = T;
    END
    ELSE
    BEGIN
      INSERT INTO ERRORS (DATUM_ZEIT, TABELLE, PROGRAMM, PROZEDUR, TEXT)
      VALUES (CURRENT_TIMESTAMP, 'FESTMANNSCHAFTTEILNEHMER', 'aendern6.sql', 'UQ_FESTMANNSCHAFTTEILNEHMER',
              'Doppelte Zeile gelöscht: BEWERB_ID=' || :B || ', UNTERBEWERB_ID=' || :U
              || ', TEILNEHMER_ID=' || :T || ', MANNSCHAFT_ID=' || :M);
      DELETE FROM FESTMANNSCHAFTTEILNEHMER WHERE RDB$DB_KEY = :ROW_KEY;
    END
  END
END^

-- The keys, each where it is still missing (through EXECUTE STATEMENT: DDL
-- that depends on what the database holds), in the same transaction. The
-- entry's key that named the class goes first: the new one takes its name.
EXECUTE BLOCK AS
BEGIN
  IF (EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS c
              JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = c.RDB$INDEX_NAME
              WHERE c.RDB$CONSTRAINT_NAME = 'UQ_FESTTEILNEHMERKLASSEN' AND s.RDB$FIELD_NAME = 'FESTKLASSEN_ID')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FESTTEILNEHMERKLASSEN DROP CONSTRAINT UQ_FESTTEILNEHMERKLASSEN';
  IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_FESTTEILNEHMERKLASSEN_TN')) THEN
    EXECUTE STATEMENT 'DROP INDEX IX_FESTTEILNEHMERKLASSEN_TN';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_FESTTEILNEHMERKLASSEN')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FESTTEILNEHMERKLASSEN ADD CONSTRAINT UQ_FESTTEILNEHMERKLASSEN UNIQUE (BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_FESTMANNSCHAFTTEILNEHMER')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FESTMANNSCHAFTTEILNEHMER ADD CONSTRAINT UQ_FESTMANNSCHAFTTEILNEHMER UNIQUE (BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID)';
END^

SET TERM ; ^
