#pragma once
// The application core: one static library in rooms that stand in this
// order, each including only the rooms below it:
//   tools       system routines, table copies, code page, file writers
//   datamodule  TDM1 and its rules, the configuration, shot buffer and
//               scoring helpers, the text look-up of the second wording
//               (no Qt Widgets header)
//   widgets     data-aware controls, grids, frame bases, the application
//               object, the form walk of the second wording, the dialog
//               launchers' registry
//   printing    print helpers, lists, shot picture, dataset row source
//   masterdata  master-data forms, shooter register and its dialogs
//   mainwindow  the main window, competitions, database dialogs, settings
// tools/check-layout keeps the order. The program calls RegisterCore once at
// start, before the other libraries' registrations and the main window: it
// registers the core's dialogs with their launchers.
void RegisterCore();
