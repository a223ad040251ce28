#pragma once
// Copies one championship participant's stored result into a round of a
// league competition, so that one shooting counts in both. The copy goes one
// way, from DURCHGANG to DURCHGANG2, by statements past the data module's
// table rules: the league's views see it when they next read.
//
// KombiniereErgebnis replaces the league participant's row of the round and
// sets the participant's targets in that round, all in one transaction; a
// failure rolls everything back and goes on to the caller. The dialog asks
// before it overwrites a stored result (SUMME60 not null) and keeps open
// with the database's message when the copy fails.
#include <QDialog>
#include <QVariant>
#include <QVariantList>

class QComboBox;
class QLabel;
class QPushButton;
class TDM1;

struct KombinierenZiel {
    int bewerbId = 0;      // the league competition
    int unterbewerbId = 0; // its round
    int teilnehmerId = 0;  // its participant
};

// Stored results (SUMME60 not null) of the league participant in the round.
int GespeicherteErgebnisse(TDM1& dm, const KombinierenZiel& ziel);
void KombiniereErgebnis(TDM1& dm, int meisterBewerbId, int meisterTeilnehmerId, const KombinierenZiel& ziel,
                        const QVariant& scheibeVon, const QVariant& scheibeBis);

class TfrmKombinieren : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKombinieren(QWidget* owner = nullptr);
    ~TfrmKombinieren() override;

    // The championship's competition id, the participant's shooter number,
    // participant id, family name and first name.
    void SetParam(const QVariantList& values);
    void ShowModalparam(int bewerbId, int schuetzenNr, int teilnehmerId, const QString& zuname,
                        const QString& vorname);

    void FormShow();
    void RefreshSchuetze();
    void ButtonOKClick();
    void ButtonABBRUCHClick();
    // True when the dialog may close.
    bool Kombinieren();

    QLabel* LabelSCHUETZE;
    QComboBox* ComboBewerb;      // QBewerb: BEZEICHNUNG, data BEWERB_ID
    QComboBox* ComboTeilnehmer;  // QTeilnehmer: SCHUETZE, data TEILNEHMER_ID
    QComboBox* ComboUnterbewerb; // QUnterbewerb: BEZEICHNUNG, data UNTERBEWERB_ID
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;

protected:
    void showEvent(QShowEvent* e) override;

private:
    int bewerbId_ = 0;
    int schuetzenNr_ = 0;
    int teilnehmerId_ = 0;
    QString zuname_;
    QString vorname_;
};

extern TfrmKombinieren* frmKombinieren;
