#pragma once
// The dialogs of the festival participant frame: entering a participant in a
// sub-competition ("Bewerb zuordnen"), changing an entry's class ("Bewerb
// ändern"), selling series or ammunition ("Serien kaufen", "Munition
// kaufen") and giving a badge ("Abzeichen zuteilen"). Each is shown through
// ShowModalParam; Prepare is what showing does, so that tests can drive a
// prepared dialog without its modal loop.
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QVariant>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TDataLink;
class TDBGrid;
class TDM1;
namespace data {
class Dataset;
}

class TfrmFestBewerbZuordnen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFestBewerbZuordnen(QWidget* owner = nullptr);
    ~TfrmFestBewerbZuordnen() override;

    // True when at least one entry was made.
    bool ShowModalParam(int bewerbId, int teilnehmerId);
    void Prepare(int bewerbId, int teilnehmerId);
    void Zuordnen();
    // The targets for the class row selected in the grid.
    void ReadKombiniert();

    QLabel* LabelNAME;
    TDBGrid* DBGridKLASSEN;
    QCheckBox* CheckBoxKOMBINIERT;
    QComboBox* ComboBoxKOMBINIERT; // item data: [UNTERBEWERB_ID, FESTKLASSEN_ID]
    QPushButton* ButtonZUORDNEN;
    QPushButton* ButtonSCHLIESSEN;
    std::unique_ptr<data::Dataset> QKlassen;
    bool Ergebnis = false;

protected:
    void done(int r) override;

private:
    void readKlassen();
    int bewerbId_ = 0;
    int teilnehmerId_ = 0;
    std::unique_ptr<TDataLink> link_;
};

class TfrmFestBewerbAendern : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFestBewerbAendern(QWidget* owner = nullptr);
    ~TfrmFestBewerbAendern() override;

    // True when the class was changed.
    bool ShowModalParam(int bewerbId, int unterbewerbId, int festklassenId, int teilnehmerId);
    void Prepare(int bewerbId, int unterbewerbId, int festklassenId, int teilnehmerId);
    void Aendern();

    TDBGrid* DBGridKLASSEN;
    QPushButton* ButtonAENDERN;
    QPushButton* ButtonABBRUCH;
    std::unique_ptr<data::Dataset> QKlassen;
    bool Ergebnis = false;

protected:
    void done(int r) override;

private:
    int bewerbId_ = 0, unterbewerbId_ = 0, festklassenId_ = 0, teilnehmerId_ = 0;
};

// A sale of the participant: date, pieces, price, remark and one choice
// (a sub-competition or an ammunition) stored by the subclass.
class TfrmFestVerkauf : public QDialog {
    Q_OBJECT
public:
    // True when a sale was stored.
    bool ShowModalParam(int bewerbId, int teilnehmerId);
    void Prepare(int bewerbId, int teilnehmerId);
    void Kaufen();

    QDateEdit* DateEditDATUM;
    QLineEdit* EditSTUECK;
    QLineEdit* EditPREIS;
    QLineEdit* EditBEMERKUNG;
    QComboBox* ComboBoxAUSWAHL; // item data: the chosen id
    QPushButton* ButtonKAUFEN;
    QPushButton* ButtonABBRUCH;
    bool Ergebnis = false;

protected:
    TfrmFestVerkauf(const QString& caption, const QString& choice, QWidget* owner);
    // The choices: id and name, in their order.
    virtual QList<std::pair<QVariant, QString>> Auswahl() = 0;
    // The sale's table, with the fields of the choice set.
    virtual data::Dataset& Tabelle() = 0;
    virtual void SetAuswahl(data::Dataset& row, const QVariant& id) = 0;
    int bewerbId_ = 0;
    int teilnehmerId_ = 0;
};

class TfrmFestSerienZuordnen : public TfrmFestVerkauf {
    Q_OBJECT
public:
    explicit TfrmFestSerienZuordnen(QWidget* owner = nullptr);

protected:
    QList<std::pair<QVariant, QString>> Auswahl() override;
    data::Dataset& Tabelle() override;
    void SetAuswahl(data::Dataset& row, const QVariant& id) override;
};

class TfrmFestMunitionZuordnen : public TfrmFestVerkauf {
    Q_OBJECT
public:
    explicit TfrmFestMunitionZuordnen(QWidget* owner = nullptr);

protected:
    QList<std::pair<QVariant, QString>> Auswahl() override;
    data::Dataset& Tabelle() override;
    void SetAuswahl(data::Dataset& row, const QVariant& id) override;
};

class TfrmFestAbzeichenZuteilen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFestAbzeichenZuteilen(QWidget* owner = nullptr);

    void ShowModalParam(int bewerbId, int teilnehmerId);
    void Prepare(int bewerbId, int teilnehmerId);
    // The badges not yet given in the chosen sub-competition.
    void ReadAbzeichen();
    void Zuteilen();

    QComboBox* ComboBoxUNTERBEWERB;
    QComboBox* ComboBoxABZEICHEN;
    QDateEdit* DateEditZEITPUNKT;
    QPushButton* ButtonZUTEILEN;
    QPushButton* ButtonABBRUCH;

private:
    void check();
    int bewerbId_ = 0;
    int teilnehmerId_ = 0;
};

// Gives the participant the badge in the sub-competition, as of datum. A
// participant has each badge once in a sub-competition: one another station
// gave him there meanwhile counts as given. Empty when he has it; else the
// German words why nothing was given (another station is giving it right
// now). Other failures throw.
QString AbzeichenZuteilen(TDM1& dm, int bewerbId, int unterbewerbId, int teilnehmerId, int abzeichenId,
                          const QDateTime& datum);
