#pragma once
// The data-module room of core: TDM1 with its rules, look-ups, results,
// logs, maintenance and backup state, the configuration rows (config.h,
// db_config.h), the shot buffer and scoring helpers (global.h), the small
// shared routines that start the sibling programs (global_helpers.h) and the
// text look-up of the second wording (TranslateString.h). It includes only
// the tools room of core and the data, report and platform libraries, and no
// Qt Widgets header: what shows progress or reads an edit lives above it.
//
// The data module: Zelvo's one connection to its database, one dataset per
// table, the transaction guards and the database's open and close.
#include "core/datamodule/BackupState.h"
#include "core/datamodule/RowsOfDelete.h"
#include "data/Connection.h"
#include "data/Contention.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "data/KeyAllocation.h"
#include "data/StationWrite.h"

#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace report {
class Report;
}
struct SchussArray;

class QSerialPort;

// Who raised an error that WriteErrorRecord records.
struct ErrorSender {
    ErrorSender() = default;
    ErrorSender(const data::Dataset* d) : dataset(d) {}
    ErrorSender(const data::Field* f) : field(f) {}
    // A form or frame: its class name and window title are recorded.
    ErrorSender(const QObject* w) : form(w) {}
    const data::Dataset* dataset = nullptr;
    const data::Field* field = nullptr;
    const QObject* form = nullptr;
};

// The tables with a dataset in the data module, with the dataset's name.
#define ZELVO_DM_DATASETS(X)                                                                                   \
    X(TAnrede, ANREDE) X(TOrte, ORTE) X(TVereine, VEREINE) X(TKlassen, KLASSEN) X(TMunition, MUNITION)         \
    X(TAbzeichen, ABZEICHEN) X(TEreignis, EREIGNIS) X(TSchuetzen, SCHUETZEN)                                    \
    X(TSchuetzen_Ereignis, SCHUETZEN_EREIGNIS) X(TScheibentyp, SCHEIBENTYP) X(TBew_Art, BEW_ART)               \
    X(TBewerb, BEWERB) X(TUnterbewerb, UNTERBEWERB) X(TTurnierklassen, TURNIERKLASSEN)                         \
    X(TMannschaft, MANNSCHAFT) X(TTeilnehmer, TEILNEHMER) X(TRndmtei, RNDMTEI) X(TPunkte, PUNKTE)              \
    X(TFinale, FINALE) X(TFinale2013, FINALE2013) X(TDurchgang, DURCHGANG) X(TDurchgang2, DURCHGANG2)          \
    X(TDurchgang3, DURCHGANG3) X(THandeingabe, HANDEINGABE) X(TFestklassen, FESTKLASSEN)                       \
    X(TFestmannschaft, FESTMANNSCHAFT) X(TFestmannschaftteilnehmer, FESTMANNSCHAFTTEILNEHMER)                  \
    X(TFestteilnehmerklassen, FESTTEILNEHMERKLASSEN) X(TFestabzeichenteilnehmer, FESTABZEICHENTEILNEHMER)      \
    X(TFestserien, FESTSERIEN) X(TSerien_Verkauf, SERIEN_VERKAUF) X(TMunition_Verkauf, MUNITION_VERKAUF)       \
    X(TEhrenbewerb, EHRENBEWERB) X(TEhrenschuss, EHRENSCHUSS) X(TEhrenergebnis, EHRENERGEBNIS)                 \
    X(TPistolenBewerb, PISTOLENBEWERB) X(TPistolenKlassen, PISTOLENKLASSEN)                                    \
    X(TPistolenMannschaft, PISTOLENMANNSCHAFT) X(TPistolenMannschaftTeilnehmer, PISTOLENMANNSCHAFTTEILNEHMER)  \
    X(TPistolen_Teilnehmer_Bewerb, PISTOLEN_TEILNEHMER_BEWERB) X(TReport_Log, REPORT_LOG)                      \
    X(TSchuss_Log, SCHUSS_LOG) X(TErrors, ERRORS) X(TUebersetzung, UEBERSETZUNG)                               \
    X(TUebersetzung_Text, UEBERSETZUNG_TEXT) X(TKonvert_Mitglied, KONVERT_MITGLIED)                            \
    X(TKonvert_Bewerb, KONVERT_BEWERB) X(TGesamt, GESAMT) X(TRundengesamt, RUNDENGESAMT) X(TRnddaten, RNDDATEN) \
    X(TGesfin, GESFIN) X(TMannschaftsauswertung, MANNSCHAFTSAUSWERTUNG) X(TManauspunkte, MANAUSPUNKTE)         \
    X(TMannschaftsvergleichskampf, MANNSCHAFTSVERGLEICHSKAMPF) X(TEhrenaus, EHRENAUS)                          \
    X(TFestgesamt, FESTGESAMT) X(TFestmannschaftauswertung, FESTMANNSCHAFTAUSWERTUNG)                          \
    X(TSerien_Temp, SERIEN_TEMP) X(TAscii_Export_Einzel, ASCII_EXPORT_EINZEL)

