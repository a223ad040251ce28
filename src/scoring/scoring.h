#pragma once
// The electronic scoring systems. The program calls RegisterScoring once at
// start: it registers the serial readers by TYP (core/readers.h) and the
// hub's and imports' dialogs with the launchers.
void RegisterScoring();
