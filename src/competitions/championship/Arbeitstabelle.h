#pragma once
// A work table of a list (GESAMT, EHRENAUS ...) brought to the rows the list
// wants with as few writes as it takes, inside the caller's transaction.
//
// Each write of a row costs a new record version and, at commit, its page
// write; a list printed again mostly finds its rows as they are, or with a
// few ranks moved. So the stored rows of the scope are read once, and a row
// is written only where it differs: a row equal in every written column
// (and empty in every other column of the table) stays, one that differs in
// some columns gets an UPDATE of just those, a key without a wanted row goes,
// a wanted key without a stored row is inserted. What the table holds
// afterwards is exactly what emptying the scope and inserting every wanted
// row would leave. A key stored more than once, or wanted more than once,
// or a stored row with a value in a column the list does not write, is
// deleted and inserted again. When no stored row can stay, the scope is
// emptied by one statement.
//
// Values compare as they would be stored: a text exactly (never null once
// written), a number by value, a timestamp by its local date and time, null
// only with null; anything else counts as different and is written.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>

namespace data {
class Connection;
}

namespace championship {

struct ArbeitsSpalte {
    ArbeitsSpalte(const QString& name, const QString& lesen = {}, const QString& schreiben = {})
        : name(name), lesen(lesen), schreiben(schreiben) {}
    QString name; // the column, upper case
    // How it is read back for the comparison and how its parameter is
    // written (":NAME" when empty), e.g. a text blob through a cast.
    QString lesen, schreiben;
};

class Arbeitstabelle {
public:
    // keys: the leading columns that identify a row (with the scope's
    // columns among them); scope: the condition on the table's rows this
    // list owns, empty for all of them, with its parameters.
    Arbeitstabelle(data::Connection& c, const QString& table, QList<ArbeitsSpalte> spalten, int keys,
                   const QString& scope = {}, const QVariantMap& scopeParams = {});

    // The wanted rows, one value per column in the order given; schritt
    // (when given) runs after each of them.
    void abgleichen(const QList<QVariantList>& rows, const std::function<void()>& schritt = {});

    // How many rows the last run inserted, updated and deleted.
    int inserted = 0, updated = 0, deleted = 0;

private:
    data::Connection& c_;
    QString table_;
    QList<ArbeitsSpalte> spalten_;
    int keys_;
    QString scope_;
    QVariantMap scopeParams_;
};

// The stored value (as read back) is the one writing `written` would store.
bool GleichGespeichert(const QVariant& stored, const QVariant& written);

} // namespace championship
