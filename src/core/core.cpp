/*
 * Registers the core's dialogs, master data first, then main window.
 */
#include "core/core.h"

#include "core/mainwindow/mainwindow.h"
#include "core/masterdata/masterdata.h"

void RegisterCore() {
    RegisterMasterDataDialogs();
    RegisterMainWindowDialogs();
}
