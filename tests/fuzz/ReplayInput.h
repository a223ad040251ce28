#pragma once
// One input of the report stream fuzzer: its first byte chooses what the rest
// is (even: the body of a stored report, as it is unpacked; odd: a whole
// stream, header and packed body), which is then read back and, when it is
// accepted, every page painted small and the first page as large as a
// display shows it. The fuzzer and the test that replays its saved inputs
// share this.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace fuzzing {

enum class Outcome { Refused, Painted };

Outcome replayInput(const uint8_t* data, size_t size);

// The input that replayInput reads as the body or the stream given.
QByteArray bodyInput(const QByteArray& body);
QByteArray streamInput(const QByteArray& stream);

} // namespace fuzzing
