#pragma once
// Copying a competition: a new competition under a new name and period with
// the set-up of the source (classes, honour targets, points) and, as chosen,
// its participants, teams, team memberships, rounds or sub-competitions and
// results.
//
// Every key of a competition's tables but BEWERB_ID is scoped by the
// competition, so the copy keeps every other id and only puts the new id into
// BEWERB_ID; references inside the competition stay valid. The new BEWERB row
// is posted through the data module (its rules give the id, the origin
// columns, the default honour targets, the event and, for three positions,
// the positions); the rest is copied by INSERT ... SELECT statements with
// both ids bound, stored sums as they are. KopiereBewerb runs in the caller's
// transaction; the dialog's Kopieren makes it one unit that a failure rolls
// back completely.
#include <QDate>
#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QDateEdit;
class TDM1;

// What to copy; the items in the order of the dialog's check list.
struct TBewerbKopie {
    enum Item { Schuetzen, Mannschaften, Mannschaftszuordnung, RundenBewerbe, Schussdaten };
    int quelle = 0; // the source's BEWERB_ID; it must be a row of TBewerb
    QString titel;  // the first 50 characters are used
    QDate von, bis;
    std::array<bool, 5> items{true, true, true, true, true};
};

// Copies and returns the new competition's id; TBewerb is left on the new
// row. status: the progress texts. Failures pass on (nothing is rolled back here).
int KopiereBewerb(TDM1& dm, const TBewerbKopie& kopie, const std::function<void(const QString&)>& status);

class TfrmBewerbKopieren : public QDialog {
    Q_OBJECT
public:
    TfrmBewerbKopieren(QWidget* parent, int bewerbId);

    // Title and dates from the source and today, every item ticked, item 3
    // enabled only where it can be left out.
    void FormShow();
    // The tick rules for the item just clicked.
    void CheckListBoxDATENClickCheck(int index);
    // Runs the copy as one unit and shows its result.
    void Kopieren();

    QLineEdit* EditTITEL;
    QDateEdit* JvDateEditVON;
    QDateEdit* JvDateEditBIS;
    QListWidget* CheckListBoxDATEN;
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;
    QStatusBar* StatusBar;

    bool Checked(int index) const;
    void SetChecked(int index, bool on);

protected:
    void showEvent(QShowEvent* e) override;

private:
    int bewerbId;
    bool shown_ = false;
    bool applying_ = false;
};
