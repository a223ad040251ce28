#pragma once
// The quick evaluation program's library. The program calls RegisterMarpel
// once at start: the readers of TYP 0 to 3 with the program's reader profile
// (port from its own settings, no protocol files), and the shot buffer reset.
void RegisterMarpel();
