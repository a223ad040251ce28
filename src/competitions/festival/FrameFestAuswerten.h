#pragma once
// The result frame of a festival: a participant (by shooter number or name)
// and one of his sub-competitions, his series of it as FESTSERIEN rows, and
// what is done with them: a further series from the scoring machine, typed
// totals, shots typed in the grid or inserted, a series combined into the
// entry's target sub-competition, the shot log, the series sheets, the
// honour-target capture, the scoring-systems hub and the hand corrections.
#include "core/widgets/FrameStandard.h"

#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;
class QToolButton;
class TDataLink;
struct FestSchussblattAuftrag;
class TDBGrid;
class TDBNavigator;
class TDBSearchComboBox;
class TNumEdit;
enum class TNavigateBtn;
namespace data {
class Dataset;
}

class TfrmFrameFestAuswerten : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameFestAuswerten(QWidget* parent = nullptr);
    ~TfrmFrameFestAuswerten() override;

    void InitStatus(QStatusBar* StatusBar) override;
    void Exit() override;

    void TeilnehmerChange();
    void UnterbewerbChange();
    void SchuetzenNrExit();
    void SetFilter();
    // The nine action buttons together.
    void Buttons(bool enabled);
    void CheckHandeingabe();
    void SerienAuswerten();
    void Handeingabe();
    void SchussEinfuegen();
    void Kombinieren();
    void Senden();
    void EhrenscheibenAuswerten();
    void ElektronischeAnlagen();
    void SchussprotokollAnzeigen();
    void DruckenBereichFragen();
    // The series sheets: n 0 all series, else series n; and a range.
    void Drucken(int n);
    void DruckenBereich(int von, int bis);
    void DBNavigatorBeforeAction(TNavigateBtn Button);
    void DBNavigatorClick(TNavigateBtn Button);

    TNumEdit* EditSCHUETZEN_NR;
    TDBSearchComboBox* JvDBSearchComboBoxNAME;
    TDBSearchComboBox* JvDBSearchComboBoxBEWERB;
    QPushButton* BitBtnAUSWERTEN;
    QPushButton* BitBtnEHRENSCHEIBEN;
    QPushButton* BitBtnANLAGEN;
    QToolButton* SpeedButtonSENDEN;
    QToolButton* SpeedButtonKOMBINIEREN;
    QToolButton* SpeedButtonDRUCKEN;
    QToolButton* SpeedButtonBEREICH;
    QToolButton* SpeedButtonALLE;
    QToolButton* SpeedButtonHANDEINGABE;
    QToolButton* SpeedButtonEINFUEGEN;
    QToolButton* SpeedButtonPROTOKOLL;
    TDBNavigator* DBNavigator;
    QCheckBox* CheckBoxMANNSCHAFT;
    QCheckBox* CheckBoxSENDEN;
    TDBGrid* DBGridSERIEN;
    std::unique_ptr<data::Dataset> QTeilnehmer, QUnterbewerb;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bind();
    bool hatSerien() const;
    bool editing() const;
    int bewerbId() const;
    int teilnehmerId() const;
    int unterbewerbId() const;
    QString art() const;
    bool zehntel() const;
    int schussProSerie() const;
    int serienErlaubt() const;
    int anzahl() const;
    bool voll();
    void serienblatt(const FestSchussblattAuftrag& auftrag);
    bool bound_ = false;
    bool init_ = false;
    QString filter_;
    std::unique_ptr<TDataLink> teilnehmerLink_, unterbewerbLink_, serienLink_;
};
