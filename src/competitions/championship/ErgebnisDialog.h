#pragma once
// What the result dialogs of the championship and the muzzle-loader share
// about the result row they edit: the data module's DURCHGANG row of the
// current competition (BEWERB) and participant (TEILNEHMER), created on the
// first opening and kept in edit state while the dialog is open, and the
// participant's texts shown in the dialog and on the score sheet.
#include <QString>
#include <QVariantMap>

#include <functional>

class QLabel;

// Runs at the end of a scope, also when an error leaves it.
template <class F> struct Finally {
    F f;
    ~Finally() { f(); }
};
template <class F> Finally(F) -> Finally<F>;

// The participant's club and team into the labels, each shown only when
// the data module finds it.
void ZeigeVereinUndMannschaft(QLabel* verein, QLabel* mannschaft);

// DURCHGANG on the participant's row; without one a row is inserted with
// the competition and participant, cleared by `loeschen` and posted at once
// (a failure cancels the insert and passes on).
void ErgebnisZeileAnlegen(const std::function<void()>& loeschen);

// DURCHGANG back on the participant's row and in edit state.
void ErgebnisZeileBearbeiten();
// Posts a pending edit of the row, then edits it again.
void ErgebnisZeileSpeichern();
// Cancels what is pending on the row (closing a dialog).
void ErgebnisZeileVerwerfen();
// A row whose SUMME60 (rounded) is 0 may be cleared at once; any other only
// when the question of DatenLoeschen is not answered No.
bool ErgebnisLoeschenErlaubt();

// The participant's targets: SCHEIBE_VON " - " SCHEIBE_BIS.
QString ScheibenText();
// Surname, first name and, with the setting JAHRGANG, the birth year.
QString SchussblattName();
// The team's name when the participant has one (MANNSCHAFT_ID above 0) and
// it is found; empty otherwise.
QString SchussblattMannschaft();

// While it lives, DURCHGANG shows only the participant's row (for a score
// sheet); afterwards the previous filter is back and the participant's row
// is in edit state again.
class NurTeilnehmerDurchgang {
public:
    NurTeilnehmerDurchgang();
    ~NurTeilnehmerDurchgang();
    NurTeilnehmerDurchgang(const NurTeilnehmerDurchgang&) = delete;
    NurTeilnehmerDurchgang& operator=(const NurTeilnehmerDurchgang&) = delete;

private:
    QString filter_;
    QVariantMap params_;
    bool filtered_;
};
