-- A festival participant has each badge once in a sub-competition: the
-- badge dialog offers only the badges he has not yet been given there. The
-- table gets that as a unique key, so that two stations giving him the same
-- badge at once wait for each other and the badge is stored once. A
-- database that has the key already (made with it, or brought up by an
-- earlier run of this script) keeps it.
--
-- A badge given more than once before keeps one row, by the rule of the
-- earlier keys: its one value a user enters, the date of the award, is
-- filled in every row, so the row written last wins (the higher number of
-- the transaction that wrote it, RDB$RECORD_VERSION), and among rows
-- written in one transaction the earlier date. Every row deleted is written
-- whole to the error log (ERRORS, PROGRAMM 'aendern7.sql', TABELLE the
-- table, PROZEDUR the key).
--
-- Everything runs in one transaction: the doubles go before the key is
-- made, and either all of it is stored or nothing. The table is read whole
-- in the order of the key, through a sort, as the earlier keys' script does.

SET TERM ^ ;

EXECUTE BLOCK AS
  DECLARE B INTEGER; DECLARE U INTEGER; DECLARE T INTEGER; DECLARE A INTEGER;
  DECLARE D TIMESTAMP;
  DECLARE ROW_KEY CHAR(8) CHARACTER SET OCTETS;
  DECLARE KB INTEGER; DECLARE KU INTEGER; DECLARE KT INTEGER; DECLARE KA INTEGER;
  DECLARE KEEP CHAR(8) CHARACTER SET OCTETS;
BEGIN
  FOR SELECT a.BEWERB_ID, a.UNTERBEWERB_ID, a.TEILNEHMER_ID, a.ABZEICHEN_ID, a.DATUM, a.RDB$DB_KEY
      FROM FESTABZEICHENTEILNEHMER a
      ORDER BY a.BEWERB_ID, a.UNTERBEWERB_ID, a.TEILNEHMER_ID, a.ABZEICHEN_ID,
               a.RDB$RECORD_VERSION DESC, a.DATUM
      INTO :B, :U, :T, :A, :D, :ROW_KEY
  DO
  BEGIN
    IF (KEEP IS NULL OR B <> KB OR U <> KU OR T <> KT OR A <> KA) THEN
    BEGIN
      KEEP = ROW_KEY; KB = B; KU = U; KT = T; KA = A;
    END
    ELSE
    BEGIN
      INSERT INTO ERRORS (DATUM_ZEIT, TABELLE, PROGRAMM, PROZEDUR, TEXT)
      VALUES (CURRENT_TIMESTAMP, 'FESTABZEICHENTEILNEHMER', 'aendern7.sql', 'UQ_FESTABZEICHENTEILNEHMER',
              'Doppelte Zeile gelöscht: BEWERB_ID=' || :B || ', UNTERBEWERB_ID=' || :U
              || ', TEILNEHMER_ID=' || :T || ', ABZEICHEN_ID=' || :A
              || ', DATUM=' || COALESCE('''' || CAST(:D AS VARCHAR(24)) || '''', 'NULL'));
      DELETE FROM FESTABZEICHENTEILNEHMER WHERE RDB$DB_KEY = :ROW_KEY;
    END
  END
END^

-- The key where it is still missing (through EXECUTE STATEMENT: DDL that
-- depends on what the database holds), in the same transaction.
EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = 'UQ_FESTABZEICHENTEILNEHMER')) THEN
    EXECUTE STATEMENT 'ALTER TABLE FESTABZEICHENTEILNEHMER ADD CONSTRAINT UQ_FESTABZEICHENTEILNEHMER UNIQUE (BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, ABZEICHEN_ID)';
END^

SET TERM ; ^
