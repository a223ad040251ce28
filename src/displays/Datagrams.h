#pragma once
// The two datagrams the display server sends to the display programs, and the
// ports they arrive on.
//
// Both are packed little-endian records without header or checksum; every
// field is read by memcpy at its fixed offset (checked against the record size
// at compile time), so nothing is ever read past the record. A text field is a
// length byte and 255 character bytes in Windows-1252; its length byte can say
// at most 255, so it never reaches past its field. Texts stay bytes until they
// are shown: accepting a datagram copies numbers and bytes only.
//
// A TScheibe whose shot arrays hold a non-finite number is refused as a
// whole: nothing of it could be drawn, and an infinite or NaN coordinate would
// otherwise travel into pixel arithmetic.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace displays {

// A short string as it travels: only the first `length` bytes count.
struct ShortString {
    std::uint8_t length = 0;
    std::array<char, 255> bytes{};

    QString text() const;
    bool equals(const char* ascii) const;
};

struct TScheibe {
    static constexpr int kSize = 4280;
    static constexpr int kShots = 60;

    std::int32_t schuss_log_id = 0;
    double datum = 0;
    ShortString bewerb_bezeichnung;
    ShortString unterbewerb_bezeichnung;
    std::int32_t schuetzen_nr = 0;
    ShortString zuname;
    ShortString vorname;
    ShortString klassen_bezeichnung;
    ShortString verein_bezeichnung;
    ShortString kurzbezeichnung;
    std::int32_t maximal = 0;
    std::int32_t differenz = 0;
    double faktor = 0;
    double faktor_disag = 0;
    double iz_grenze = 0;
    ShortString band;
    std::int32_t winkel_band = 0;
    std::int32_t seriengroesse = 0;
    ShortString zehntel;
    std::array<double, kShots> x{};
    std::array<double, kShots> y{};
    std::array<double, kShots> r{};
    std::array<double, kShots> t{};

    // Shot i (1 to 60) is there: its Teiler is not the sender's 9999 marker
    // and it has a position or a ring.
    bool present(int i) const;

    // Reads the first kSize bytes; nothing when the datagram is shorter or a
    // shot value is not finite.
    static std::optional<TScheibe> decode(QByteArrayView datagram);
    // The record's bytes (the sender's side, used by tests and benchmarks).
    QByteArray encode() const;
};

struct TReport {
    static constexpr int kSize = 780;

    std::int32_t report_log_id = 0;
    double datum = 0;
    ShortString bewerb_bezeichnung;
    ShortString unterbewerb_bezeichnung;
    ShortString titel;

    static std::optional<TReport> decode(QByteArrayView datagram);
    QByteArray encode() const;
};

// Sets a short string from text (Windows-1252, cut at 255 bytes).
ShortString shortString(const QString& text);
// Sets a short string from raw bytes, length byte as given (tests build damaged ones).
ShortString rawShortString(std::uint8_t length, QByteArrayView bytes);

// The settings keys of the two programs and their default ports.
inline constexpr const char* kSchussAnzeigeKey = "Software\\Zelvo\\SchussAnzeige";
inline constexpr const char* kReportAnzeigeKey = "Software\\Zelvo\\ReportAnzeige";
inline constexpr quint16 kDefaultSchussPort = 63792;
inline constexpr quint16 kDefaultReportPort = 63793;

struct PortConfig {
    quint16 schussPort = kDefaultSchussPort;
    quint16 reportPort = kDefaultReportPort;
};

// True when the key holds any value; looking never creates it.
bool userKeyExists(const char* keyPath);

// For each of the two keys that exists: reads Port when it holds a usable
// port (1 to 65535), else keeps the default; writes the default when the
// value is missing. A missing key is left missing. Starts from `current`.
PortConfig ReadPortConfig(PortConfig current = {});

} // namespace displays
