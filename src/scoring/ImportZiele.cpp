/*
 * Reads the open competition's id and supplies the SQL tail with the honour targets, whose casts
 * match its columns to those of the SELECT in front of it.
 */
#include "scoring/ImportZiele.h"

#include "core/datamodule/dm.h"

int OffenerBewerbId(TDM1& dm) {
    data::Dataset& b = dm.TBewerb;
    return b.Active() && !b.IsEmpty() ? b.FieldByName("BEWERB_ID").AsInteger() : 0;
}

QString EhrenZieleSql() {
    return QStringLiteral(" union all "
                          "select cast('E' as varchar(1)), ehrenbewerb_id, cast(bezeichnung as varchar(120)), "
                          "cast(null as varchar(1)), cast(0 as smallint) "
                          "from ehrenbewerb where bewerb_id = :bewerb_id "
                          "order by 1 desc, 3");
}
