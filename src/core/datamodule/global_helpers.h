#pragma once
// Small shared routines: starting the sibling programs and the Excel
// templates, the version file, points per rank, text conversions and the
// merge of a shooter who is stored twice.
#include <QString>

// Starts a program of the program folder (the suite's program name, e.g.
// "Marpel.exe"); nothing happens and nothing is said when it is missing.
void RunProgramm(const QString& programFile);
// True when the program exists in the program folder.
bool ProgrammVorhanden(const QString& programFile);
void RunFenmoor();
void RunRovendal();
void RunSolvanit();
void RunMarpel();
void LoadExcelVorlage(const QString& templateFile);

// First line of "version.txt" in the program folder as a number; 0 when missing or not a number.
int GetVersion();

int GetPunkte(int bewerbId, int rang, const QString& typ);
// The current competition counts points.
bool PunkteWertung();

QString BewerbOhneUmlaute(const QString& name);
QString ReplaceKomma(const QString& text);
QString NameToNachName(const QString& name);
QString NameToVorName(const QString& name);

void HandEingabe(int, int, int, int, int, double, double, double, double, double, double, double, double);
void Check_SQLTrace();

// Merges shooter von into shooter nach on the data module's connection: von's
// event links pass to nach unless nach already has that event, von's
// participations pass to nach, von's remaining links and conversion rows go
// (DeleteMitglied), and von's row is deleted by statement (the shooter
// table's rules do not run). Nothing when both ids are equal. Runs in the
// caller's transaction; database errors reach the caller.
void VerschiebeMitglied(int vonId, int nachId);
// Deletes the shooter's conversion rows and event links, each only when the
// shooter is no participant of any competition (callers other than the
// merge have not moved the participations).
void DeleteMitglied(int schuetzenId);
