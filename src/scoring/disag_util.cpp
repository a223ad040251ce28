/*
 * Builds the reader's telegrams by putting a check character and CR behind a text, and holds the
 * one DisagWin settings object.
 */
#include "scoring/disag_util.h"

#include "core/tools/CodePage.h"

#include <stdexcept>

TDisagWin DisagWin;

QChar CalcCheck(const QString& text) {
    if (text.isEmpty()) throw std::invalid_argument("Ein leerer Text hat kein Prüfzeichen.");
    unsigned char check = 0;
    for (char byte : cp1252::encode(text)) check ^= static_cast<unsigned char>(byte);
    // "AB" gives 0x41 ^ 0x42 = 0x03, raised to 0x23, '#'. The check character is thus never a CR,
    // which ends the telegram.
    if (check < 0x20) check += 0x20;
    return QChar(cp1252::decode(QByteArrayView(reinterpret_cast<const char*>(&check), 1)).at(0));
}

QByteArray DisagTelegramm(const QString& text) {
    return cp1252::encode(text + CalcCheck(text)) + '\r';
}
