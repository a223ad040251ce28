#pragma once
// The shot buffer every machine read-out passes through, and the scoring
// helpers the result sums, dialogs, lists and shot pictures share.
#include <QString>
#include <QStringList>

#include <array>


namespace data {
class Dataset;
class Field;
} // namespace data

// One shot, 40 bytes as the shot-data files and datagrams carry it.
struct schuss {
    double ring = 0;
    double x = 0;
    double y = 0;
    double teiler = 0; // 9999.9: no Teiler
    bool markiert_mannschaft = false;
    bool gueltig = false;
};
static_assert(sizeof(schuss) == 40, "a shot record is 40 bytes");

inline constexpr double KeinTeiler = 9999.9;
// The Teiler that means "none": shown and printed as nothing.
inline bool IstKeinTeiler(double teiler) {
    return teiler >= 9999.5 && teiler < 10000.5;
}

// Shot n of a read-out is at position n (1 to 10,000); position 0 is unused.
struct SchussArray {
    std::array<schuss, 10001> s{};
    schuss& operator[](int n) { return s[static_cast<size_t>(n)]; }
    const schuss& operator[](int n) const { return s[static_cast<size_t>(n)]; }
};

// 60 Teilers (or the 60 round results of a team) at positions 1 to 60; position 0 is unused.
using TeilerArray = std::array<double, 61>;

extern SchussArray schuesse;
extern bool DoSenden;
extern bool VonMaschine;
extern bool zehntel;
extern int akt_runde;
extern unsigned char Disag_Scheibe;
extern unsigned char Disag_Typ;

void InitSchussDaten(SchussArray& buffer);

// The shot fields R1..R60, X1..X60, Y1..Y60, T1..T60 of a dataset, found in
// one pass over its fields so that loops over 60 shots do not search by name.
// A field the dataset lacks is null here; need() then raises the dataset's
// field-not-found error.
struct SchussFelder {
    explicit SchussFelder(data::Dataset& dataset);
    // kind: 'R', 'X', 'Y' or 'T'; n: 1 to 60 (others raise field-not-found).
    data::Field& need(char kind, int n) const;

    data::Dataset& ds;
    std::array<data::Field*, 61> r{}, x{}, y{}, t{};

private:
    void find();
};

// 10.9 with tenths, else 10.0.
double GetMaxRingWert(bool zehntel);
// 109.0 with tenths, else 100.0, whatever the series size.
double GetMaxSerienSumme(bool zehntel, int serienGroesse);
// Highest sum of one festival series: the current sub-competition's shots per
// series times the highest ring of its tenths flag.
double GetMaxFestSerien();

// Handicap allowance. typ: "F" fixed rings added, "G" percent of the sum,
// "N" percent of what is missing to the maximum, empty counts as "N", any other
// letter adds nothing. art "E" individual, "M" team; the handicap applies only
// when the matching flag is on. The result never exceeds the maximum of
// schuss shots and is rounded to one decimal (an exact half to the even
// neighbour), also when no handicap applied.
double Calc_Zuschlag(double summe, int zuschlag, const QString& typ, int schuss, bool zehntel,
                     bool einzelwertung, bool mannschaftswertung, const QString& art);
// How many of the rings R1..R<schuss> of the current row are (truncated) 10, 9, ... 1.
void Calc_Anzahl(data::Dataset& ds, int schuss, int& anz10, int& anz9, int& anz8, int& anz7, int& anz6,
                 int& anz5, int& anz4, int& anz3, int& anz2, int& anz1);
// The same from rings already read: anz[0] the tens .. anz[9] the ones of ringe[0..schuss-1].
void Calc_Anzahl(const double* ringe, int schuss, int (&anz)[10]);
// Position (von..bis) of the shot with the smallest Teiler below 9999.9 among
// the shots with x and y both not 0; the first of equal Teilers; 0 for none.
int GetBesterSchuss(int von, int bis, const SchussArray& buffer);
// Sum of the rings of series n (shots 10n-9 to 10n) of the current row, as stored.
double GetSerienSumme(int serienNr, data::Dataset& ds);

// Positions 1..schuss := 9999.9.
void InitTeilerArray(TeilerArray& list, int schuss);
// Sorts positions 1..schuss ascending.
void SortTeilerArray(TeilerArray& list, int schuss);
// Sorts positions 1..schuss; the two smallest come back as teiler1 and teiler2.
void GetBesteTeiler(TeilerArray& list, double& teiler1, double& teiler2, int schuss);

// Reorders the six 10-shot series of the current row best first: by sum (with
// tenths or of whole rings), then inner tens (rings of at least izGrenze,
// counted when it is not 0), then tens, nines ... ones; equal series keep
// their order. Rewrites the shots R, X, Y, T, SUMME1..SUMME6 and SUMME40.
// The sort runs in memory, so two workstations sorting at the same moment
// never see each other's series. anzahlBesteSerien does not change the order.
void SortBesteSerie(data::Dataset& ds, double izGrenze, int anzahlBesteSerien, bool zehntel);
// The same for a row of typed series sums: orders SUMME1..SUMME6 descending
// and sets SUMME40; shots are not touched.
void SortBesteSerieHandeingabe(data::Dataset& ds, int anzahlBesteSerien);
// Sorts all 60 round results ascending, then zeroes the best
// (runden - streicher) of them: the caller drops every result still non-zero
// in the list, so that the team keeps its best (runden - streicher) rounds.
void SortRundenArray(TeilerArray& list, int streicher, int runden);

// Recomputes the derived columns of the participant's FINALE row (counts,
// final sum, average, best Teiler, shoot-off sums, totals); nothing when the
// row does not exist. Errors go to the caller; no transaction of its own.
void FinaleBerechnen(int bewerbId, int teilnehmerId);
// Protocol files of the serial read-outs, in the program's working folder
// (fileName without a folder), Windows-1252 text, lines ending in CR LF.
// Both replace the file. A file that cannot be created is skipped silently,
// so a read-out never stops for its protocol; a failed write of an open file
// throws std::runtime_error.
// One line per shot 1..count of the buffer:
// "Schuss:   1, Ring: 10,4, x: 123,00, y: -45,00 Teiler: 46,2" (the locale's decimal separator).
void WriteProtokoll(const QString& fileName, int count, const SchussArray& buffer = schuesse);
// The one line; a raw telegram decoded with cp1252::decode is written back byte for byte.
void WriteProtokollString(const QString& fileName, const QString& line);
// The lines as they are (the readers' result lists in PROTO1.TXT).
void WriteProtokollLines(const QString& fileName, const QStringList& lines);
// The protocol line of one shot, as WriteProtokoll writes it (without the line end).
QString ProtokollZeile(int n, const schuss& s);

// The current competition runs the 24-shot elimination final.
bool IsFinale2013();
// Deletes the FINALE and FINALE2013 rows of the competition whose participant
// is no longer marked as finalist ("T") in TEILNEHMER.
void CleanUpFinale(int bewerbId);
