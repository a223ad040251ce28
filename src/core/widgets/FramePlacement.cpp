#include "core/widgets/FramePlacement.h"

#include "core/widgets/GridTools.h"

#include <QDataStream>
#include <QIODevice>

QRect FramePlacement::place(const QRect& inside, const QMargins& told, const QSize& minimumInside,
                            const QRect& avail) {
    placed_ = true;
    placedBy_ = told;
    const QMargins frame = frameFor(told);
    const QRect placed = PlaceFrameInside(inside.marginsAdded(frame), minimumInside.grownBy(frame), avail);
    return placed.marginsRemoved(frame);
}

namespace {

// QWidget::saveGeometry: magic, major and minor version, the frame, the
// normal place, screen number, maximised, full screen, the screen's width
// and, from version 3 on, the inside.
constexpr quint32 kGeometryMagic = 0x1D9D0CB;

struct Header {
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
};

QDataStream& operator>>(QDataStream& in, Header& h) {
    return in >> h.magic >> h.major >> h.minor;
}

} // namespace

StoredGeometry ReadStoredGeometry(const QByteArray& saved) {
    QDataStream in(saved);
    in.setVersion(QDataStream::Qt_4_0);
    Header h;
    QRect frame, normal, inside;
    qint32 screenNumber = 0, screenWidth = 0;
    quint8 maximized = 0, fullScreen = 0;
    in >> h >> frame >> normal >> screenNumber >> maximized >> fullScreen >> screenWidth >> inside;
    if (in.status() != QDataStream::Ok || h.magic != kGeometryMagic || h.major < 3) return {};
    return {frame, inside};
}

QByteArray GeometryWithFrame(const QByteArray& saved, const QMargins& frame) {
    const StoredGeometry stored = ReadStoredGeometry(saved);
    if (stored.inside.isNull()) return saved;
    // The frame rectangle follows the header at a fixed place; the rest is kept byte for byte.
    QByteArray rewritten = saved;
    QDataStream out(&rewritten, QIODevice::ReadWrite);
    out.setVersion(QDataStream::Qt_4_0);
    out.device()->seek(sizeof(quint32) + 2 * sizeof(quint16));
    out << stored.inside.marginsAdded(frame);
    return rewritten;
}
