#pragma once
// The utility programs: the member anonymiser Brumlet (brumlet/), the location
// dialog of the quick evaluation program's database Harnock (harnock/) and
// the one of the competition database Elbrandt (elbrandt/). Each program
// calls RegisterUtilities once at start.
void RegisterUtilities();

// The database location of the programs that hold one (the global DbConfig),
// made when the program loads and written back when it ends. A store that
// cannot be read shows "Fehler beim Öffnen der DB-Konfiguration!" (the
// program goes on with the defaults); one that refuses the values at the end
// shows "Fehler beim Schreiben der DB-Konfiguration!". Both return false then.
bool CreateDbConfig();
bool FreeDbConfig();
