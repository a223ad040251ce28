#pragma once
// The festival shoot (kind 10), its honour targets and the prize list. The
// program calls RegisterFestival once before it creates the main window: it
// places the kind's frames on their pages and registers its dialogs with the
// launchers.
void RegisterFestival();
