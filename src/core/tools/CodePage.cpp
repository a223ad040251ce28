#include "core/tools/CodePage.h"

#include <QHash>

#include <array>

namespace cp1252 {

namespace {

// 0x80 to 0x9F; the unassigned bytes map to the C1 code point of the same number.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Letters and signs whose decomposition does not lead to a character of the
// code page, with the text a reader would take for them.
const QHash<char32_t, QString>& nearTable() {
    static const QHash<char32_t, QString> t = {
        {0x0110, "D"},  {0x0111, "d"},  {0x0126, "H"},  {0x0127, "h"},  {0x0131, "i"},  {0x0138, "k"},
        {0x0141, "L"},  {0x0142, "l"},  {0x0166, "T"},  {0x0167, "t"},  {0x014A, "N"},  {0x014B, "n"},
        {0x0180, "b"},  {0x0197, "I"},  {0x01B5, "Z"},  {0x01B6, "z"},  {0x0189, "D"},  {0x0256, "d"},
        {0x0218, "S"},  {0x0219, "s"},  {0x021A, "T"},  {0x021B, "t"},  {0x1E9E, "SS"}, {0x0132, "IJ"},
        {0x0133, "ij"}, {0x2010, "-"},  {0x2011, "-"},  {0x2012, "-"},  {0x2015, "-"},  {0x2212, "-"},
        {0x2032, "'"},  {0x2033, "\""}, {0x201B, "'"},  {0x201F, "\""}, {0x2043, "-"},  {0x2044, "/"},
        {0x2215, "/"},  {0x00A0, " "}};
    return t;
}

bool isMark(char32_t c) {
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining || cat == QChar::Mark_Enclosing;
}

// The text a code point without a byte becomes; empty when nothing is near.
QString nearText(char32_t c) {
    if (const auto it = nearTable().constFind(c); it != nearTable().constEnd()) return *it;
    // Compatibility decomposition: accents come off, ligatures split, wide
    // and styled forms become the plain letter.
    const QString decomposed = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QString out;
    for (char32_t d : decomposed.toUcs4()) {
        if (isMark(d)) continue;
        unsigned char b;
        if (toByte(d, b)) {
            out += QString::fromUcs4(&d, 1);
        } else if (const auto near = nearTable().constFind(d); near != nearTable().constEnd()) {
            out += *near;
        } else {
            return {};
        }
    }
    return out;
}

} // namespace

bool toByte(char32_t c, unsigned char& byte) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<unsigned char>(c);
        return true;
    }
    for (size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == c) {
            byte = static_cast<unsigned char>(0x80 + i);
            return true;
        }
    return false;
}

QString decode(QByteArrayView bytes) {
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out += (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray encode(QStringView text) {
    QByteArray out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        unsigned char b;
        out += toByte(c, b) ? char(b) : '?';
    }
    return out;
}

QString nearest(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (char32_t c : text.toUcs4()) {
        unsigned char b;
        if (toByte(c, b)) {
            out += QString::fromUcs4(&c, 1);
            continue;
        }
        const QString near = nearText(c);
        out += near.isEmpty() ? QStringLiteral("?") : near;
    }
    return out;
}

} // namespace cp1252