// A result dialog could not reach its own row (it is gone, or it could
// neither be found nor created): the dialog says so and closes unchanged.
// wessen: whose result, in the user's words ("Huber Anna (Schützen Nr. 2)");
// grund: why, in the user's words (data::errorText), when it is known.
// A participant as messages name him: "Huber Anna (Schützen Nr. 2)", from
// the row of a participant dataset (its shooter's columns).
QString TeilnehmerWessen(data::Dataset& teilnehmer);
// His entry in a (sub-)competition: "Huber Anna (Schützen Nr. 2) im Bewerb
// „Luftgewehr 10“".
QString EintragWessen(data::Dataset& teilnehmer, const QString& bewerb);
// How messages name a row of the data module's datasets when the form does
// not: a participant as above, a shooter by his name, a row with a name
// by it ("„Kreismeisterschaft“"); empty for any other.
QString RowName(data::Dataset& row);
// The same read from the database by the participant's keys.
QString TeilnehmerWessen(data::Connection& c, int bewerbId, int teilnehmerId);

// A participant's entry in an event (a pistol event, a festival
// sub-competition) that another station made while ours waited for its key
// (data::storedUnder): empty when it is the entry this station was to make,
// which is then done; else what to tell, naming the participant (wessen),
// the event (bewerb, its name) and, where given, the class he was entered
// in there.
QString EintragAnderswo(data::Stored stored, const QString& wessen, const QString& bewerb,
                        const QString& klasse = {});

class ErgebnisNichtErreichbar : public data::DbError {
public:
    ErgebnisNichtErreichbar(const QString& wessen, const QString& grund = {});

protected:
    struct Text {
        QString text;
    };
    explicit ErgebnisNichtErreichbar(const Text& text) : data::DbError(text.text) {}
};

// The same while another station is creating the row (its first opening
// of the result stored it and has not committed yet): the dialog says so
// and to open the result again in a moment.
class ErgebnisInArbeit : public ErgebnisNichtErreichbar {
public:
    explicit ErgebnisInArbeit(const QString& wessen);
};

class TDM1 {
public:
    TDM1();  // creates DbConfig
    ~TDM1(); // ends the classic serial unit, frees DbConfig (which stores the location)
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    data::Connection IBODatabase;

#define ZELVO_DM_DECLARE(name, table) data::Dataset name;
    ZELVO_DM_DATASETS(ZELVO_DM_DECLARE)
#undef ZELVO_DM_DECLARE

    // Server, path and protocol from DbConfig, before every connect.
    void IBODatabaseBeforeConnect();
    // (Re)connects, clears yesterday's log rows and opens the base tables;
    // a failure shows "Fehler beim Öffnen der Datenbank!".
    void OpenDB();
    void CloseDB(bool unused = false);
    void TableRefresh();
    bool Connected() const { return IBODatabase.isOpen(); }

    void StartTransaction();
    void Commit();
    void Rollback();
    void SaveData();
    // Every dataset of the module that is being edited or inserted is cancelled.
    void CancelEdits();

    void WriteErrorRecord(const ErrorSender& sender, const std::exception& error, const QString& procedure,
                          const QString& program);
    // The text a box shows for a user action on the database that failed
    // and whose work is rolled back: another station's write in German, in
    // the words of kind naming whose data it was (data/Contention.h), with
    // the engine's words written to the error log; any other failure as
    // data::errorText gives it.
    QString FailureText(const std::exception& error, data::WriteKind kind, const QString& who,
                        const ErrorSender& sender = {}, const QString& procedure = {});
    // The text a box shows for any error, German (data::errorText); the
    // engine's own words and SQL, where the text replaced them, go to the
    // error log.
    QString ShownErrorText(const std::exception& error, const ErrorSender& sender = {},
                           const QString& procedure = {});

