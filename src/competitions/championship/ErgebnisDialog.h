#pragma once
// What the result dialogs of the championship, the muzzle-loader and the
// league share about the result row they edit: the data module's DURCHGANG
// row of the current competition (BEWERB) and participant (TEILNEHMER), or
// for a league round its DURCHGANG2 row of the round too, created on the
// first opening and kept in edit state while the dialog is open, and the
// participant's texts shown in the dialog and on the score sheet.
#include <QDialog>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QAbstractButton;
class QBoxLayout;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace data {
class Dataset;
}
namespace report {
class Report;
}

// The table of a result row: DURCHGANG (competition, participant) without a
// round, DURCHGANG2 (competition, round, participant) with one. The
// competition and participant are the data module's current ones.
struct ErgebnisTabelle {
    int unterbewerbId = 0;  // 0: the championship's DURCHGANG
    data::Dataset& dataset() const;
    // The key fields of the row and the current participant's values of them.
    QString schluesselFelder() const;
    QVariantList schluesselWerte() const;
    // The current participant's row made current, also one another
    // workstation created; false when there is none (no other row is then
    // taken for it).
    bool locate() const;
    // The key values of the current participant's row into the dataset's row.
    void schluessel() const;
    // The dataset shows only that row.
    void filter() const;
    // The round the shot protocol is kept under (the championship's is 1).
    int protokollRunde() const { return unterbewerbId > 0 ? unterbewerbId : 1; }
    // The data module's calculation of the row.
    void berechnen() const;
};

// Runs at the end of a scope, also when an error leaves it.
template <class F> struct Finally {
    F f;
    ~Finally() { f(); }
};
template <class F> Finally(F) -> Finally<F>;

// A key press on a ring cell (an edit whose "tag" is its shot number): the
// configured ten key types "10" into it, as typing it would. Returns the
// cell that got "10", nullptr when the event is not such a key.
QLineEdit* RingZehnerTaste(QObject* watched, QEvent* event);

// The participant's club and team into the labels, each shown only when
// the data module finds it.
void ZeigeVereinUndMannschaft(QLabel* verein, QLabel* mannschaft);

// How messages name the current participant's result: "Huber Anna (Schützen Nr. 2)".
QString ErgebnisWessen();

// DURCHGANG on the participant's row as stored now; without one a row is
// inserted with the competition and participant, cleared by `loeschen` and
// posted at once.
// A row another workstation created meanwhile is taken as it is; a row
// that cannot be reached gives ErgebnisNichtErreichbar (nothing changed).
void ErgebnisZeileAnlegen(const std::function<void()>& loeschen, const ErgebnisTabelle& tabelle = {});

// DURCHGANG back on the participant's row and in edit state; a row that is
// gone gives ErgebnisNichtErreichbar and no row is put into edit.
void ErgebnisZeileBearbeiten(const ErgebnisTabelle& tabelle = {});
// Cancels what is pending on the row (closing a dialog).
void ErgebnisZeileVerwerfen(const ErgebnisTabelle& tabelle = {});
// A row whose SUMME60 (rounded) is 0 may be cleared at once; any other only
// when the question of DatenLoeschen is not answered No.
bool ErgebnisLoeschenErlaubt(const ErgebnisTabelle& tabelle = {});

// The participant's targets: SCHEIBE_VON " - " SCHEIBE_BIS.
QString ScheibenText();
// Surname, first name and, with the setting JAHRGANG, the birth year.
QString SchussblattName();
// The team's name when the participant has one (MANNSCHAFT_ID above 0) and
// it is found; empty otherwise.
QString SchussblattMannschaft();

// How a result dialog runs what its showing or one of its buttons does, so
// that one event gives one message and the form never shows another
// participant's row under this one's name. An error is shown once; then,
// while the dialog is open, its participant's row is made current and in
// edit again (a post that found the row gone left a neighbour current).
// When that row cannot be reached the form's data-aware controls let go of
// the table before the message (they show nothing and no key press reaches
// the neighbour), the buttons lock and the dialog closes as soon as it can;
// the message is the event's first, such as the post's "… Er ist nicht mehr
// vorhanden.", not a second one about the edit that cannot go on.
struct ErgebnisWache {
    QDialog& dialog;
    // The table of the participant's row (asked for after the work: a
    // league round sets its round while the dialog is shown).
    std::function<data::Dataset&()> zeile;
    // The participant's row made current and in edit; throws
    // ErgebnisNichtErreichbar when it is gone.
    std::function<void()> bearbeiten;
    // Locks the dialog's buttons.
    std::function<void()> sperren;

    void operator()(const std::function<void()>& work) const;
};

