#pragma once
// The honour-target shots of one participant: the competition's honour
// targets to choose from, the shots on the chosen one (typed in the grid or
// read from the workstation's scoring machine) and the participant's Teiler
// sheet. While the dialog is open the data module's shot table shows only
// these shots; closing gives it back its former filter-free state and order.
#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class TDBGrid;
class TDBNavigator;
enum class TNavigateBtn;
namespace data {
class Dataset;
}

class TfrmEhrenscheibenEinlesen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEhrenscheibenEinlesen(QWidget* owner = nullptr);
    ~TfrmEhrenscheibenEinlesen() override;

    // Stores both ids (the launcher's arguments) and shows the dialog modally.
    void ShowModalParam(int bewerbId, int teilnehmerId);
    void SetParam(int bewerbId, int teilnehmerId);

    void FormShow();
    void FormClose();
    void RefreshData();
    // "&Einlesen": a read-out of the scoring machine into shot rows.
    void Auswerten();
    void Drucken();
    void DBNavigatorClick(TNavigateBtn Button);
    // The honour target chosen in "Bewerb:", 0 for none.
    int EhrenbewerbId() const;

    QComboBox* ComboBoxBEWERB;
    QLabel* LabelSCHUETZE;
    TDBNavigator* DBNavigator;
    TDBGrid* DBGridSCHUSS;
    QPushButton* ButtonEINLESEN;
    QPushButton* ButtonDRUCKEN;
    QPushButton* ButtonSCHLIESSEN;
    QCheckBox* CheckBoxPISTOLE;
    std::unique_ptr<data::Dataset> QEhrenbewerb;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    QVariant ehrenWert(const char* field) const;
    int bewerbId_ = 0;
    int teilnehmerId_ = 0;
    bool shown_ = false;
    QString orgIndex_, orgIndexFields_;
};
