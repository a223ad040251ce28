#pragma once
// The dialog "Stammdaten exportieren": every member in a grid, written to a
// file whose name chooses the format (HTML, Word, XML, Excel, CSV). Word and
// Excel files are written in those programs' open text forms (an HTML
// document, SpreadsheetML 2003), which they read.
#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class TDBGrid;

namespace data {
class Dataset;
}

// Writers of a grid's visible columns and rows, each through QSaveFile;
// they throw when the file cannot be written.
namespace gridexport {
void Html(const TDBGrid& grid, const QString& fileName);
// The same table as an HTML document Word opens, landscape.
void Word(const TDBGrid& grid, const QString& fileName);
// SpreadsheetML 2003, landscape.
void Excel(const TDBGrid& grid, const QString& fileName);
} // namespace gridexport

class TfrmStammdatenExport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStammdatenExport(QWidget* parent = nullptr);
    ~TfrmStammdatenExport() override;

    TDBGrid* DBGridSCHUETZEN;
    QLineEdit* EditDATEI;
    QPushButton* ButtonEXPORT;
    QPushButton* ButtonABBRUCH;

    void FormShow();
    void FormClose();
    void BttonEXPORTClick();

private:
    void chooseFile();
    std::unique_ptr<data::Dataset> query_;
};

void RegisterStammdatenExport();
