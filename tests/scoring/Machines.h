#pragma once
// What the scoring machines send, for the machine double: frames of the SAM
// and RIKA protocols, and a RIKA SAG1 V1.98 that answers its log-in.
#include "MachineDouble.h"

#include <QList>
#include <QString>

namespace testsupport {

struct MachineShot {
    double ring, teiler;
    int x, y;
};

// Rings 8.1, 8.2 ... (by k modulo 30), Teiler 10 + k, x k, y -k for shots first .. first + n - 1.
inline QList<MachineShot> series(int first, int n) {
    QList<MachineShot> shots;
    for (int i = 0; i < n; ++i) {
        const int k = first + i;
        shots.append({8.0 + (k % 30) / 10.0, 10.0 + k, k, -k});
    }
    return shots;
}

inline unsigned char xorOf(const QByteArray& b) {
    unsigned char c = 0;
    for (char ch : b) c ^= static_cast<unsigned char>(ch);
    return c;
}

// STX, 28 x "0", the count (two digits unless given), "0", records of 24
// characters ("10.4 0123.5 00012 00034 "), ETB, check, "$".
inline QByteArray samFrame(const QList<MachineShot>& shots, const QByteArray& count = {}) {
    QByteArray f(1, 0x02);
    f += QByteArray(28, '0');
    f += count.isEmpty() ? QByteArray::number(shots.size()).rightJustified(2, '0') : count;
    f += '0';
    for (const MachineShot& s : shots)
        f += QString::asprintf("%04.1f %06.1f %05d %05d ", s.ring, s.teiler, s.x, s.y).toLatin1();
    f += char(0x17);
    return f + char(xorOf(f)) + '$';
}

// SOH, 28 x "0", the count (three digits unless given), "0", records of 24
// characters ("098 01234 000012 -00034 "), EOT, check.
inline QByteArray rikaFrame(const QList<MachineShot>& shots, const QByteArray& count = {}) {
    QByteArray f(1, 0x01);
    f += QByteArray(28, '0');
    f += count.isEmpty() ? QByteArray::number(shots.size()).rightJustified(3, '0') : count;
    f += '0';
    for (const MachineShot& s : shots)
        f += QString::asprintf("%03d %05d %06d %06d ", int(s.ring * 10 + 0.5), int(s.teiler * 10 + 0.5), s.x, s.y)
                 .toLatin1();
    f += char(0x04);
    return f + char(xorOf(f));
}

// Answers the address byte and each escape command, sends the next frame for
// each SYN (none when the list is used up) and the last frame again for BS.
struct RikaMachine {
    MachineDouble line;
    QList<QByteArray> frames;
    QByteArray last;
    QByteArray pending;
    explicit RikaMachine(const QString& comName = QStringLiteral("COM1")) : line(comName) {
        line.responder = [this](MachineDouble& m, const QByteArray& chunk) {
            pending += chunk;
            while (!pending.isEmpty()) {
                const auto b = static_cast<unsigned char>(pending[0]);
                if (b == 0x1B) {
                    const qsizetype cr = pending.indexOf('\r');
                    if (cr < 0) return;
                    const QByteArray cmd = pending.mid(1, cr - 1);
                    pending.remove(0, cr + 1);
                    m.send(cmd.mid(1) + "\r");
                    continue;
                }
                pending.remove(0, 1);
                if (b >= 0xD1 && b <= 0xD4) m.send("SAG1 V1.98\r");
                if (b == 0x16 && !frames.isEmpty()) m.send(last = frames.takeFirst());
                if (b == 0x08 && !last.isEmpty()) m.send(last);
            }
        };
    }
};

// A Disag machine on the Windows protocol: STX for every ENQ, ACK for our
// telegrams (the initialisation refused `refuseInit` times with NAK), and
// after the accepted initialisation its own telegrams one by one, each sent
// when we acknowledged the one before. `pause` holds the series until the
// test lets it go on (a correction).
struct DisagMachine {
    MachineDouble line;
    QList<QByteArray> series;
    int refuseInit = 0;
    bool started = false;
    bool waiting = false; // our ACK of its last telegram is due
    QByteArray pending;
    QList<QByteArray> ours; // our telegrams, in order
    explicit DisagMachine(const QString& comName = QStringLiteral("COM1")) : line(comName) {
        line.responder = [this](MachineDouble& m, const QByteArray& chunk) {
            pending += chunk;
            while (!pending.isEmpty()) {
                const char b = pending[0];
                if (b == 0x05) {
                    pending.remove(0, 1);
                    m.send(QByteArray(1, 0x02));
                } else if (b == 0x06 || b == 0x15) {
                    pending.remove(0, 1);
                    if (b == 0x06 && waiting) {
                        waiting = false;
                        next(m);
                    }
                } else {
                    const qsizetype cr = pending.indexOf('\r');
                    if (cr < 0) return;
                    const QByteArray t = pending.left(cr + 1);
                    pending.remove(0, cr + 1);
                    ours << t;
                    if (t.startsWith("SCH=") && refuseInit > 0) {
                        --refuseInit;
                        m.send(QByteArray(1, 0x15));
                        continue;
                    }
                    m.send(QByteArray(1, 0x06));
                    if (t.startsWith("SCH=") && !started) {
                        started = true;
                        next(m);
                    }
                }
            }
        };
    }
    void next(MachineDouble& m) {
        if (series.isEmpty()) return;
        m.send(series.takeFirst());
        waiting = true;
    }
};

} // namespace testsupport
