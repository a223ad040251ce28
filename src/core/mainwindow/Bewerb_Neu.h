#pragma once
// The dialog in which a new competition is created: name, dates and kind are
// edited in a new row of the data module's BEWERB table; OK fills the
// remaining columns with their starting values and posts the row.
#include <QDialog>

class QLabel;
class QPushButton;
class TDBDateEdit;
class TDBEdit;
class TDBLookupComboBox;

class TfrmBewerb_Neu : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBewerb_Neu(QWidget* parent = nullptr);

    // True when a competition was posted; it is then the current row of BEWERB.
    bool ShowModalParam();

    // Inserts the new row with today's dates (time of day kept) and kind 1.
    void FormShow();
    // The end date follows the begin date whenever the begin date is left.
    void JvDBDateEditDATUM_VONExit();
    void ButtonOKClick();
    void ButtonABBRUCHClick();

    TDBEdit* DBEditBEZEICHNUNG;
    TDBDateEdit* JvDBDateEditDATUM_VON;
    TDBDateEdit* JvDBDateEditDATUM_BIS;
    TDBLookupComboBox* DBLookupComboBoxBEW_ART_ID;
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;
    bool ok = false;

    // Every way of closing without OK (Abbruch, close box, Escape) cancels the insert.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelInsert();
    bool shown_ = false;
};
