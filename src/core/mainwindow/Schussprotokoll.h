#pragma once
// The hand corrections of one series of one participant: every changed shot
// that posting a stored result wrote to HANDEINGABE, newest first, then by
// shot number. Read-only; the queries are open only while the dialog shows.
#include <QDialog>

#include <memory>

class QLabel;
class TDBGrid;
class TDBNavigator;
namespace data {
class Dataset;
}

class TfrmSchussprotokoll : public QDialog {
    Q_OBJECT
public:
    TfrmSchussprotokoll(QWidget* parent, int bewerbId, int unterbewerbId, int teilnehmerId, int serienId);
    ~TfrmSchussprotokoll() override;

    QLabel* LabelNAME;
    TDBNavigator* DBNavigator1;
    TDBGrid* DBGrid1;
    // Participant (teilnehmer_v1 with NAME = first name, blank, family name) and corrections.
    std::unique_ptr<data::Dataset> QTeilnehmer;
    std::unique_ptr<data::Dataset> QHandeingabe;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    int bewerb_id, unterbewerb_id, teilnehmer_id, serien_id;
};
