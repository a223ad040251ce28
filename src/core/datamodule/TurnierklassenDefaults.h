#pragma once
// The column values a new TURNIERKLASSEN row starts with, from the class
// that was current when it was inserted (TDM1::KlassMerk). An empty one
// gives the defaults of a competition's new class: 40 shots, "LG", no final,
// target type 3, band 1, series of 10, Teiler ranking, no surcharge.
// KLASSEN_ID only when the class had one, DISZIPLIN_MANNSCHAFT only when
// not empty.
#include "core/datamodule/dm.h"

#include <QVariantMap>

QVariantMap NewTurnierklasseValues(const TDM1::TKlassMerk& m);
