#pragma once
// The league (kind 6) and three-position (kind 7) competitions. The program
// calls RegisterLeague once, after RegisterChampionship and before it
// creates the main window: it places the kinds' frames on their pages and
// registers their dialogs with the launchers.
void RegisterLeague();
