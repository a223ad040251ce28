#pragma once
// The electronic scoring systems. Zelvo calls RegisterScoring once at start:
// it registers the serial readers by TYP (core/readers.h) and the hub's and
// imports' dialogs with the launchers. A program that needs only the readers
// of TYP 0 to 3 (SAM, RIKA SAG1 V1.98, Disag Windows) calls
// RegisterSerialReaders and installs its reader profile (ReaderProfile.h).
void RegisterScoring();
void RegisterSerialReaders();
