#pragma once
// The old-rules final: ten final shots per finalist of a class, read shot by
// shot for all finalists at once or typed, the final total (qualification
// total + final shots) and its ranks, and the shoot-off shots that break
// ties. The final state lives in the FINALE rows; the qualification rank and
// total come from the overall list of the competition that was printed last:
// GESAMT for the championship (kind 1, "M"), RNDDATEN for the league ("R").
#include <QString>

#include <memory>

namespace data {
class Dataset;
}
struct SchussArray;
class TDM1;

// "M" for the championship (kind 1), "R" for any other kind (the league).
QString FinaleTyp(int bewArtId);

// The final classes of the competition ("Klasse:"), by class id.
std::unique_ptr<data::Dataset> FinaleKlassen(TDM1& dm, int bewerbId);
// The finalists of the class in qualification rank order (participants
// with FINALE "T" whose FINALE row says "J"), with RANG, SUMME60 (the
// qualification total), R1..R10, ST1..ST10, FINAL_SUMME, RANG_NEU, GESAMT,
// STECHEN and IST_STECHEN ("J"/"N"). stechen: only those marked for the
// shoot-off.
std::unique_ptr<data::Dataset> Finalisten(TDM1& dm, int bewerbId, int klassenId, const QString& typ, bool stechen);

// FINALE rows of the class whose shot column (R1..R10, ST1..ST10) is not 0;
// for ST only the finalists marked for the shoot-off. A failing count
// counts as none.
int GeleseneSchuesse(TDM1& dm, int bewerbId, int klassenId, const QString& spalte);

// Target values of the class for the shot log.
struct FinaleKlasse {
    QString bezeichnung;
    int scheibentypId = 0;
    int band = 0;
    int serienGroesse = 10;
};
// Shot n of the final: the k-th finalist (qualification rank order) takes
// shot k of the buffer (ring "#0.0", Teiler "###0.0", x, y; the zeroed
// record when fewer shots were read); FinaleBerechnen each; from the machine
// one shot-log row per finalist with his shot first. Then the final ranks.
// All of it in one transaction (the caller's when one runs): a failure
// stores nothing of the read and passes on.
void LeseFinalschuss(TDM1& dm, data::Dataset& finalisten, int n, const SchussArray& buffer, bool vonMaschine,
                     const FinaleKlasse& klasse);
// Shoot-off shot n: the k-th marked finalist takes the ring of shot k as
// STn; nothing else, no shot log.
void LeseStechschuss(TDM1& dm, data::Dataset& finalisten, int n, const SchussArray& buffer);

// RANG_NEU 1, 2, ... of the class's FINALE rows by TOTAL, then SUMME_STECHEN,
// both descending; never shared.
void CalcRang(TDM1& dm, int bewerbId, int klassenId);
// STECHEN "T" or "F" of the finalist, committed.
void SetStechen(TDM1& dm, int bewerbId, int teilnehmerId, bool on);

// A typed ring: false (and the range message to show) unless it is a
// number (the workstation's decimal sign) from 0 with a whole part up to 10.
bool TypedRing(const QString& text, double& value);
// The range message of a typed ring.
QString RingwertFehler();
// Stores a typed value in the finalist's shot column (R1..R10, ST1..ST10)
// and recomputes the row.
void SpeichereFinalwert(TDM1& dm, int bewerbId, int teilnehmerId, const QString& spalte, double value);
// The column is a shot column a value may be typed into.
bool FinalSchussSpalte(const QString& spalte, bool stechen);

class QWidget;
class TDBGrid;
// The grid columns of the final frame (stechen false) or the shoot-off dialog.
void FinalistenSpalten(TDBGrid* grid, data::Dataset& finalisten, bool stechen);
// "Es wurden bereits Daten für diesen Schuss eingelesen" … when the column
// holds shots of the class already; true when the read may go on.
bool FinalschussUeberschreiben(TDM1& dm, int bewerbId, int klassenId, const QString& spalte);
// Clears the shot buffer and runs the reader of TYP with the finals' values
// (`shots` shots, tenths, one per target), translated; false without a reader.
bool FinaleReaderLesen(QWidget* owner, int shots = 100);
// A machine value rounded as it is shown: rings "#0.0", Teiler "###0.0".
double EineStelle(double value, const char* mask);
// Asks for a typed value of the column ("Wert eingeben"); false when the
// answer is empty or cancelled, or refused with the range message.
bool FinalwertEingeben(const QString& spalte, const QString& aktuell, double& value);
