/*
 * Holds the page factories in one list that is created on first use; page names are matched
 * without regard to case.
 */
#include "core/mainwindow/FrameRegistry.h"

namespace {
std::vector<std::pair<QString, FrameFactory>>& frames() {
    static std::vector<std::pair<QString, FrameFactory>> f;
    return f;
}
} // namespace

void RegisterFrame(const QString& pageName, FrameFactory factory) {
    auto& all = frames();
    for (auto& entry : all)
        if (entry.first.compare(pageName, Qt::CaseInsensitive) == 0) {
            // Replacing in place keeps the page's position in the list.
            entry.second = std::move(factory);
            return;
        }
    all.emplace_back(pageName, std::move(factory));
}

const std::vector<std::pair<QString, FrameFactory>>& RegisteredFrames() { return frames(); }
