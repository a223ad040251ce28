#pragma once
// What the export and the import dialog of transfer files share: "Pfad:"
// with its edit and chooser, the progress bar, the "Status:" list and the two
// buttons. The edit starts with the last file name used (EXPORT_PFAD, a
// folder getting the template's name) and is stored there again however the
// dialog closes.
#include <QDialog>

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

class TfrmTransferDialog : public QDialog {
    Q_OBJECT
public:
    QLineEdit* EditPFAD;
    QToolButton* ButtonPFAD;
    QProgressBar* ProgressBar;
    QListWidget* ListBoxSTATUS;
    QPushButton* BitBtnABBRUCH;

    virtual void FormShow();
    void FormClose();
    void BitBtnABBRUCHClick() { reject(); }

protected:
    // top: the dialog's own rows above "Pfad:".
    TfrmTransferDialog(QWidget* parent, const QString& objectName, const QString& caption);
    // The action button beside "&Abbruch".
    QPushButton* addActionButton(const QString& name, const QString& caption);
    QVBoxLayout* top;

    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    // A line in the status list, selected, and the window updated.
    void Status(const QString& text);
    // Both buttons, the edit and its chooser.
    void Buttons(bool on);

private:
    void choosePath();
    QPushButton* action_ = nullptr;
    bool shown_ = false;
};
