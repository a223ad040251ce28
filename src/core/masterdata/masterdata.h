#pragma once
// Master data: the forms of the master tables and their lists, the shooter
// register and its dialogs, duplicates, the class order editor, the
// participant search and the member lists.
//
// The room stands above printing, widgets, the data module and tools, and
// includes only from them (and from the data, report and platform
// libraries); the main window above it opens its dialogs by launcher name
// (core/widgets/dialoge.h), which this function registers.
void RegisterMasterDataDialogs();
