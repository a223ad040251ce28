#pragma once
// One input of the Disag XML fuzzer: its first byte chooses the kind of file
// the reader expects (championship, league, festival), the rest is the file.
// It is read as the import reads it and every number in it converted. The
// fuzzer and the test that replays its saved inputs share this.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace fuzzing {

enum class DisagOutcome { Refused, Read };

DisagOutcome replayDisagXml(const uint8_t* data, size_t size);

// The input that replayDisagXml reads as this file of that kind (0, 1, 2).
QByteArray disagInput(int kind, const QByteArray& xml);

} // namespace fuzzing
