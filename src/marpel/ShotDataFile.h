#pragma once
// Shot-data files ("*.mrp"): records 1 to 60 of a shot buffer, 40 bytes
// each, headerless, little-endian: ring, x, y, Teiler as IEEE doubles at
// offsets 0, 8, 16, 24, the team mark at 32 and the valid flag at 33 (0/1),
// six padding bytes at 34. Each value is copied at its offset, never the
// record in memory as a whole. The padding of a record is written as the
// last file loaded into that record carried it, zeros otherwise.
//
// Loading reads the whole file (at most 60 records; a tail of under 40
// bytes is ignored) and checks every record before one is copied: a ring
// outside 0 to 10.9 or a number that is not finite refuses the file and the
// buffer stays as it was; so does a file that cannot be read. Saving writes
// through a temporary file, so a failed save leaves the previous file whole.
// Failures raise ShotDataError with the German message.
#include <QByteArray>
#include <QString>

#include <stdexcept>

struct SchussArray;

namespace marpel {

class ShotDataError : public std::runtime_error {
public:
    explicit ShotDataError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

inline constexpr int kShotRecordSize = 40;
inline constexpr int kShotFileRecords = 60;

// The file's bytes of records 1..60 of the buffer.
QByteArray EncodeSchussDaten(const SchussArray& buffer);
// Decodes and checks bytes into records 1, 2, ...; false (nothing changed) when a record is refused.
bool DecodeSchussDaten(const QByteArray& bytes, SchussArray& buffer);

void SaveSchussDaten(const QString& fileName, const SchussArray& buffer);
void LoadSchussDaten(const QString& fileName, SchussArray& buffer);

// Forgets the padding of loaded files (zeros again).
void ResetSchussPadding();

} // namespace marpel
