#pragma once
// An exception must not leave a Qt event handler: the handlers of this
// library run their work through guarded(), which shows an error with the
// database's message (the application's error display).
#include "core/widgets/DBControls.h"

#include <exception>
#include <utility>

template <class F> void guarded(F&& work) {
    try {
        std::forward<F>(work)();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}
