/*
 * Parses the first line as the header and each later line against it, counting those that raise no
 * ListError.
 */
#include "ReplayMemberList.h"

#include "exchange/MemberList.h"

namespace fuzzing {

int replayMemberList(const uint8_t* data, size_t size) {
    using namespace memberlist;
    const QStringList lines =
        Lines(DecodeText(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))));
    if (lines.isEmpty()) return 0;
    const Header header(lines.first());
    // The time is fixed so that a replay does not depend on the clock.
    const QDateTime now(QDate(2024, 1, 1), QTime(12, 0));
    MemberValues stored;
    stored.set(MemberColumn::ANREDE_ID, 1);
    stored.set(MemberColumn::TEL_PRIVAT, "1");
    stored.set(MemberColumn::ERF_DATUM, now);
    int read = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        try {
            const Line line(header, SplitLine(lines[i]));
            for (bool isNew : {true, false}) {
                Entry e = ReadKey(line);
                ReadColumns(line, isNew ? MemberValues() : stored, isNew, now, e);
            }
            // Reached only when both passes, new and matched, succeed; a ListError in either skips
            // this line alone.
            ++read;
        } catch (const ListError&) {
        }
    }
    return read;
}

} // namespace fuzzing
