#pragma once
// The order in which lists print the classes of the current competition
// (column SORTIERUNG), by kind: the festival classes of one sub-competition
// (kind 10), the classes of one pistol event (kind 13), otherwise the
// competition's classes. A line's text comes from the database (class name,
// for the competition's classes joined with discipline and shot count).
// Saving gives every row whose text equals the line at position p (from 1)
// SORTIERUNG = p, so rows of equal text end with the later position. No
// transaction of its own.
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

struct KlassenZeile {
    int id = 0;
    QString text;
};

// The lines, ordered by SORTIERUNG, then by id. passedId: the
// sub-competition (kind 10) or pistol event (kind 13); unused otherwise.
QList<KlassenZeile> KlassenZeilen(int bewArtId, int bewerbId, int passedId);
// Writes the order of the texts (the list's lines top to bottom).
void KlassenReihenfolgeSpeichern(int bewArtId, int bewerbId, int passedId, const QList<KlassenZeile>& rows,
                                 const QStringList& order);

class TfrmKlassenSortierEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmKlassenSortierEditor(QWidget* parent = nullptr);

    // The sub-competition or pistol event passed in (ShowModalParam stores it).
    int UnterbewerbId = 0;
    int ShowModalParam(int unterbewerbId);

    QListWidget* ListBoxKLASSEN;
    QPushButton* ButtonAuf;
    QPushButton* ButtonAb;
    QPushButton* ButtonOK;
    QPushButton* ButtonAbbruch;

    void CheckButtons();
    void ButtonAufClick();
    void ButtonAbClick();
    void ButtonOKClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void move(int by);
    QList<KlassenZeile> rows_;
    int bewArt_ = 0;
    int bewerb_ = 0;
};
