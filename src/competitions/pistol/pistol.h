#pragma once
// The pistol kind (13). The program calls RegisterPistol once, after
// RegisterChampionship and before it creates the main window: it places the
// kind's frames on their pages and registers its dialogs with the launchers.
void RegisterPistol();
