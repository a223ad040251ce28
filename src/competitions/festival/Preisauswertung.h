#pragma once
// The main menu's prize list over any festival competitions: a grid of every
// festival (newest first) whose rows the user ticks, "Drucken" prints the
// prize list of the ticked ones and leaves the dialog open. Nothing ticked is
// refused with a message, before any query runs.
#include <QDialog>
#include <QList>

#include <memory>

class QLabel;
class QPushButton;
class QTableView;
namespace data {
class Dataset;
}

class TfrmPreisauswertung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPreisauswertung(QWidget* parent = nullptr);
    ~TfrmPreisauswertung() override;

    QLabel* LabelBEWERBE;
    QTableView* DBGridBEWERBE;
    QPushButton* ButtonDRUCKEN;
    QPushButton* ButtonABBRUCH;

    data::Dataset& QBewerbe() { return *bewerbe_; }
    // Ticks of the grid's competitions.
    void SetAngehakt(int bewerbId, bool on);
    bool Angehakt(int bewerbId) const;
    // The ticked competitions in the grid's order.
    QList<int> AngehakteBewerbe() const;

    void FormShow();
    void FormClose();
    void ButtonDRUCKENClick();
    // The prize list of these competitions; a database error is shown.
    void Drucken(const QList<int>& bewerbIds);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    class Model;
    std::unique_ptr<data::Dataset> bewerbe_;
    Model* model_;
};
