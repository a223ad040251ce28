#pragma once
// One workstation of ours in a helper program that a test starts (twice at
// once, or to kill it): the data module on the test's database and a
// competition opened as the main window opens it. Failures throw
// data::DbError.
#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Error.h"

#include <QString>

#include <initializer_list>

namespace testsupport {

// DM1 on the database, every base table open: on the server `host` (the
// password in ZELVO_TEST_FB_PASSWORD), without a host the local file.
inline void stationOeffnen(const QString& host, const QString& file) {
    DM1 = new TDM1();
    data::ConnectionParams p;
    p.host = host;
    p.file = file;
    if (!host.isEmpty()) p.password = qEnvironmentVariable("ZELVO_TEST_FB_PASSWORD");
    DM1->IBODatabase.setParams(p);
    DM1->IBODatabase.open();
    for (data::Dataset* d : DM1->BaseTables())
        d->Open();
}

// The competition current and opened as the main window opens it, the
// given tables read (opened where closed).
inline void bewerbOeffnen(int bewerbId, std::initializer_list<data::Dataset*> tables) {
    TDM1& dm = *DM1;
    dm.TBewerb.Refresh();
    if (!dm.TBewerb.Locate("BEWERB_ID", bewerbId))
        throw data::DbError(QStringLiteral("kein Bewerb %1").arg(bewerbId));
    dm.OpenBewerb(bewerbId);
    dm.SetStandardFilter();
    dm.SetStandardIndex();
    for (data::Dataset* d : tables) {
        if (!d->Active()) d->Open();
        d->Refresh();
    }
}

} // namespace testsupport
