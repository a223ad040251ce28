#pragma once
// The shooter dialogs: the chooser the participant frames open, the
// new-shooter dialog it opens, the register's search, the event assignment
// and the edit dialog of one shooter; and the panel of shooter fields that
// the register's detail page and the two editing dialogs share. All of them
// work on the data module's shooter table, whose rules give keys, defaults
// and checks.
//
// The chooser and the search are name lists (NamenListe.h).
#include "core/widgets/NamenListe.h"
#include "core/datamodule/dm.h"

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

// The chooser of the participant frames: every shooter but the deceased and
// the ignored; "Neu" enters one.
class TfrmSchuetzeWaehlen : public TfrmNamenListe {
    Q_OBJECT
public:
    explicit TfrmSchuetzeWaehlen(QWidget* parent = nullptr);
    QPushButton* ButtonNEU;
    int BewerbId = 0;
    // The chosen SCHUETZEN_ID, -1 when nothing was chosen.
    int ShowModalParam(int bewerbId);
    void ButtonNEUClick();

protected:
    void OpenList() override;
};

// The register's search: every shooter, also by member number ("M.Nr:").
class TfrmSchuetzeSuchen : public TfrmNamenListe {
    Q_OBJECT
public:
    explicit TfrmSchuetzeSuchen(QWidget* parent = nullptr);
    TNumEdit* EditMNR;
    int ShowModalParam();

protected:
    void OpenList() override;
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
