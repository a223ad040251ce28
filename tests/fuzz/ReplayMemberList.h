#pragma once
// One input of the member-list fuzzer: the bytes of a list file, read as the
// master-data import reads it (encoding, lines, header, fields, dates and
// the column table, for a new member and for a matched one), without a
// database. The fuzzer and the test that replays its saved inputs share this.
#include <cstddef>
#include <cstdint>

namespace fuzzing {

// The lines read without refusal.
int replayMemberList(const uint8_t* data, size_t size);

} // namespace fuzzing
