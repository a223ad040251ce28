#pragma once
// What the Disag Windows protocol reader shares beyond one dialog: the check
// character of its telegrams and the evaluation settings the user chose,
// kept for the program run.
#include <QByteArray>
#include <QChar>
#include <QString>

// XOR of the text's bytes (Windows-1252); a result below 0x20 gets 0x20
// added. An empty text has no check character: std::invalid_argument.
QChar CalcCheck(const QString& text);
// The telegram on the wire: the text, its check character, CR.
QByteArray DisagTelegramm(const QString& text);

// The dialog's evaluation settings (list indexes; -1: nothing selected).
struct TDisagWin {
    int ST = 2;
    int RINGAUSWERTUNG = 0;
    int KALIBER = 0;
    int RINGBERECHNUNG = 0;
    int TEILERAUSWERTUNG = 1;
    QString TEILERGRENZE = QStringLiteral("9999.9");
    bool SCHEIBENAUFDRUCK = true;
    bool TEILER_MARKIEREN = false;
};
// Read when the dialog shows, written back when it closes.
extern TDisagWin DisagWin;
