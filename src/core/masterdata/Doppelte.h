#pragma once
// Shooters stored more than once, and the merge of all copies of a person
// into the row the user marks.
//
// A shooter is a copy of another when surname, first name and birth date are
// equal as the database compares them (case and blanks count; a null birth
// date matches nothing, the placeholder date of a new row matches itself).
// The merge runs in one transaction: every copy is moved into the survivor
// and deleted, or, on any failure, nothing is. The survivor's own fields stay
// as they are; nothing of the copies' fields is carried over.
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QProgressBar;
class QPushButton;
class QToolButton;
class TDBGrid;
class TDBNavigator;
namespace data {
class Dataset;
}

// The list of the dialog: every shooter for whom another row has the same
// names and birth date (dates that mean none count as one date).
QString DoppelteSql();

// Merges every copy of the shooter into it (VerschiebeMitglied, one
// transaction). progress(done, total) runs before each copy. Returns the
// number of copies; errors roll back and pass on.
int MitgliedZusammenfassen(int survivorId, const std::function<void(int done, int total)>& progress = {});

class TfrmDoppelte : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDoppelte(QWidget* parent = nullptr);
    ~TfrmDoppelte() override;

    QToolButton* SpeedButtonCOMBINE;
    TDBNavigator* Navigator;
    TDBGrid* DBGridDOPPELTE;
    QPushButton* ButtonClose;
    QProgressBar* ProgressBar;
    std::unique_ptr<data::Dataset> QDoppelte;

    void SpeedButtonCOMBINEClick();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void openList();
};