// While it lives, DURCHGANG shows only the participant's row (for a score
// sheet); afterwards the previous filter is back and the participant's row
// is in edit state again.
class NurTeilnehmerDurchgang {
public:
    explicit NurTeilnehmerDurchgang(const ErgebnisTabelle& tabelle = {});
    ~NurTeilnehmerDurchgang();
    NurTeilnehmerDurchgang(const NurTeilnehmerDurchgang&) = delete;
    NurTeilnehmerDurchgang& operator=(const NurTeilnehmerDurchgang&) = delete;

private:
    ErgebnisTabelle tabelle_;
    QString filter_;
    QVariantMap params_;
    bool filtered_;
};

// The frame of a result dialog: the participant's labels, the buttons both
// dialogs have and what they do alike. A dialog builds its widgets with the
// helpers below and supplies showing, computing and clearing; saving posts
// the row and edits it again, "&Löschen" clears after the question of
// DatenLoeschen, closing by any way but the buttons cancels what is pending.
// What a dialog keeps beside the row's pending change (a machine read-out)
// follows that change: it is stored in the same transaction as the row,
// taken when that commits, and dropped when a post drops the change
// (another station changed or deleted the row meanwhile) or closing
// cancels it.
class TErgebnisDialog : public QDialog {
    Q_OBJECT
public:
    explicit TErgebnisDialog(QWidget* owner = nullptr);
    ~TErgebnisDialog() override;

    virtual void FormShow() = 0;
    void BitBtnBERECHNENClick();
    void BitBtnLoeschenClick();
    void BitBtnSPEICHERNClick();
    void BitBtnABBRECHENClick();
    void SpeedButtonSCHUSSPROTOKOLLClick();

    QToolButton* SpeedButtonHAND = nullptr;
    QToolButton* SpeedButtonSCHUSSPROTOKOLL = nullptr;
    QLabel* LabelSCHUETZEN_NR = nullptr;
    QLabel* LabelNAME = nullptr;
    QLabel* DBTextVEREIN = nullptr;
    QLabel* DBTextKLASSE = nullptr;
    QLabel* DBTextMANNSCHAFT = nullptr;
    QLabel* LabelSCHEIBE = nullptr;
    QLineEdit* EditSCHNITT = nullptr;
    QPushButton* BitBtnBERECHNEN = nullptr;
    QPushButton* BitBtnLoeschen = nullptr;
    QPushButton* BitBtnSPEICHERN = nullptr;
    QPushButton* BitBtnDRUCKEN = nullptr;
    QPushButton* BitBtnABBRECHEN = nullptr;
    QStatusBar* StatusBar = nullptr;

    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

    virtual void Berechnen() = 0;
    virtual void Loeschen() = 0;
    // Writes what is stored together with the row's pending change (a
    // machine read-out's shot log), in the post's transaction, before the
    // row: a failure of either stores neither.
    virtual void MitAenderungSpeichern() {}
    // The row's pending change was stored by a post of the dialog.
    virtual void AenderungGespeichert() {}
    // The row's pending change is gone unstored: a post dropped it or
    // closing cancelled it.
    virtual void AenderungVerworfen() {}
    // The buttons locked while a score sheet runs.
    virtual void setButtonsEnabled(bool on);

    // The table of the row the dialog edits (a league round sets its round).
    ErgebnisTabelle Tabelle;

    void Speichern();
    // Posts the row when it is in edit, with what MitAenderungSpeichern
    // writes, in one transaction, telling the dialog whether its pending
    // change was stored or dropped; a failure rolls both back and passes on.
    void ZeilePosten();
    void CheckHandeingabe();
    // The opening of FormShow: the participant's labels, the result row
    // found or created (cleared by Loeschen), the class made current and the
    // row in edit state; the average is cleared.
    void ZeigeTeilnehmerUndZeile();

    // Widgets: a tool button with its hint as text, a push button (hint may
    // be null) and the status bar, each named.
    QToolButton* werkzeug(QBoxLayout* bar, const char* name, const char* hint);
    QPushButton* knopf(QBoxLayout* bar, const char* name, const char* text, const char* hint);
    QStatusBar* statusZeile();
    // A click writes what is typed into the row, then runs `handler`,
    // guarded (an error is shown, not thrown); the close button only runs it.
    void beiKlick(QAbstractButton* sender, std::function<void()> handler);
    // Runs `work` through the dialog's ErgebnisWache.
    void sicher(const std::function<void()>& work);

    // Runs a score sheet for the participant's row: posts the row, locks the
    // buttons, and while DURCHGANG shows only that row lets `fuellen` fill the
    // sheet, then previews or prints it; afterwards the filter is back, the
    // row in edit and the buttons free again. `sheet` is the one Schussblatt()
    // gives while the report runs.
    void SchussblattDrucken(QObject* sheet, report::Report& report, const std::function<void()>& fuellen);

    QObject* sheet_ = nullptr;

private:
    bool shown_ = false;
    const ErgebnisWache wache_;
};
