#pragma once
// Members (SCHUETZEN) written by the imports with bound statements, by the
// register's rules but without its costs per row: the key is read once and
// counted up (a key another workstation took meanwhile is read anew), and so
// is the proposal of a new member's SCHUETZEN_NUMMER; the register is read
// again once, in Finish(). Names are trimmed as the register does, texts cut
// to their columns. Runs in the caller's transaction, which it first makes
// the one station adding members (LockMemberRegister, RowLock.h): the caller
// looks its members up only after the writer is made, so that what another
// station's import or hand entry added before is found, not added again.
#include "core/datamodule/RowLock.h"
#include "exchange/MemberValues.h"

#include <QHash>
#include <QVariantMap>

#include <array>
#include <memory>

class TDM1;

namespace data {
class Query;
}

class TMemberWriter {
public:
    // Waits for another station adding members (purpose: what this one
    // does, for its words to the other stations); LockWaitError when the
    // wait is cancelled or runs out.
    TMemberWriter(TDM1& dm, const LockPurpose& purpose);
    ~TMemberWriter();
    TMemberWriter(const TMemberWriter&) = delete;
    TMemberWriter& operator=(const TMemberWriter&) = delete;

    // A new member from the values by column; what they leave out gets the
    // register's defaults (SCHUETZEN_NUMMER proposed, ABBUCHER "N", STATUS
    // "F", ERF_DATUM and AEN_DATUM now). Returns its SCHUETZEN_ID.
    int Insert(MemberValues values);
    int Insert(const QVariantMap& values) { return Insert(MemberValues::fromMap(values)); }
    // The given columns of the member, the others as they are. A member no
    // longer there (deleted by another station, also while the update
    // waited for his row) is inserted anew under his key, with values, name
    // (his ZUNAME, VORNAME and GEB_DATUM, over those of values) and the
    // defaults of Insert(). A change another station committed during the
    // wait is written over; a row it holds past the lock time-out stops the
    // update with the German message that names him (data/StationWrite.h).
    void Update(int schuetzenId, MemberValues values, const MemberValues& name);
    void Update(int schuetzenId, const QVariantMap& values, const QVariantMap& name) {
        Update(schuetzenId, MemberValues::fromMap(values), MemberValues::fromMap(name));
    }
    // The register's largest SCHUETZEN_ID and SCHUETZEN_NUMMER as the caller
    // read them in this transaction: the first new member's key and number
    // are counted on from them instead of being read (a key another station
    // took since is read anew as ever).
    void StartAfter(int largestId, int largestNummer);
    // True when a member has that SCHUETZEN_NUMMER (written ones included).
    bool HasNummer(int nummer);
    // Reads the register again when anything was written.
    void Finish();
    // The values as they are written: names trimmed, texts cut to their columns.
    void Prepare(MemberValues& values) const;

private:
    // Insert() under the given key (0: the next free one).
    int insert(MemberValues values, int schuetzenId);
    // The prepared statement of a kind for the columns of values, bound to
    // them: an insert binds the key first, an update last.
    data::Query& statement(bool inserting, const MemberValues& values, int schuetzenId);

    TDM1& dm_;
    // The characters of each text column (0: not cut).
    std::array<int, kMemberColumns> textSize_{};
    // By kind and columns; a list's lines mostly write the same ones.
    QHash<quint64, std::shared_ptr<data::Query>> statements_;
    int nextId_ = 0;
    int nextNummer_ = 0;
    bool written_ = false;
};
