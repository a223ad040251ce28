#pragma once
// The "Importieren" dialog of the Disag result files, in three variants for
// the championship, the league (and three-position competition) and the
// festival: the files of the result folder, the file's competition and its
// shooters once a file is read, and the import into the open competition.
#include "scoring/DisagImport.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TfrmDisagImport : public QDialog {
    Q_OBJECT
public:
    TfrmDisagImport(disagxml::Art art, QWidget* parent = nullptr);
    ~TfrmDisagImport() override;

    QComboBox* JvDBSearchComboBoxUNTERBEWERB;
    QListWidget* FileListBoxERGEBNISSE;
    QPushButton* ButtonREFRESH;
    QPushButton* ButtonDELETE;
    QLabel* LabelBEWERB;
    QLabel* JvSimLight; // property "lit": true green (found), false red
    QTableWidget* StringGridDATEN;
    QListWidget* ListBoxSTATUS;
    QPushButton* ButtonIMPORT;
    QPushButton* ButtonCLOSE;
    QProgressBar* ProgressBar;
    bool eingelesen = false;

    TDisagImport& import() { return import_; }
    // The folder the file list shows.
    QString ordner() const { return ordner_; }

    void FormShow();
    // Reads the selected file.
    void FileListBoxERGEBNISSEClick();
    void ButtonREFRESHClick();
    void ButtonDELETEClick();
    void ButtonIMPORTClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Einlesen();
    void SetButtons();
    void ClearStatus();
    void AddStatus(const QString& line);
    void gridLeeren();
    void dateienLesen();
    void lampe(bool found);
    void comboFolgen();

    TDisagImport import_;
    std::optional<disagxml::Dokument> dokument_;
    QString ordner_;
};

class TfrmDisagMeisterschaft : public TfrmDisagImport {
    Q_OBJECT
public:
    explicit TfrmDisagMeisterschaft(QWidget* parent = nullptr)
        : TfrmDisagImport(disagxml::Art::Meisterschaft, parent) {}
};

class TfrmDisagRundenwettkampf : public TfrmDisagImport {
    Q_OBJECT
public:
    explicit TfrmDisagRundenwettkampf(QWidget* parent = nullptr)
        : TfrmDisagImport(disagxml::Art::Rundenwettkampf, parent) {}
};

class TfrmDisagFestschiessen : public TfrmDisagImport {
    Q_OBJECT
public:
    explicit TfrmDisagFestschiessen(QWidget* parent = nullptr)
        : TfrmDisagImport(disagxml::Art::Festschiessen, parent) {}
};

// "DisagMeisterschaft", "DisagRundenwettkampf", "DisagFestschiessen".
void RegisterDisagImport();
