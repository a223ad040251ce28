/*
 * Converts the shot buffer to and from fixed-size byte records and wraps that in file access.
 * EncodeSchussDaten and DecodeSchussDaten work on memory alone; SaveSchussDaten and
 * LoadSchussDaten add the file and turn failures into ShotDataError. Both directions share one
 * padding table, which decoding fills and encoding writes out. The table belongs to the process,
 * not to a buffer, so a save carries the padding of the last decode even if that went into another
 * buffer.
 */
#include "marpel/ShotDataFile.h"

#include "core/datamodule/global.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace marpel {

namespace {

using Padding = std::array<char, 6>;

// Indexed by record number from 1, so slot 0 is unused.
std::array<Padding, kShotFileRecords + 1>& padding() {
    static std::array<Padding, kShotFileRecords + 1> p{};
    return p;
}

static_assert(sizeof(double) == 8, "a record holds IEEE doubles");

// Shifting fixes the byte order whatever the machine's own is: 1.0 has the bits 3FF0000000000000
// and is stored as six zero bytes, then F0, 3F.
void putDouble(char* at, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i)
        at[i] = char((bits >> (8 * i)) & 0xFF);
}

double getDouble(const char* at) {
    quint64 bits = 0;
    // Without the unsigned cast, a byte of 0x80 or more could be sign-extended and overwrite the
    // higher bits.
    for (int i = 0; i < 8; ++i)
        bits |= quint64(static_cast<unsigned char>(at[i])) << (8 * i);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

QString shown(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

} // namespace

QByteArray EncodeSchussDaten(const SchussArray& buffer) {
    // The size is fixed at 60 * 40 = 2400 bytes, however many shots were fired.
    QByteArray bytes(kShotFileRecords * kShotRecordSize, '\0');
    for (int n = 1; n <= kShotFileRecords; ++n) {
        char* r = bytes.data() + (n - 1) * kShotRecordSize;
        const schuss& s = buffer[n];
        putDouble(r, s.ring);
        putDouble(r + 8, s.x);
        putDouble(r + 16, s.y);
        putDouble(r + 24, s.teiler);
        r[32] = s.markiert_mannschaft ? 1 : 0;
        r[33] = s.gueltig ? 1 : 0;
        std::memcpy(r + 34, padding()[size_t(n)].data(), 6);
    }
    return bytes;
}

bool DecodeSchussDaten(const QByteArray& bytes, SchussArray& buffer) {
    // Integer division drops the tail: 100 bytes give 2 records. Empty input gives none and
    // succeeds; buffer records past the count keep their values.
    const int count = std::min(int(bytes.size() / kShotRecordSize), kShotFileRecords);
    // Decoded into a scratch list first, so a bad later record cannot leave the buffer half
    // filled.
    std::vector<schuss> shots(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const char* r = bytes.constData() + i * kShotRecordSize;
        schuss& s = shots[size_t(i)];
        s.ring = getDouble(r);
        s.x = getDouble(r + 8);
        s.y = getDouble(r + 16);
        s.teiler = getDouble(r + 24);
        s.markiert_mannschaft = r[32] != 0;
        s.gueltig = r[33] != 0;
        // NaN needs the finite test, because both range comparisons are false for it.
        if (!std::isfinite(s.ring) || !std::isfinite(s.x) || !std::isfinite(s.y) ||
            !std::isfinite(s.teiler) || s.ring < 0 || s.ring > 10.9)
            return false;
    }
    for (int i = 0; i < count; ++i) {
        buffer[i + 1] = shots[size_t(i)];
        // Taken over only after every record has passed, so a refused file leaves the padding
        // alone too.
        std::memcpy(padding()[size_t(i + 1)].data(), bytes.constData() + i * kShotRecordSize + 34, 6);
    }
    return true;
}

void SaveSchussDaten(const QString& fileName, const SchussArray& buffer) {
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw ShotDataError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                .arg(shown(fileName), f.errorString()));
    const QByteArray bytes = EncodeSchussDaten(buffer);
    // A short write skips the commit, and the temporary file is then discarded with f.
    if (f.write(bytes) != bytes.size() || !f.commit())
        throw ShotDataError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                .arg(shown(fileName), f.errorString()));
}

void LoadSchussDaten(const QString& fileName, SchussArray& buffer) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw ShotDataError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                                .arg(shown(fileName), f.errorString()));
    // More than 60 records are never read.
    const QByteArray bytes = f.read(qint64(kShotFileRecords) * kShotRecordSize);
    // A failed read can still return some bytes, which might decode as a shorter valid file, so
    // the error state is checked first.
    if (f.error() != QFileDevice::NoError)
        throw ShotDataError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2")
                                .arg(shown(fileName), f.errorString()));
    if (!DecodeSchussDaten(bytes, buffer))
        throw ShotDataError(
            QStringLiteral("Die Datei %1 ist keine gültige Marpel-Schussdatei.").arg(shown(fileName)));
}

void ResetSchussPadding() {
    padding() = {};
}

} // namespace marpel
