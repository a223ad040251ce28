#pragma once
// What the display tests share: a canvas that records its calls, targets
// built shot by shot, and a free loopback port.
#include "displays/Canvas.h"
#include "displays/Datagrams.h"
#include "displays/Timers.h"

#include <QHostAddress>
#include <QUdpSocket>
#include <gtest/gtest.h>
#include <vector>

namespace displaytest {

struct Op {
    enum Kind { Fill, Ellipse, Line, Text, Image } kind;
    QRect area;      // the paint area at the time
    QRect box;       // Ellipse, Image
    QPoint from, to; // Line; Text: from = anchor
    QColor pen, brush;
    int width = 0;
    QString text;
    qint64 at = 0; // virtual time of the call
    // Bounding box edges as the drawing rules count them (right, bottom exclusive).
    int left() const { return box.left(); }
    int right() const { return box.right() + 1; }
    int top() const { return box.top(); }
    int bottom() const { return box.bottom() + 1; }
    QPoint centre() const { return QPoint((left() + right()) / 2, (top() + bottom()) / 2); }
};

class RecordingCanvas : public displays::Canvas {
public:
    std::vector<Op> ops;
    const displays::VirtualClock* clock = nullptr;

    void setArea(const QRect& a) override { area_ = a; }
    QRect area() const override { return area_; }
    void fill(const QColor& c) override { add({Op::Fill, area_, area_, {}, {}, {}, c, 0, {}}); }
    void ellipse(const QRect& box, const QColor& pen, int w, const QColor& brush) override {
        add({Op::Ellipse, area_, box, {}, {}, pen, brush, w, {}});
    }
    void line(QPoint a, QPoint b, const QColor& pen, int w) override {
        add({Op::Line, area_, {}, a, b, pen, {}, w, {}});
    }
    void text(QPoint anchor, Qt::Alignment, const QString& t, const QColor& c, int) override {
        add({Op::Text, area_, {}, anchor, {}, c, {}, 0, t});
    }
    void image(const QRect& target, const QImage&) override {
        add({Op::Image, area_, target, {}, {}, {}, {}, 0, {}});
    }
    // A fixed advance so label positions do not depend on the fonts installed.
    int textWidth(const QString& t, int pointSize) const override {
        return static_cast<int>(t.size()) * pointSize * 2 / 3;
    }

    std::vector<Op> of(Op::Kind kind) const {
        std::vector<Op> out;
        for (const Op& o : ops)
            if (o.kind == kind) out.push_back(o);
        return out;
    }
    // Shot discs: ellipses with the white border of width 1 that are not face circles.
    std::vector<Op> discs(const QColor& brush) const {
        std::vector<Op> out;
        for (const Op& o : ops)
            if (o.kind == Op::Ellipse && o.pen == QColor(Qt::white) && o.brush == brush) out.push_back(o);
        return out;
    }

private:
    void add(Op op) {
        op.at = clock ? clock->now() : 0;
        ops.push_back(op);
    }
    QRect area_;
};

struct Shot {
    double x, y, r, t;
};

inline displays::TScheibe target(std::int32_t id, const std::vector<Shot>& shots, const QString& kurz = "LG",
                                 bool tenths = true, std::int32_t maximal = 2000) {
    displays::TScheibe s;
    s.schuss_log_id = id;
    s.bewerb_bezeichnung = displays::shortString("Kreismeisterschaft");
    s.zuname = displays::shortString("Müller");
    s.vorname = displays::shortString("Anna");
    s.klassen_bezeichnung = displays::shortString("Damenklasse");
    s.verein_bezeichnung = displays::shortString("SV Tell");
    s.kurzbezeichnung = displays::shortString(kurz);
    s.zehntel = displays::shortString(tenths ? "J" : "");
    s.maximal = maximal;
    s.t.fill(9999);
    for (std::size_t i = 0; i < shots.size() && i < 60; ++i) {
        s.x[i] = shots[i].x;
        s.y[i] = shots[i].y;
        s.r[i] = shots[i].r;
        s.t[i] = shots[i].t;
    }
    return s;
}

// n shots of the ring value, spread a little around the centre.
inline std::vector<Shot> shots(int n, double ring) {
    std::vector<Shot> out;
    for (int i = 0; i < n; ++i)
        out.push_back({double((i % 5) * 40 - 80), double((i % 3) * 30 - 30), ring, 50.0 + i});
    return out;
}

// A port the system chose free on 127.0.0.1 (released again for the code under test).
inline quint16 freeUdpPort() {
    QUdpSocket s;
    if (!s.bind(QHostAddress::LocalHost, 0)) return 0;
    return s.localPort();
}

} // namespace displaytest
