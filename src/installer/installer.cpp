#include "installer/installer.h"

void RegisterInstaller() {
    // Tesquin places nothing in core's registries: it makes its one window in
    // main. The call stays the program's single entry into the library, as
    // every subsystem has one.
}
