#pragma once
// Pieces shared by the result imports (Disag files, Meyton database): the
// open competition's id and the honour-target part of the list of import
// targets ("E" rows after the "U" rows of each import, ordered by name).
#include <QString>

class TDM1;

// The current competition of the data module; 0 without one.
int OffenerBewerbId(TDM1& dm);

// " union all select 'E', ehrenbewerb_id, name, null, 0 ... order by 1 desc, 3"
// to follow a SELECT of (TYP, UNTERBEWERB_ID, BEZEICHNUNG, ZEHNTEL,
// SCHUSS_PRO_SERIE) with the parameter :bewerb_id.
QString EhrenZieleSql();
