/*
 * Answers every update check with false and uses neither argument.
 */
#include "core/Tamsorn.h"

bool TTamsorn::CheckForUpdate(QWidget*, QStatusBar*) { return false; }
