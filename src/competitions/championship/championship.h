#pragma once
// The championship kinds (1 and 3), the muzzle-loader kind (12) and the
// 24-shot elimination final. The program calls RegisterChampionship once
// before it creates the main window: it places the kinds' frames on their
// pages and registers their dialogs with the launchers.
void RegisterChampionship();
