/*
 * Ignores both arguments and returns false, so no updater is started.
 */
#include "core/mainwindow/Tamsorn.h"

bool TTamsorn::CheckForUpdate(QWidget*, QStatusBar*) { return false; }
