#pragma once
// Import of a Disag result file into the open competition. The file's
// competition name is matched exactly against the import's targets: for a
// championship the competition itself, for a league or three-position
// competition "competition - round" of each round, for a festival each
// sub-competition; honour targets ("E" rows) for all three, after the
// results ("U" rows).
//
// The whole import is one transaction of the data module: shooters are found
// by their shooter number among the participants; a championship or league
// participant's result row (of the matched round) is replaced, its shots
// numbered from 1 across the counted series, shots beyond 60 left out; the
// festival's earlier series from this source of the sub-competition are
// replaced by one series row per series element (shots beyond the
// sub-competition's series size left out; a series left without shots is
// skipped); an honour target's earlier shots from this source are replaced.
// Any error rolls everything back, is shown with the shooter it happened on
// and ends the status with "Fehler: Es wurden keine Daten importiert!". An
// import writes no hand corrections (HANDEINGABE rows).
#include "scoring/DisagXml.h"

#include <functional>
#include <memory>

class TDM1;
struct SchussFelder;
namespace data {
class Dataset;
}

class TDisagImport {
public:
    using Status = std::function<void(const QString&)>;
    // Progress: (done, total) after each shooter, (0, total) at the end.
    using Progress = std::function<void(int, int)>;

    TDisagImport(TDM1& dm, disagxml::Art art, Status status = {}, Progress progress = {});
    ~TDisagImport();

    disagxml::Art art() const { return art_; }
    // The targets of the open competition (TYP, UNTERBEWERB_ID, BEZEICHNUNG,
    // ZEHNTEL, SCHUSS_PRO_SERIE), "U" rows first, then by name.
    data::Dataset& QUnterbewerb() { return *ziele_; }
    void ZieleOeffnen();
    // The type the file must have; empty: accepted, else the refusal.
    QString TypFehler(const disagxml::Dokument& d) const;
    // Moves QUnterbewerb to the target of that exact name; false (row kept)
    // when there is none.
    bool BewerbFinden(const QString& name);
    // True when the data were stored.
    bool Importieren(const disagxml::Dokument& d);

    static const QString& Quelle(); // "DISAG"

private:
    void serien(const disagxml::Dokument& d, int unterbewerbId);
    void serie(const disagxml::Schuetze& s, data::Dataset& ds, const SchussFelder& felder, int bewerb,
               int unterbewerbId, int tn);
    void festSerien(const disagxml::Dokument& d, int unterbewerbId);
    void festSerie(const disagxml::Schuetze& s, data::Dataset& ds, const SchussFelder& felder, int bewerb,
                   int unterbewerbId, int tn, bool zehntel, int schussProSerie);
    void ehrenschuss(const disagxml::Dokument& d, int ehrenbewerbId);
    // The participant of the shooter, with its status line; 0 when not found.
    int teilnehmer(const disagxml::Schuetze& s, bool ehren);
    void status(const QString& line) {
        if (status_) status_(line);
    }
    void progress(int done, int total) {
        if (progress_) progress_(done, total);
    }

    TDM1& dm_;
    disagxml::Art art_;
    Status status_;
    Progress progress_;
    std::unique_ptr<data::Dataset> ziele_;
};
