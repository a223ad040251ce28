#pragma once
// The exchange of competitions and master data between installations. The
// program calls RegisterExchange once at start, before the main window is
// made: it registers the exchange's dialogs with the launchers (dialoge.h).
void RegisterExchange();
