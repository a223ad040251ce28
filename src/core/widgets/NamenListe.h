#pragma once
// Lists of people to pick from (shooters, participants): read once when the
// dialog shows and filtered in memory on every keystroke by an exact number
// and by prefixes of family name, first name and club, ignoring case
// (umlauts included). Typed text is only ever compared as a value, never put
// into SQL or filter text, so a quote, "%" or "_" matches only itself.
#include <QAbstractTableModel>
#include <QDialog>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QTableView;
class QPushButton;
class TNumEdit;
namespace data {
class Connection;
}

// What a list is filtered on; an empty text (a zero number) restricts nothing.
struct NamenSuche {
    int nummer = 0;
    QString zuname, vorname, verein;
};

struct NamenSpalte {
    const char* field;
    const char* title;
    int width; // pixels; 0: the view's default
};

class TNamenListe : public QAbstractTableModel {
    Q_OBJECT
public:
    // filterFields: the number field, then the family-name, first-name and
    // club fields the prefixes apply to.
    TNamenListe(const QList<NamenSpalte>& columns, const QString& idField, const QStringList& filterFields,
                QObject* parent = nullptr);
    const QList<NamenSpalte>& columns() const { return columns_; }
    // Reads every row of the query (its columns by name).
    void Open(data::Connection& connection, const QString& sql, const QVariantMap& params = {});
    void Close();
    void setFilter(const NamenSuche& suche);
    // The id field of a shown row; -1 for none.
    int idAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Zeile {
        QVariantList values;    // by column of columns_
        QVariant id, nummer;
        QStringList upper;      // family name, first name, club, upper-cased
    };
    QList<NamenSpalte> columns_;
    QString idField_;
    QStringList filterFields_;
    QList<Zeile> alle_;
    QList<int> shown_;
};

// A modal list with the name edits (typed letters turn upper case), an
// optional number edit above them, the arrows in every edit moving the
// list, OK and double click choosing the current row, cancel and close box
// giving -1. A subclass opens the list and may act on the choice.
class TfrmNamenListe : public QDialog {
    Q_OBJECT
public:
    QLineEdit* EditZUNAME;
    QLineEdit* EditVORNAME;
    QLineEdit* EditVEREIN;
    TNumEdit* EditNUMMER = nullptr; // only with a number label
    QTableView* Grid;
    QPushButton* ButtonOK;
    QPushButton* ButtonABBRUCH;
    TNamenListe* Liste;
    int Result = -1;
    int CurrentId() const;
    void FindIt();

protected:
    TfrmNamenListe(TNamenListe* liste, const QString& numberLabel, QWidget* parent);
    // Reads the list when the dialog shows.
    virtual void OpenList() = 0;
    // The chosen row's id (not -1); the dialog then closes as confirmed.
    virtual void Chosen(int id);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    void choose();
    QLayout* buttonRow_;
};
