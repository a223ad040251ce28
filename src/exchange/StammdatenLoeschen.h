#pragma once
// The dialog "Stammdaten löschen": deletes the master data that nothing uses
// any more (members who never took part, and the events, classes, places,
// clubs and salutations nothing refers to), all in one transaction.
#include <QDialog>

class QListWidget;
class QPushButton;
class QStatusBar;

class TfrmStammdatenLoeschen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStammdatenLoeschen(QWidget* parent = nullptr);

    QListWidget* CheckListBox;
    QPushButton* ButtonLOESCHEN;
    QPushButton* ButtonABBRUCH;
    QStatusBar* StatusBar;

    void ButtonLOESCHENClick();

private:
    void Loeschen();
    // item: the item's text in upper case.
    void LoescheDaten(const QString& item);
    void Status(const QString& text);
};

void RegisterStammdatenLoeschen();
