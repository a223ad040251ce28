#pragma once
// The "Importieren" dialog of the Meyton result database, one family for the
// championship, the league (and three-position competition) and the
// festival: the competition's targets ("Bewerb"), the start list of the
// competition, its disciplines and targets, the status list and the import.
#include "scoring/MeytonImport.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;
class QTableWidget;

class TfrmMeytonImport : public QDialog {
    Q_OBJECT
public:
    TfrmMeytonImport(disagxml::Art art, QWidget* parent = nullptr);
    ~TfrmMeytonImport() override;

    QComboBox* JvDBSearchComboBoxUNTERBEWERB;
    QComboBox* ComboBoxSTARTLISTE;
    QComboBox* ComboBoxDISZIPLIN;
    QTableWidget* DBGridSCHEIBEN;
    QListWidget* ListBoxSTATUS;
    QPushButton* ButtonIMPORT;
    QPushButton* ButtonCLOSE;

    TMeytonImport& import() { return import_; }

    void FormShow();
    void FormClose();
    void ButtonIMPORTClick();
    void ClearStatus();
    void AddStatus(const QString& line);

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void dsStartlistenDataChange();
    void dsDisziplinDataChange();
    void zielGewaehlt(int index);

    TMeytonImport import_;
    QList<TMeytonImport::Startliste> startlisten_;
    QList<TMeytonImport::Scheibe> scheiben_;
    bool shown_ = false;
    bool filling_ = false;
};

class TfrmMeytonMeisterschaft : public TfrmMeytonImport {
    Q_OBJECT
public:
    explicit TfrmMeytonMeisterschaft(QWidget* parent = nullptr) : TfrmMeytonImport(disagxml::Art::Meisterschaft, parent) {}
};
class TfrmMeytonRundenwettkampf : public TfrmMeytonImport {
    Q_OBJECT
public:
    explicit TfrmMeytonRundenwettkampf(QWidget* parent = nullptr)
        : TfrmMeytonImport(disagxml::Art::Rundenwettkampf, parent) {}
};
class TfrmMeytonFestschiessen : public TfrmMeytonImport {
    Q_OBJECT
public:
    explicit TfrmMeytonFestschiessen(QWidget* parent = nullptr)
        : TfrmMeytonImport(disagxml::Art::Festschiessen, parent) {}
};

// Registers the three dialogs for the scoring-systems hub.
void RegisterMeytonImport();
