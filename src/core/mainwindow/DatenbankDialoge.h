#pragma once
// The two maintenance dialogs: a file copy of the database while it is held
// in backup mode, and the recomputation of every index's statistics.
#include <QDialog>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The backup itself, without the dialog: the checks, the copy in backup
// mode and the messages. Returns true when a copy was made.
bool DatenbankSichern(const QString& targetFile, QProgressBar* progress = nullptr);

class TfrmDatenbankSichern : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatenbankSichern(QWidget* parent = nullptr);
    QLineEdit* JvFilenameEditFileName;
    QPushButton* ButtonOK;
    QPushButton* ButtonCLOSE;
    QProgressBar* ProgressBar;
    void ButtonOKClick();
};

class TfrmDatenbankOptimieren : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatenbankOptimieren(QWidget* parent = nullptr);
    QLabel* LabelINDEX;
    QProgressBar* ProgressBar;
    QPushButton* ButtonOK;
    QPushButton* ButtonCLOSE;
    void ButtonOKClick();

protected:
    void showEvent(QShowEvent* e) override;
};
