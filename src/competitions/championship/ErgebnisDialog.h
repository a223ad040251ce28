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

// DURCHGANG on the participant's row; without one a row is inserted with
// the competition and participant, cleared by `loeschen` and posted at once.
// A row another workstation created meanwhile is taken as it is; a row
// that cannot be reached gives ErgebnisNichtErreichbar (nothing changed).
void ErgebnisZeileAnlegen(const std::function<void()>& loeschen, const ErgebnisTabelle& tabelle = {});

// DURCHGANG back on the participant's row and in edit state; a row that is
// gone gives ErgebnisNichtErreichbar and no row is put into edit.
void ErgebnisZeileBearbeiten(const ErgebnisTabelle& tabelle = {});
// Posts a pending edit of the row, then edits it again.
void ErgebnisZeileSpeichern(const ErgebnisTabelle& tabelle = {});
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
    // What a dialog does after the row is saved, before the shot log button
    // is checked again.
    virtual void NachSpeichern() {}
    // The buttons locked while a score sheet runs.
    virtual void setButtonsEnabled(bool on);

    // The table of the row the dialog edits (a league round sets its round).
    ErgebnisTabelle Tabelle;

    void Speichern();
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
    // Runs `work`, showing its error; when the row cannot be reached the
    // dialog says so and closes without changing anything.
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
};
