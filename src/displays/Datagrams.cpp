/*
 * Converts the two fixed-size records between bytes and structs, and looks up the ports in the
 * user's settings. Decoding checks the size once and then copies each field from its offset in the
 * tables below; encoding writes the same fields to the same offsets, so a changed field needs the
 * table and both directions changed together. Text fields take the ShortString overloads and stay
 * raw bytes; the code page comes in when text() or shortString() is called.
 */
#include "displays/Datagrams.h"

#include "core/tools/CodePage.h"
#include "platform/Settings.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace displays {
namespace {

// The records are little-endian and read by memcpy.
static_assert(std::endian::native == std::endian::little);

// Bytes of one text field in a record: the length byte and 255 characters.
constexpr int kText = 256;

// TScheibe's offsets.
namespace sch {
// Byte offsets in the record. The doubles are not all aligned, datum at 4 for example, so fields
// are copied out rather than reached through a pointer to a struct.
constexpr int id = 0, datum = 4, bewerb = 12, unterbewerb = 268, schuetzenNr = 524, zuname = 528,
              vorname = 784, klasse = 1040, verein = 1296, kurz = 1552, maximal = 1808, differenz = 1812,
              faktor = 1816, faktorDisag = 1824, izGrenze = 1832, band = 1840, winkelBand = 2096,
              seriengroesse = 2100, zehntel = 2104, x = 2360, y = 2840, r = 3320, t = 3800;
// 60 doubles of 8 bytes are 480, so x from 2360 ends at 2840, where y begins, and t ends at 4280,
// the record's size.
constexpr int shotBytes = TScheibe::kShots * 8;
static_assert(bewerb + kText == unterbewerb && unterbewerb + kText == schuetzenNr);
static_assert(zuname + kText == vorname && vorname + kText == klasse && klasse + kText == verein);
static_assert(verein + kText == kurz && kurz + kText == maximal && band + kText == winkelBand);
static_assert(zehntel + kText == x && x + shotBytes == y && y + shotBytes == r && r + shotBytes == t);
static_assert(t + shotBytes == TScheibe::kSize);
} // namespace sch

namespace rep {
constexpr int id = 0, datum = 4, bewerb = 12, unterbewerb = 268, titel = 524;
static_assert(titel + kText == TReport::kSize);
} // namespace rep

// Reads and writes within a record whose size the caller checked; the
// static_asserts above keep every offset + width inside it.
template <class T> void get(const char* record, int offset, T& value) {
    // Copying bytes into an object is defined only for such types. An array of doubles passes too
    // and is copied as one block.
    static_assert(std::is_trivially_copyable_v<T>);
    std::memcpy(&value, record + offset, sizeof(T));
}
void get(const char* record, int offset, ShortString& s) {
    // The cast keeps a length above 127 positive where char is signed: 200 stays 200.
    s.length = static_cast<std::uint8_t>(record[offset]);
    std::memcpy(s.bytes.data(), record + offset + 1, s.bytes.size());
}
template <class T> void put(char* record, int offset, const T& value) {
    std::memcpy(record + offset, &value, sizeof(T));
}
void put(char* record, int offset, const ShortString& s) {
    record[offset] = static_cast<char>(s.length);
    // All 255 bytes go out, also those past the length, so a decoded record encodes to the same
    // text fields.
    std::memcpy(record + offset + 1, s.bytes.data(), s.bytes.size());
}

bool allFinite(const std::array<double, TScheibe::kShots>& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

QString ShortString::text() const {
    return cp1252::decode(QByteArrayView(bytes.data(), length));
}

bool ShortString::equals(const char* ascii) const {
    // Compares bytes without decoding, so the case counts and the lengths must match.
    const std::size_t n = std::strlen(ascii);
    return n == length && std::memcmp(bytes.data(), ascii, n) == 0;
}

ShortString shortString(const QString& text) {
    // The cut comes after encoding because the limit counts bytes of the record, not characters of
    // the QString.
    const QByteArray bytes = cp1252::encode(text).left(255);
    return rawShortString(static_cast<std::uint8_t>(bytes.size()), bytes);
}

ShortString rawShortString(std::uint8_t length, QByteArrayView bytes) {
    ShortString s;
    s.length = length;
    // Copies at most 255 bytes and leaves the others zero. The length is not matched to them:
    // length 10 with 3 bytes gives a text that ends in seven zero bytes.
    std::memcpy(s.bytes.data(), bytes.data(), std::min<std::size_t>(bytes.size(), s.bytes.size()));
    return s;
}

bool TScheibe::present(int i) const {
    if (i < 1 || i > kShots) return false;
    const int k = i - 1;
    // A hit in the exact centre has x and y 0 and is recognised by its ring value; a slot with all
    // three 0 is unused.
    return t[k] != 9999 && (x[k] != 0 || y[k] != 0 || r[k] > 0);
}

std::optional<TScheibe> TScheibe::decode(QByteArrayView datagram) {
    if (datagram.size() < kSize) return std::nullopt;
    const char* d = datagram.data();
    TScheibe s;
    get(d, sch::x, s.x);
    get(d, sch::y, s.y);
    get(d, sch::r, s.r);
    get(d, sch::t, s.t);
    // Checked before the other fields are copied, so a refused record costs little. The remaining
    // doubles, such as datum and faktor, are taken as they come.
    if (!allFinite(s.x) || !allFinite(s.y) || !allFinite(s.r) || !allFinite(s.t)) return std::nullopt;
    get(d, sch::id, s.schuss_log_id);
    get(d, sch::datum, s.datum);
    get(d, sch::bewerb, s.bewerb_bezeichnung);
    get(d, sch::unterbewerb, s.unterbewerb_bezeichnung);
    get(d, sch::schuetzenNr, s.schuetzen_nr);
    get(d, sch::zuname, s.zuname);
    get(d, sch::vorname, s.vorname);
    get(d, sch::klasse, s.klassen_bezeichnung);
    get(d, sch::verein, s.verein_bezeichnung);
    get(d, sch::kurz, s.kurzbezeichnung);
    get(d, sch::maximal, s.maximal);
    get(d, sch::differenz, s.differenz);
    get(d, sch::faktor, s.faktor);
    get(d, sch::faktorDisag, s.faktor_disag);
    get(d, sch::izGrenze, s.iz_grenze);
    get(d, sch::band, s.band);
    get(d, sch::winkelBand, s.winkel_band);
    get(d, sch::seriengroesse, s.seriengroesse);
    get(d, sch::zehntel, s.zehntel);
    return s;
}

QByteArray TScheibe::encode() const {
    QByteArray out(kSize, '\0');
    char* d = out.data();
    put(d, sch::id, schuss_log_id);
    put(d, sch::datum, datum);
    put(d, sch::bewerb, bewerb_bezeichnung);
    put(d, sch::unterbewerb, unterbewerb_bezeichnung);
    put(d, sch::schuetzenNr, schuetzen_nr);
    put(d, sch::zuname, zuname);
    put(d, sch::vorname, vorname);
    put(d, sch::klasse, klassen_bezeichnung);
    put(d, sch::verein, verein_bezeichnung);
    put(d, sch::kurz, kurzbezeichnung);
    put(d, sch::maximal, maximal);
    put(d, sch::differenz, differenz);
    put(d, sch::faktor, faktor);
    put(d, sch::faktorDisag, faktor_disag);
    put(d, sch::izGrenze, iz_grenze);
    put(d, sch::band, band);
    put(d, sch::winkelBand, winkel_band);
    put(d, sch::seriengroesse, seriengroesse);
    put(d, sch::zehntel, zehntel);
    put(d, sch::x, x);
    put(d, sch::y, y);
    put(d, sch::r, r);
    put(d, sch::t, t);
    return out;
}

std::optional<TReport> TReport::decode(QByteArrayView datagram) {
    if (datagram.size() < kSize) return std::nullopt;
    const char* d = datagram.data();
    TReport r;
    get(d, rep::id, r.report_log_id);
    get(d, rep::datum, r.datum);
    get(d, rep::bewerb, r.bewerb_bezeichnung);
    get(d, rep::unterbewerb, r.unterbewerb_bezeichnung);
    get(d, rep::titel, r.titel);
    return r;
}

QByteArray TReport::encode() const {
    QByteArray out(kSize, '\0');
    char* d = out.data();
    put(d, rep::id, report_log_id);
    put(d, rep::datum, datum);
    put(d, rep::bewerb, bewerb_bezeichnung);
    put(d, rep::unterbewerb, unterbewerb_bezeichnung);
    put(d, rep::titel, titel);
    return out;
}

bool userKeyExists(const char* keyPath) {
    // childKeys lists just the values directly in the key, so a key holding nothing but subkeys
    // counts as missing.
    return !platform::openUserKey(keyPath)->childKeys().isEmpty();
}

namespace {
// `port` is both the fallback and the result. The existence check comes first because setValue
// below would otherwise create the key.
void readPort(const char* keyPath, quint16& port) {
    if (!userKeyExists(keyPath)) return;
    auto key = platform::openUserKey(keyPath);
    if (!key->contains("Port")) {
        key->setValue("Port", port);
        return;
    }
    bool ok = false;
    // Read as 64 bits so that the range is tested before narrowing: 70000 is refused here, while a
    // plain cast to quint16 would turn it into 4464.
    const qlonglong value = key->value("Port").toLongLong(&ok);
    if (ok && value > 0 && value <= 65535) port = static_cast<quint16>(value);
}
} // namespace

PortConfig ReadPortConfig(PortConfig current) {
    readPort(kSchussAnzeigeKey, current.schussPort);
    readPort(kReportAnzeigeKey, current.reportPort);
    return current;
}

} // namespace displays
