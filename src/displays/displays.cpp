#include "displays/displays.h"

void RegisterDisplays() {
    // The display programs place nothing in core's registries: each makes its
    // one window in main. The call stays the programs' single entry into the
    // library, as every subsystem has one.
}
