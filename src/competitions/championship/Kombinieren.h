#pragma once
// Copies one participant's stored result between a championship and a
// league round, so that one shooting counts in both: TfrmKombinieren from a
// championship (DURCHGANG) into a league round (DURCHGANG2), the league's
// round dialog the other way on the same base. The copy is a plain table
// copy of the stored row by statements past the data module's table rules
// (no handicap, no hand-correction audit, no recalculation): the target's
// views see it when they next read.
//
// The dialogs share their layout ("Schütze:", "Bewerb:", the target's
// participants with the source's exact names preselected), the question
// before a stored result (SUMME60 not null) is overwritten and the copy as
// one unit of work: a failure rolls the copy back, shows the database's
// message and keeps the dialog open.
#include <QDialog>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class TDM1;

// Stored results (SUMME60 not null) among the rows of `table` with the key
// values of `keys` (column → value; table and columns come from code).
int GespeicherteErgebnisse(TDM1& dm, const QString& table, const QVariantMap& keys);
// Deletes the target's rows and inserts one with the target's keys and the
// result columns (shots, series sums, totals, counts, best Teilers) of the
// source row. It opens no transaction of its own: the caller's unit of work
// holds it.
void ErsetzeErgebnis(TDM1& dm, const QString& quelle, const QVariantMap& quellSchluessel, const QString& ziel,
                     const QVariantMap& zielSchluessel);

struct KombinierenZiel {
    int bewerbId = 0;      // the league competition
    int unterbewerbId = 0; // its round
    int teilnehmerId = 0;  // its participant
};

// Stored results (SUMME60 not null) of the league participant in the round.
int GespeicherteErgebnisse(TDM1& dm, const KombinierenZiel& ziel);
// Replaces the league participant's row of the round by the championship
// participant's result and sets his targets in that round, as one unit of
// work (TDM1::RunInTransaction); a failure passes on with nothing written.
void KombiniereErgebnis(TDM1& dm, int meisterBewerbId, int meisterTeilnehmerId, const KombinierenZiel& ziel,
                        const QVariant& scheibeVon, const QVariant& scheibeBis);

// The layout and the steps both directions share; a direction gives the
// competitions offered, the stored-result count and the copy.
class TKombinierenBasis : public QDialog {
    Q_OBJECT
public:
    ~TKombinierenBasis() override;

    void FormShow();
    // The chosen competition's participants, the one with the source's exact
    // names preselected (else the first).
    void RefreshSchuetze();
    void ButtonOKClick();
    void ButtonABBRUCHClick();
    // True when the dialog may close.
    bool Kombinieren();

    QLabel* LabelSCHUETZE;
    QComboBox* ComboBewerb;     // BEZEICHNUNG, data BEWERB_ID
    QComboBox* ComboTeilnehmer; // "nr, surname first name, class", data TEILNEHMER_ID
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;

protected:
    TKombinierenBasis(QWidget* owner, const QString& caption);
    void showEvent(QShowEvent* e) override;

    // A further choice in the row below the last one.
    QComboBox* weitereWahl(const char* name, const char* caption);
    // The competitions offered (columns id, name; ordered by name); the
    // source competition is bound as :BEWERB_ID.
    virtual QString BewerbeSql() const = 0;
    // After the chosen competition's participants were loaded.
    virtual void ZielGeladen(int /*bewerbId*/) {}
    // Everything the copy needs is chosen.
    virtual bool ZielGewaehlt() const;
    // Stored results of the chosen target.
    virtual int Gespeichert() = 0;
    // The copy; Kombinieren runs it as one unit of work.
    virtual void Kopieren() = 0;
    // "OK" only while ZielGewaehlt() (else a click without a target closes),
    // and no participant preselected unless his names equal the source's:
    // the user chooses the target himself.
    void OkNurMitZiel();
    static int gewaehlt(const QComboBox* box);

    int bewerbId_ = 0;
    int schuetzenNr_ = 0;
    int teilnehmerId_ = 0;
    QString zuname_;
    QString vorname_;

private:
    void okFolgen();
    QGridLayout* grid_;
    int rows_ = 0;
    bool okNurMitZiel_ = false;
};

class TfrmKombinieren : public TKombinierenBasis {
    Q_OBJECT
public:
    explicit TfrmKombinieren(QWidget* owner = nullptr);
    ~TfrmKombinieren() override;

    // The championship's competition id, the participant's shooter number,
    // participant id, family name and first name.
    void SetParam(const QVariantList& values);
    void ShowModalparam(int bewerbId, int schuetzenNr, int teilnehmerId, const QString& zuname,
                        const QString& vorname);

    QComboBox* ComboUnterbewerb; // BEZEICHNUNG, data UNTERBEWERB_ID

protected:
    QString BewerbeSql() const override;
    void ZielGeladen(int bewerbId) override;
    bool ZielGewaehlt() const override;
    int Gespeichert() override;
    void Kopieren() override;

private:
    KombinierenZiel ziel() const;
};

extern TfrmKombinieren* frmKombinieren;