    void ClearSchuss_Log();
    void ClearReport_Log();

    // Largest key within the scope + 1; 1 for an empty scope.
    int GetUniqueID(const QString& table, const QString& keyField, const data::KeyScope& scope = {});

    void EnableSQLTrace() {}
    void DisableSQLTrace() {}
    void CleanTemp() {}

    // The classic Disag reader's second serial unit stays open until the data
    // module ends; the reader type it was opened for decides the goodbye.
    QSerialPort* CommOld() const { return commOld.get(); }
    void SetCommOld(std::unique_ptr<QSerialPort> port, int readerType);

    // The datasets OpenDB opens, in its order.
    QList<data::Dataset*> BaseTables();

    // --- Lookups, find-or-create and counts (dm_lookups.cpp) ---
    // Locates move the dataset's current row and search only the rows it
    // shows (its filter applies); nothing found: false, the row stays.
    bool LocateTurnierklassen(int bewerbId, int turnierklassenId);
    bool LocateTeilnehmer(int bewerbId, int teilnehmerId);
    bool LocateTeilnehmerSchuetzen_Nr(int bewerbId, int schuetzenNr);
    bool LocateDurchgang(int bewerbId, int teilnehmerId);
    bool LocateDurchgang2(int bewerbId, int unterbewerbId, int teilnehmerId);
    bool LocateDurchgang3(int bewerbId, int pistolenbewerbId, int unterbewerbId, int teilnehmerId);
    // A result row reached for editing, on this workstation or another: the
    // row with these key values made current, read from the database when
    // the dataset does not show it (another workstation created it), false
    // when it does not exist. Never leaves another row current and
    // reported as found.
    bool LocateErgebnis(data::Dataset& ds, const QString& keyFields, const QVariantList& keyValues);
    // The row as stored now (for a dialog that opens on it: a row another
    // workstation saved since the dataset read it shows that save), and
    // where the row does not exist it is created: `fill` sets the key values
    // and the first contents of the new row, which is posted at once. When
    // another workstation stores that row in the meantime, its row is taken
    // instead (its contents stand). A row that cannot be reached either way
    // gives ErgebnisNichtErreichbar, and nothing is changed.
    void ErgebnisZeileAnlegen(data::Dataset& ds, const QString& keyFields, const QVariantList& keyValues,
                              const std::function<void()>& fill);
    bool LocateMannschaft(int bewerbId, int mannschaftId);
    bool LocateFinale(int bewerbId, int teilnehmerId);
    bool LocateFinale2013(int bewerbId, int teilnehmerId);
    bool LocateUnterbewerb(int bewerbId, int unterbewerbId);
    bool LocateRndMtei(int bewerbId, int unterbewerbId, int teilnehmerId);
    bool LocateRndMtei(int bewerbId, int unterbewerbId, int teilnehmerId, int scheibeVon);
    bool LocateRndMteiScheibe(int bewerbId, int unterbewerbId, int scheibeVon);
    bool LocatePistolenbewerb(int bewerbId, int pistolenbewerbId);
    bool LocatePistolenKlassen(int bewerbId, int pistolenbewerbId, int pistolenklassenId);
    bool LocatePistolenTeilnehmerBewerb(int bewerbId, int pistolenbewerbId, int teilnehmerId);
    bool LocatePistolenmannschaft(int bewerbId, int pistolenbewerbId, int mannschaftId);
    bool LocatePistolenmannschaftteilnehmer(int bewerbId, int pistolenbewerbId, int unterbewerbId, int teilnehmerId);
    bool LocatePistolenmannschaftteilnehmer(int bewerbId, int pistolenbewerbId, int unterbewerbId, int teilnehmerId,
                                            int scheibeVon);
    bool LocatePistolenmannschaftteilnehmerScheibe(int bewerbId, int pistolenbewerbId, int unterbewerbId,
                                                   int scheibeVon);
    bool LocateFestTeilnehmerKlasse(int bewerbId, int unterbewerbId, int teilnehmerId);
    bool LocateFestSerie(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId);
    bool LocateEhrenbewerb(int bewerbId, int ehrenbewerbId);
    bool LocateEhrenbewerb(const QString& bezeichnung);
    bool LocateEhrenbewerb(int bewerbId, const QString& bezeichnung);
    bool LocateScheibenTyp(int scheibentypId);
    // The SCHEIBENTYP_ID of the row the dataset is on afterwards, found or not.
    int LocateScheibenTyp(const QString& bezeichnung);
    bool LocateVerein(int vereinId);
    bool LocateVerein(const QString& bezeichnung);
    bool LocateKlasse(const QString& bezeichnung);
    // The KLASSEN_ID of the row the dataset is on afterwards, found or not.
    int LocateKlassen(const QString& bezeichnung);
    bool LocateBewerbsart(int bewArtId);
    bool LocateBewerbsart(const QString& bezeichnung);
    bool LocateAnrede(const QString& text);
    bool LocateOrte(const QString& plz, const QString& bezeichnung, const QString& nation);
    bool LocateMunition(const QString& bezeichnung);
    bool LocateAbzeichen(const QString& bezeichnung);
    // Names compared as prefixes without regard to case; the birth date exactly.
    bool LocateSchuetze(const QString& zuname, const QString& vorname, const QDate& gebDatum);
    bool LocateSchuetze(const QString& zuname, const QString& vorname);
    // The SCHUETZEN_ID of the row the dataset is on afterwards, found or not.
    int LocateSchuetze(int schuetzenId);
    bool FindSchuetze(int schuetzenId);
    // The smallest member id with both names and the birth date, else the
    // smallest with both names, else 0; aenDatum, when given, gets that
    // member's AEN_DATUM (null when none is found).
    int FindSchuetze(const QString& zuname, const QString& vorname, const QDate& gebDatum,
                     QVariant* aenDatum = nullptr);
    bool LocateKonvert_Mitglied(int schuetzenId);
    bool LocateMitglied(int mitgliedsNr);
    bool LocateKonvert_Bewerb(int bewerbId);
    bool LocateWettbewerb(int wettbewerbsNr);
    // Any text but "Herr" and "Frau" counts as "Herr"; never creates a row.
    int GetAnrede_IDFromName(const QString& text);
    bool LocateTeilnehmerName(int bewerbId, const QString& zuname, const QString& vorname);

