#pragma once
// Windows-1252, the code page of the protocol files, the list files and the
// bytes the scoring machines send. Our own table, both ways, so that it does
// not depend on how Qt was built:
//   decode: 0x00-0x7F and 0xA0-0xFF as Latin-1, 0x80-0x9F by the code page's
//           table; its five unassigned bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D)
//           become U+0081 ... so that every byte comes back unchanged;
//   encode: the reverse; a character without a byte becomes "?".
// nearest() makes text that a list file can hold: a character without a byte
// becomes the nearest text that has one (the letter without its accent),
// "?" only where nothing is near.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace cp1252 {

QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);
// The byte of a code point; false when the code page has none.
bool toByte(char32_t codePoint, unsigned char& byte);
// Each character of the result has a byte: unchanged where it had one
// already, else its nearest text, else "?".
QString nearest(QStringView text);

} // namespace cp1252
