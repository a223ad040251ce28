#pragma once
// The three dialogs of a pistol participant's entries: assigning events,
// changing the class of an entry and editing the target numbers of one round
// entry. Each is modal and ends Accepted exactly when it changed something;
// the launchers' names are those RegisterPistol registers them under.
#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TDBGrid;
namespace data {
class Dataset;
}

inline constexpr const char* kPistolenbewerbZuordnenDialog = "PistolenbewerbZuordnen";
inline constexpr const char* kPistolenbewerbAendernDialog = "PistolenbewerbAendern";
inline constexpr const char* kEditPistolenScheibenNummerDialog = "EditPistolenScheibenNummer";

// "Bewerb zuordnen": every class of every event the participant is not in;
// stays open after an assignment, so several events can be added.
class TfrmPistolenbewerbZuordnen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPistolenbewerbZuordnen(QWidget* parent = nullptr);
    ~TfrmPistolenbewerbZuordnen() override;
    // Shows the dialog modally; true when an entry was written.
    bool ShowModalParam(int bewerbId, int teilnehmerId);
    // Fills the dialog without showing it (the launcher shows it).
    void SetParam(int bewerbId, int teilnehmerId);

    // The current row becomes the participant's entry in its event (in one
    // transaction, the round entries made by the data module); a stale row
    // of an event he meanwhile takes part in is refused.
    void ButtonZUORDNENClick();

    QLabel* LabelNAME;
    TDBGrid* DBGridKLASSEN;
    QPushButton* ButtonZUORDNEN;
    QPushButton* ButtonSCHLIESSEN;
    data::Dataset* QKlassen() const { return klassen_.get(); }

private:
    std::unique_ptr<data::Dataset> klassen_;
    int bewerbId_ = 0;
    int teilnehmerId_ = 0;
    bool changed_ = false;
};

// "Bewerb ändern": the other classes of the entry's event.
class TfrmPistolenbewerbAendern : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPistolenbewerbAendern(QWidget* parent = nullptr);
    ~TfrmPistolenbewerbAendern() override;
    bool ShowModalparam(int bewerbId, int pistolenbewerbId, int pistolenklassenId, int teilnehmerId);
    void SetParam(int bewerbId, int pistolenbewerbId, int pistolenklassenId, int teilnehmerId);
    // The entry takes the chosen class (stored results stay); the dialog closes.
    void ButtonAENDERNClick();

    TDBGrid* DBGridKLASSEN;
    QPushButton* ButtonAENDERN;
    QPushButton* ButtonABBRUCH;
    data::Dataset* QKlassen() const { return klassen_.get(); }

private:
    std::unique_ptr<data::Dataset> klassen_;
    int bewerbId_ = 0, pistolenbewerbId_ = 0, teilnehmerId_ = 0;
};

// "Scheibenummer bearbeiten": the target numbers of one round entry, digits
// only; an empty field is stored as 0.
class TfrmEditPistolenScheibenNummer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditPistolenScheibenNummer(QWidget* parent = nullptr);
    bool ShowModalParam(int bewerbId, int pistolenbewerbId, int teilnehmerId, int unterbewerbId);
    void SetParam(int bewerbId, int pistolenbewerbId, int teilnehmerId, int unterbewerbId);
    void ButtonOKClick();

    QLabel* LabelPISTOLENBEWERB;
    QLabel* LabelRUNDE;
    QLineEdit* EditSCHEIBE_VON;
    QLineEdit* EditSCHEIBE_BIS;
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;

private:
    int bewerbId_ = 0, pistolenbewerbId_ = 0, teilnehmerId_ = 0, unterbewerbId_ = 0;
};
