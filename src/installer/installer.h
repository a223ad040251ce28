#pragma once
// The update installer Tesquin. The program calls RegisterInstaller once at
// start, before it makes its window.
void RegisterInstaller();
