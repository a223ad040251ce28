#pragma once
// The data module: Zelvo's one connection to its database, one dataset per
// table, the transaction guards and the database's open and close.
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/KeyAllocation.h"

#include <QString>
#include <exception>
#include <memory>

class QLabel;
class QProgressBar;
class QSerialPort;
class QWidget;

// Who raised an error that WriteErrorRecord records.
struct ErrorSender {
    ErrorSender() = default;
    ErrorSender(const data::Dataset* d) : dataset(d) {}
    ErrorSender(const data::Field* f) : field(f) {}
    ErrorSender(const QWidget* w) : form(w) {}
    const data::Dataset* dataset = nullptr;
    const data::Field* field = nullptr;
    const QWidget* form = nullptr;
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

    void WriteErrorRecord(const ErrorSender& sender, const std::exception& error, const QString& procedure,
                          const QString& program);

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

    // --- Maintenance: events, festival series, honour shots, deletes (dm_maintenance.cpp) ---

    // --- Report log and shot log (dm_logs.cpp) ---

    // --- Current competition and table rules (dm_bewerb.cpp, dm_rules.cpp) ---

    // --- Result rows and their sums (dm_results.cpp) ---

    // --- Backup and index statistics (dm_backup.cpp) ---
    void StartBackup();
    void EndBackup();
    // Recomputes the statistics of every index (failures skipped) and sets STARTS to 0.
    // Returns the number of indexes it went through.
    int OptimizeIndex(QProgressBar* progressBar = nullptr, QLabel* labelText = nullptr);

private:
    std::unique_ptr<QSerialPort> commOld;
    int commOldReaderType = -1;
};

extern TDM1* DM1;
