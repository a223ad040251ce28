#pragma once
// Frames of the competition kinds and other libraries, placed on the main
// window's pages when it is built. Core cannot name those frames, so each
// library registers a factory per page from its registration function, which
// the program calls before it creates the main window.
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class TfrmFrameStandard;

using FrameFactory = std::function<TfrmFrameStandard*()>;
// A later registration for the same page replaces the earlier one.
void RegisterFrame(const QString& pageName, FrameFactory factory);
const std::vector<std::pair<QString, FrameFactory>>& RegisteredFrames();
