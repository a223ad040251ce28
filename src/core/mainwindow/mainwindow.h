#pragma once
// The main window and what it alone opens: TfrmMain, the competition list,
// new and copied competitions, the frame and reader registries, the database
// dialogs (backup, restore, optimise, location), the diagnostic windows, the
// settings frame, the shot-protocol viewer and the update stand-in.
//
// The top room of core: it may include every room below it (masterdata,
// printing, widgets, the data module, tools) and the data, report and
// platform libraries. Its dialogs are opened by launcher name
// (core/widgets/dialoge.h), which this function registers.
void RegisterMainWindowDialogs();
