/*
 * Sets the reader profile, registers the serial readers and resets the shot buffer, in that order.
 */
#include "marpel/marpel.h"

#include "core/datamodule/global.h"
#include "marpel/config.h"
#include "scoring/ReaderProfile.h"
#include "scoring/scoring.h"

void RegisterMarpel() {
    // The port is handed over as a function, so each call sees the current setting.
    scoring::SetReaderProfile(scoring::MarpelReaderProfile([] { return marpel::cfg_rec.port; }));
    RegisterSerialReaders();
    InitSchussDaten(schuesse);
}
