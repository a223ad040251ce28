#pragma once
// The shooter dialogs: the chooser the participant frames open, the
// new-shooter dialog it opens, the register's search, the event assignment
// and the edit dialog of one shooter; and the panel of shooter fields that
// the register's detail page and the two editing dialogs share. All of them
// work on the data module's shooter table, whose rules give keys, defaults
// and checks.
//
// The chooser and the search list their shooters from memory and filter
// them by prefixes, ignoring case (umlauts included): typed text is only
// ever compared as a value, so a quote, "%" or "_" matches only itself.
#include "core/dm.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <memory>

class QGroupBox;
class TDataBound;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TDBCheckBox;
class TDBDateEdit;
class TDBEdit;
class TDBGrid;
class TDBLookupComboBox;
class TDBValueComboBox;
class TNumEdit;
namespace data {
class Connection;
class Dataset;
}

// The text with only A to Z lowered, then its first character raised when it
// is one of a to z: "MÜLLER" → "MÜller", "ERIKA" → "Erika".
QString PrepareName(const QString& name);

// What the chooser and the search filter on; an empty text (a zero number)
// restricts nothing.
struct SchuetzenSuche {
    int nummer = 0;
    QString zuname, vorname, verein;
};

// The shooters of SCHUETZEN_V1 in name, first-name, club order, filtered in
// memory.
class TSchuetzenListe : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Art { Auswahl, Suche }; // the chooser leaves out "V" and "I" and shows the status
    explicit TSchuetzenListe(Art art, QObject* parent = nullptr);
    void Open(data::Connection& connection);
    void Close();
    void setFilter(const SchuetzenSuche& suche);
    // The SCHUETZEN_ID of a shown row; -1 for none.
    int idAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Zeile {
        int id = 0;
        QString zuname, vorname, verein, status;
        QDate geb;
        QVariant nummer;
        QString zunameUpper, vornameUpper, vereinUpper;
    };
    Art art_;
    QList<Zeile> alle_;
    QList<int> shown_;
};

// The shooter fields, bound to DM1->TSchuetzen. register: the frame's labels,
// an editable member number and the entered/changed stamps; otherwise the
// dialogs' (member number read-only) with the place and club buttons.
// statusValues: how many of the five status values are offered.
class TSchuetzenFelder : public QWidget {
    Q_OBJECT
public:
    TSchuetzenFelder(bool registerPage, int statusValues, QWidget* parent = nullptr);
    // Binds the controls to the data module's shooter table (done at once
    // when the data module exists).
    void Bind();
    TDBEdit* DBEditSCHUETZEN_NUMMER;
    TDBLookupComboBox* DBLookupComboANREDE;
    TDBEdit* DBEditTITEL;
    TDBEdit* DBEditZUNAME;
    TDBEdit* DBEditVORNAME;
    TDBEdit* DBEditSTRASSE;
    TDBLookupComboBox* DBLookupComboORT;
    TDBDateEdit* DBDateEditGEB_DATUM;
    TDBLookupComboBox* JvDBLookupComboVEREIN;
    TDBEdit* DBEditTEL_PRIVAT;
    TDBEdit* DBEditTEL_FIRMA;
    TDBEdit* DBEditMOBIL;
    TDBEdit* DBEditFAX;
    TDBEdit* DBEditEMAIL;
    TDBValueComboBox* DBComboBoxSTATUS;
    TDBEdit* DBEditAUSWEISNUMMER;
    QGroupBox* GroupBoxBANK;
    TDBEdit* DBEditBANK;
    TDBEdit* DBEditBLZ;
    TDBEdit* DBEditKTO_NR;
    TDBCheckBox* DBCheckBoxABBUCHER;
    TDBEdit* DBEditERF_DATUM = nullptr;
    TDBEdit* DBEditAEN_DATUM = nullptr;
    QToolButton* SpeedButtonORT = nullptr;
    QToolButton* SpeedButtonVEREIN = nullptr;

private:
    QList<TDataBound*> bound_;
    QList<QPair<TDBLookupComboBox*, data::Dataset TDM1::*>> lists_;
};

// Base of the chooser and the search: name edits that upper-case what is
// typed, arrow keys that move the list, OK and double click that return the
// current row's id, cancel and close box -1.
class TfrmSchuetzenListe : public QDialog {
    Q_OBJECT
public:
    QLineEdit* EditZUNAME;
    QLineEdit* EditVORNAME;
    QLineEdit* EditVEREIN;
    QTableView* GridSCHUETZEN;
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;
    TSchuetzenListe* QSchuetzen;
    int Result = -1;
    // The shooter id of the current row; -1 without one.
    int CurrentId() const;
    void FindIt();

protected:
    TfrmSchuetzenListe(TSchuetzenListe::Art art, QWidget* parent);
    virtual SchuetzenSuche Suche() const;
    void addFilterEdit(QLineEdit* edit);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    void choose();
    QWidget* editPanel_;
};

class TfrmSchuetzeWaehlen : public TfrmSchuetzenListe {
    Q_OBJECT
public:
    explicit TfrmSchuetzeWaehlen(QWidget* parent = nullptr);
    QPushButton* ButtonNEU;
    int BewerbId = 0;
    // The chosen SCHUETZEN_ID, -1 when nothing was chosen.
    int ShowModalParam(int bewerbId);
    void ButtonNEUClick();
};

class TfrmSchuetzeSuchen : public TfrmSchuetzenListe {
    Q_OBJECT
public:
    explicit TfrmSchuetzeSuchen(QWidget* parent = nullptr);
    TNumEdit* EditMNR;
    int ShowModalParam();

protected:
    SchuetzenSuche Suche() const override;
};

class TfrmSchuetzeErfassen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuetzeErfassen(QWidget* parent = nullptr);
    TSchuetzenFelder* Felder;
    QPushButton* ButtonSPEICHERN;
    QPushButton* ButtonABBRUCH;
    QString Zuname, Vorname, Verein;
    int Result = -1;
    // The new shooter's SCHUETZEN_ID, -1 when cancelled.
    int ShowModalParam(const QString& zuname, const QString& vorname, const QString& verein);
    void ButtonSPEICHERNClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
};

class TfrmSchuetzeBearbeiten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuetzeBearbeiten(QWidget* parent = nullptr, int schuetzenId = 0);
    TSchuetzenFelder* Felder;
    QPushButton* ButtonSPEICHERN;
    QPushButton* ButtonABBRUCH;
    int SchuetzenId = 0;
    // True when saved.
    bool ShowModalParam(int schuetzenId);
    void ButtonSPEICHERNClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    bool saved_ = false;
};

// An events query (EREIGNIS_ID, BEZEICHNUNG, DATUM_VON, DATUM_BIS) shown in a
// grid with the register's titles and widths.
void ShowEreignisse(TDBGrid* grid, data::Dataset* events);

class TfrmEreignisZuordnen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEreignisZuordnen(QWidget* parent = nullptr, int schuetzenId = 0);
    ~TfrmEreignisZuordnen() override;
    TDBGrid* GridEREIGNISSE;
    QPushButton* ButtonZUORDNEN;
    QPushButton* ButtonSCHLIESSEN;
    int SchuetzenId = 0;
    data::Dataset* QEreignisse() const { return events_.get(); }
    void ShowModalParam(int schuetzenId);
    void ButtonZUORDNENClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    std::unique_ptr<data::Dataset> events_;
};