    // Find-or-create: the key of the found or new row, the dataset on it. A
    // new row that cannot be posted is cancelled before the error goes on.
    int GetKlassen_IDFromName(const QString& name); // "" → "ohne Klasse"
    int GetKlassenID(const QString& name, int alterVon, int alterBis, const QString& geschlecht, bool uit);
    int GetVerein_IDFromName(const QString& name); // "" → "ohne Verein"
    int GetOrte_IDFromName(const QString& nation, const QString& plz, const QString& name); // "" → "ohne Ort"

    // Single values; 0 or "" when there is no row.
    QString GetAltersKlasse(int alter, const QString& geschlecht, int bewerbId);
    int GetPunkte(int bewerbId, int rang, const QString& typ);
    int GetZuschlag(int bewerbId, int teilnehmerId);
    int GetMaxschuetzenNr(int bewerbId);
    int GetMaxUnterbewerbID(); // of the current competition
    int GetAnzahlRunden(int bewerbId);
    int GetEhrenbewerbAnzahl(int bewerbId);
    QString GetVereinBezeichnung(int vereinId);
    QString GetUnterbewerbBezeichnung(int unterbewerbId);
    QString GetTurnierklassenBezeichnung(int bewerbId, int turnierklassenId);

    // --- Maintenance: events, festival series, honour shots, deletes (dm_maintenance.cpp) ---
    // Gives the member the event of the current competition (created when
    // missing); a link that cannot be posted is dropped silently.
    void UpdateEreignisse(int schuetzenId);
    void UpdateEreignisseUeberTeilnehmer(int teilnehmerId, int bewerbId);
    // Once the competition has any result row, every participant gets its event.
    void UpdateEreignisseBewerb(int bewerbId);
    // Removes the competition's event and its links when it has no results at all.
    void CleanUpEreignise(int bewerbId);
    void DeleteFestSerien(int bewerbId, int unterbewerbId, int teilnehmerId);
    void DeleteFestSerienExtern(int bewerbId, int unterbewerbId, int teilnehmerId, const QString& keyExtern);
    void DeleteFestSerienExtern(int bewerbId, int unterbewerbId, const QString& keyExtern);
    void DeleteEhrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId);
    void DeleteEhrenschussExtern(int bewerbId, int ehrenbewerbId, int teilnehmerId, const QString& keyExtern);
    void DeleteEhrenschussExtern(int bewerbId, int ehrenbewerbId, const QString& keyExtern);
    void DeleteEhrenbewerb(int bewerbId);
    // Table and column must be names of the schema (written by code).
    void Delete_RefData_ByID(const QString& table, const QString& keyColumn, int id);
    int GetMaxEhrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId);
    // Written by statement, past the dataset and its rules.
    void InsertEhrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId, double r, double t, double x, double y,
                           const QString& keyExtern);
    // Replaces the shot with the outside key "M/<scheibe>/<treffer>".
    void InsertMeytonEhrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId, int scheibeId, int trefferNr,
                                 int x, int y, int ringZehntel, int teilerZehntel);
    // Festival and pistol competitions: the placeholder class 1 "DUMMY".
    void FestDummy();
    // Every pistol participant in every round of the current competition.
    void UpdatePistolenbewerbzurodnung();
    void Clear_Ascii_Export_Einzel();
    void Insert_Ascii_Export_Einzel(int bewerbId, const QString& unterbewerbBezeichnung, const QString& disziplin,
                                    int rang, int teilnehmerId, double summe);
    void Fill_Ascii_Export_Einzel(const QString& listType, data::Dataset& ranking,
                                  const QString& unterbewerbBezeichnung, bool mitKlassen);
    // Writes <DATEN_EXPORT_PFAD>/<fileName>.CSV when the dataset has rows
    // and the folder exists.
    void ExportDataSet(data::Dataset& dataset, const QString& fileName);

    // --- Report log and shot log (dm_logs.cpp) ---
    // Key (largest + 1) and time stamp of REPORT_LOG and SCHUSS_LOG rows at every post.
    void InstallLogRules();
    // Stores a report that has just been laid out (call it from the report's
    // after-print hook): its pages under its title. bewerb: the competition's
    // BEZEICHNUNG; unterbewerb: the sub-competition's, empty for lists over
    // the whole competition.
    void Insert_ReportLog_Report(const QString& bewerb, const QString& unterbewerb, const report::Report& report);
    // Appends one REPORT_LOG row with a stored report (PreparedReport::toStream).
    void Insert_ReportLog(const QString& bewerb, const QString& unterbewerb, const QString& titel,
                          const QByteArray& stream);
    // Appends one SCHUSS_LOG row for the shot display from shots 1 to 60 of the
    // buffer; nothing when all 60 Teilers are 9999.9. band 5 or 10: a band target.
    void WriteSchussLog(const QString& bewerb, const QString& unterbewerb, int schuetzenNr, const QString& zuname,
                        const QString& vorname, const QString& klasse, const QString& verein, int scheibentypId,
                        int band, const SchussArray& buffer, int serienGroesse, bool zehntel);
    // The same from the fields X1..X60, Y1..Y60, R1..R60, T1..T60 of the
    // dataset's current row; nothing while "Daten senden" (DoSenden) is off.
    void SendToSchusslog(data::Dataset& ds, const QString& bewerb, const QString& unterbewerb, int schuetzenNr,
                         const QString& zuname, const QString& vorname, const QString& klasse, const QString& verein,
                         int scheibentypId, int band, int serienGroesse, bool zehntel);
    // The series has hand corrections (HANDEINGABE rows).
    bool CheckSchussProtokoll(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId);

    // --- Master-data rules (dm_rules_stamm.cpp) ---
    // Keys, defaults, checks, the official-class guard, the shooter's delete
    // guard and cascade, and the shooter's display columns; the constructor
    // calls it once.
    void InstallMasterDataRules();

    // --- Current competition and table rules (dm_bewerb.cpp, dm_rules.cpp) ---
    // competitions, classes, teams, participants, finals
    // A condition for the filter of a caller's dataset, with its bound values.
    struct FilterCondition {
        QString condition;
        QVariantMap params;
        void ApplyTo(data::Dataset& dataset) const { dataset.setFilter(condition, params); }
    };
    // BEWERB on the competition; where it was when there is none.
    void FindBewerbByID(int id);
    // BEWERB on the competition, then the datasets of its kind opened or
    // closed. A competition that does not exist (also after reading BEWERB
    // again) raises DbError on opening.
    void OpenBewerb(int bewerbId);
    void CloseBewerb(int bewerbId);
    void MeisterOpen();
    void MeisterClose();
    void RundenOpen();
    void RundenClose();
    void FestOpen();
    void FestClose();
    void PistolenOpen();
    void PistolenClose();
    // Every per-competition dataset shows only the current competition's rows.
    void SetStandardFilter();
    QList<data::Dataset*> StandardFilterTables();
    // Participants in shooter-number order.
    void SetStandardIndex();
    // Result rows of the current competition and participant (and the given
    // sub-competition or pistol event); no current participant: no row.
    FilterCondition DurchgangFilter();
    FilterCondition Durchgang2Filter(int unterbewerbId);
    FilterCondition Durchgang3Filter(int pistolenbewerbId, int unterbewerbId);
    FilterCondition RndMteiFilter();
    // "1 = 2" (no row) while no sub-competition or no participant is current.
    FilterCondition GetSerienFilter();
    // Defaults, keys, checks, follow-up rows, cascades and display columns of
    // these tables; the constructor calls it once.
    void InstallCompetitionRules();
    // A new BEWERB row waits for its first post (then gets its honour
    // targets, event and, for three positions, its rounds).
    bool NeuerBewerb = false;
    // The class that was current when a new class was inserted: the new one
    // starts with its settings.
    struct TKlassMerk {
        quint8 schuss = 0;
        bool finale = false;
        quint8 anzahl_im_finale = 0;
        int klassen_id = 0;
        QString disziplin;
        quint8 schuss_pro_scheibe = 0;
        int scheiben_type_id = 0;
        int band = 0;
        QString disziplin_mannschaft;
        bool zehntel = false;
        int seriengroesse = 10;
        bool teilerwertung = true;
        bool mit_zuschlag = false;
        double zuschlag = 0;
        QString zuschlag_art;
    };
    TKlassMerk KlassMerk;
    // festival, honour targets, pistol
    // Defaults, keys, follow-up work, display columns and delete cascades of
    // the festival, honour-target and pistol tables; the constructor calls it once.
    void InstallFestRules();
    // A new series without an external number gets the competition's largest
    // + 1 (START_SERIENNR + 1 for the first); nothing for an edited row.
    void FestserienSerienIdExt(data::Dataset& ds);
    // Runs the statements of a delete cascade (the row's own delete among
    // them) as one unit: in a transaction of its own, or inside the caller's
    // behind a savepoint, which keeps the caller's work. Rows noted when the
    // delete was asked for (NoteRowsOfDelete) are compared first. On any
    // failure the cascade's work is rolled back and data::Refused stops the
    // delete with the refusal and the database's message (of kind: an error
    // unless told otherwise), for the delete's caller to show once the
    // delete's transaction is over. Another station's write of the rows is
    // told in German naming the row (Contention.h; the engine's words go to
    // the error log).
    void RunDeleteCascade(const QString& refusal, data::Dataset& row, const std::function<void()>& statements,
                          data::Refused::Kind kind = data::Refused::Kind::Error);
    // The rows a delete of the dataset's current row removes with it, as
    // they are now: called when the delete is asked for (the dataset's
    // OnDeleteAsked); RunDeleteCascade compares them (CheckNotedRows).
    void NoteRowsOfDelete(data::Dataset& row, const QList<RowsOfDelete>& rows);
    // Throws data::Refused when one of the rows noted for the dataset's
    // current row was stored or changed since (RowsOfDelete.h); nothing
    // noted for that row: nothing to compare.
    void CheckNotedRows(data::Dataset& row);
    // Runs work as one unit: in a transaction of its own (committed at the
    // end), or inside the caller's behind a savepoint. On any failure the
    // work is rolled back (no transaction of its own stays open, the
    // caller's work before it stays) and the error goes on unchanged.
    void RunInTransaction(const std::function<void()>& work);

    // --- Result rows and their sums (dm_results.cpp) ---
    // Ring limits when DURCHGANG and DURCHGANG2 open, the clearing of shots
    // and series beyond the class's shot count and the audit of hand-changed
    // shots before a post, the event of the competition after it.
    void InstallResultRules();
    // Series sums, totals, ring counts, inner tens, the two best Teilers and
    // the handicapped total of the current DURCHGANG (DURCHGANG2) row; nothing
    // unless it is being edited or inserted. The participant and class
    // datasets are moved to the row's participant and class. The argument is
    // not used.
    void TDurchgangCalcFields(data::Dataset* unused = nullptr);
    void TDurchgang2CalcFields(data::Dataset* unused = nullptr);
    // Series, half-series and running sums, ring counts and inner tens (from
    // the typed halves) of the current DURCHGANG3 row; nothing unless it is
    // being edited or inserted or while all its rings are 0. The pistol
    // event, the participant's entry in it and its class are moved to the
    // row's. The argument is not used.
    void TDurchgang3CalcFields(data::Dataset* unused = nullptr);
    // Before a post of a stored row (edit state): one HANDEINGABE row for
    // every shot 1..last whose ring, Teiler or position changed (the columns
    // the table has). Audit and row are stored together: when no transaction
    // runs, one is started here, committed by FinishAuditedPost after the
    // post (when afterPost, the row's follow-up work, succeeds) and rolled
    // back by AuditPostFailed when the post fails.
    void AuditSchussChanges(data::Dataset& ds, int last, int bewerbId, int unterbewerbId, int teilnehmerId,
                            int serienId);
    void FinishAuditedPost(data::Dataset& ds, const std::function<void()>& afterPost);
    // The shots of the row being edited were cleared on purpose ("Löschen"):
    // its series totals stay until the edit ends, though its rings changed.
    // Otherwise a ring changed in the edit makes the sums come from the shots
    // even when all rings are 0 again.
    void KeepSeriesTotals(data::Dataset& ds) {
        totalsKept_.insert(&ds);
    }
    bool SeriesTotalsKept(const data::Dataset& ds) const {
        return totalsKept_.contains(const_cast<data::Dataset*>(&ds));
    }
    void AuditPostFailed(data::Dataset& ds);
    // While one lives, changed shots are no hand corrections: an import
    // stores what the machine measured, and writes no HANDEINGABE rows.
    class ImportScope {
    public:
        explicit ImportScope(TDM1& dm) : dm_(dm), before_(dm.importing_) { dm.importing_ = true; }
        ~ImportScope() { dm_.importing_ = before_; }
        ImportScope(const ImportScope&) = delete;
        ImportScope& operator=(const ImportScope&) = delete;

    private:
        TDM1& dm_;
        bool before_;
    };
    // Appends and posts one HANDEINGABE row with these values and the
    // computer name.
    void InsertHandeingabe(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId, int schussNr,
                           const QDateTime& datum, const QString& rAlt, const QString& rNeu, const QString& tAlt,
                           const QString& tNeu, const QString& xAlt, const QString& xNeu, const QString& yAlt,
                           const QString& yNeu);

    // --- Backup and index statistics (dm_backup.cpp) ---
    // Begin and end the backup mode with its holder recorded (BackupState.h).
    void StartBackup();
    void EndBackup();
    // The ERRORS text OpenDB writes when it ended a backup mode nobody held.
    static QString BackupModeEndedText(const std::optional<backupstate::Holder>& holder);
    // Recomputes the statistics of every index (failures skipped) and sets STARTS to 0.
    // Returns the number of indexes it went through.
    // progress(done, total, index): before the first index (0, total, ""),
    // before each index with its name, and at the end (total, total, "").
    using IndexProgress = std::function<void(int done, int total, const QString& index)>;
    int OptimizeIndex(const IndexProgress& progress = {});

private:
    bool festserienKopienGeloescht = false;
    std::unique_ptr<QSerialPort> commOld;
    int commOldReaderType = -1;
    int savepointDepth_ = 0;
    // Per dataset: the key of the row whose delete was asked for, and the
    // rows noted with it.
    QHash<const data::Dataset*, QPair<QVariantList, NotedRows>> notedRows_;
    bool importing_ = false;
    QSet<data::Dataset*> totalsKept_;
};

extern TDM1* DM1;
