#pragma once
// The display programs Solvanit and Rovendal. Each program calls
// RegisterDisplays once at start, before it makes its window.
void RegisterDisplays();
