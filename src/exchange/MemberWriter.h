#pragma once
// Members (SCHUETZEN) written by the imports with bound statements, by the
// register's rules but without its costs per row: the key is read once and
// counted up (a key another workstation took meanwhile is read anew), and so
// is the proposal of a new member's SCHUETZEN_NUMMER; the register is read
// again once, in Finish(). Names are trimmed as the register does, texts cut
// to their columns. Runs in the caller's transaction.
#include "data/Types.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <unordered_map>

class TDM1;

namespace data {
class Query;
}

class TMemberWriter {
public:
    explicit TMemberWriter(TDM1& dm);
    ~TMemberWriter();
    TMemberWriter(const TMemberWriter&) = delete;
    TMemberWriter& operator=(const TMemberWriter&) = delete;

    // A new member from the values by column; what they leave out gets the
    // register's defaults (SCHUETZEN_NUMMER proposed, ABBUCHER "N", STATUS
    // "F", ERF_DATUM and AEN_DATUM now). Returns its SCHUETZEN_ID.
    int Insert(QVariantMap values);
    // The given columns of the member, the others as they are. A member no
    // longer there (deleted by another station, also while the update
    // waited for his row) is inserted anew under his key, with values, name
    // (his ZUNAME, VORNAME and GEB_DATUM, where values lack them) and the
    // defaults of Insert(). A change another station committed during the
    // wait is written over; a row it holds past the lock time-out stops the
    // update with the German message that names him (data/StationWrite.h).
    void Update(int schuetzenId, QVariantMap values, const QVariantMap& name);
    // True when a member has that SCHUETZEN_NUMMER (written ones included).
    bool HasNummer(int nummer);
    // Reads the register again when anything was written.
    void Finish();
    // The values as they are written: names trimmed, texts cut to their columns.
    void Prepare(QVariantMap& values) const;

private:
    // Insert() under the given key (0: the next free one).
    int insert(QVariantMap values, int schuetzenId);
    // The statement written last for a kind, by its columns.
    struct Last {
        QStringList columns;
        data::Query* query = nullptr;
    };
    // The prepared statement for the columns of values, its text made by sql.
    data::Query& statement(Last& last, const QVariantMap& values,
                           const std::function<QString(const QStringList&)>& sql);

    TDM1& dm_;
    std::unordered_map<QString, int, data::NameHash> textSize_;
    QHash<QString, std::shared_ptr<data::Query>> statements_;
    Last insert_, update_;
    int nextId_ = 0;
    int nextNummer_ = 0;
    bool written_ = false;
};
