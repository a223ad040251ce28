/*
 * Shows received targets one after another, driven by three timers. TimerReadScheibe takes a
 * record from the queue and hands over to TimerWait, which draws one shot per tick; after more
 * than ten shots TimerGesSchussbild then shows them all together, and reading resumes. The
 * handlers share current_, p_ (the shot to draw next, from 1) and series_, which is safe to change
 * only while reading is switched off. idle_ counts reads that found nothing and decides whether
 * Paint draws the target face or the logo.
 */
#include "displays/SchussAnzeige.h"

#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QImageReader>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace displays {
namespace {

// Pixel positions: rounded half to even as the drawing rules count, and held
// far inside the integer range whatever a datagram's numbers were.
int px(double v) {
    // clamp lets NaN through, and converting NaN to int is undefined. Halves go to the even
    // neighbour: 2.5 gives 2, 3.5 gives 4.
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e6, 1.0e6)));
}

struct Face {
    // Loop index of the first circle filled black; ring numbers from this index on are white, and
    // the circle after it is the first with a white pen.
    int blackIndex;
    // Distance between neighbouring circles as a share of the radius: at 0.1029 and a radius of
    // 200 each circle lies 20.58 pixels further in.
    double step;
    double shotFactor; // disc size in per cent of the target diameter
};

Face faceOf(const QString& name) {
    if (name == QLatin1String("LP")) return {6, 0.1029, 2.8939};
    if (name == QLatin1String("LG")) return {3, 0.1099, 9.8901};
    if (name == QLatin1String("KK")) return {3, 0.1036, 3.6269};
    // An unknown name gives a plain black disc, as all circles coincide at step 0, and shotFactor
    // 0 keeps DrawSchuss from drawing shots.
    return {0, 0, 0};
}

// Stores the value times `factor`, or leaves `target` alone and returns false. The limit is
// divided rather than the value multiplied, so nothing overflows: with factor 1000 the largest
// value taken is 2147483.
bool readPositive(QSettings& key, const char* name, qint64 factor, int& target) {
    if (!key.contains(name)) return false;
    bool ok = false;
    const qint64 v = key.value(name).toLongLong(&ok);
    if (!ok || v <= 0 || v > std::numeric_limits<int>::max() / factor) return false;
    target = static_cast<int>(v * factor);
    return true;
}

// Accepts three colour bytes at most; a missing, unreadable or larger value leaves the colour as
// it was.
void readColour(QSettings& key, const char* name, quint32& target) {
    if (!key.contains(name)) return;
    bool ok = false;
    const qint64 v = key.value(name).toLongLong(&ok);
    if (ok && v >= 0 && v <= 0xFFFFFF) target = static_cast<quint32>(v);
}

} // namespace

// `s` brings the fallbacks and takes the results, so a second read keeps earlier settings for most
// values that are missing or unusable.
void ReadEinstellungen(SchussEinstellungen& s) {
    if (userKeyExists(kSchussAnzeigeKey)) {
        auto key = platform::openUserKey(kSchussAnzeigeKey);
        readColour(*key, "Farbe1", s.farbe1);
        readColour(*key, "Farbe2", s.farbe2);
        readColour(*key, "Farbe3", s.farbe3);
        readPositive(*key, "Geschwindigkeit1", 400, s.shotStepMs);
        readPositive(*key, "Geschwindigkeit2", 1000, s.seriesPauseMs);
        if (key->contains("Textgroesse")) {
            // Read as text so that the message below can quote exactly what was stored.
            const QString text = key->value("Textgroesse").toString();
            bool ok = false;
            const int size = text.trimmed().toInt(&ok);
            if (ok && size > 0 && size <= 400)
                s.textgroesse = size;
            else {
                // A bad size goes back to 14, not to the size in use before.
                s.textgroesse = 14;
                platform::showError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
            }
        }
        // These two follow the key on each read, so removing the value also removes the logo;
        // logoAktiv keeps its state when its value is missing.
        s.hasLogo = key->contains("Logo");
        s.logo = key->value("Logo").toString();
        if (key->contains("LogoAktiv")) s.logoAktiv = key->value("LogoAktiv").toLongLong() != 0;
    }
    // Outside the block above because ReadPortConfig does its own check of the key. It handles
    // both programs' ports; the report port goes in as its default and its result is dropped.
    s.port = ReadPortConfig({s.port, kDefaultReportPort}).schussPort;
}

// The speeds come in separately because the key holds the small numbers that reading multiplies by
// 400 and 1000, while `s` holds milliseconds. The text size is stored as typed and checked when it
// is read.
void WriteEinstellungen(const SchussEinstellungen& s, int geschwindigkeit1, int geschwindigkeit2,
                        const QString& textgroesse) {
    auto key = platform::openUserKey(kSchussAnzeigeKey);
    key->setValue("Farbe1", s.farbe1);
    key->setValue("Farbe2", s.farbe2);
    key->setValue("Farbe3", s.farbe3);
    key->setValue("Geschwindigkeit1", geschwindigkeit1);
    key->setValue("Geschwindigkeit2", geschwindigkeit2);
    key->setValue("Textgroesse", textgroesse);
    key->setValue("Logo", s.logo);
    key->setValue("LogoAktiv", s.logoAktiv ? 1 : 0);
}

SchussAnzeige::SchussAnzeige(TimerSource& timers, Canvas& canvas, ScheibenReceiver& receiver)
    : timers_(timers), canvas_(canvas), receiver_(receiver), timerRead_(timers.makeTimer(kReadIntervalMs)),
      timerWait_(timers.makeTimer(settings_.shotStepMs)),
      timerGes_(timers.makeTimer(settings_.seriesPauseMs)) {
    timerRead_->onTimer = [this] { TimerReadScheibe(); };
    timerWait_->onTimer = [this] { TimerWait(); };
    timerGes_->onTimer = [this] { TimerGesSchussbild(); };
    labels_[CaptionBewerb].text = QStringLiteral("Bewerb:");
    labels_[CaptionKlasse].text = QStringLiteral("Klasse:");
    labels_[CaptionVerein].text = QStringLiteral("Verein:");
    labels_[CaptionName].text = QStringLiteral("Name:");
    // Works by index, so the six SerieWert entries must stay consecutive in the label enumeration.
    for (int k = 0; k < 6; ++k)
        labels_[SerieWert1 + k].visible = false;
    labels_[Schuss].visible = false;
}

void SchussAnzeige::changed() {
    if (labelsChanged) labelsChanged();
}

int SchussAnzeige::side() const {
    return std::max(0, std::min(client_.width(), client_.height()));
}
int SchussAnzeige::radius() const {
    // Leaves a margin of 50 pixels on each side: a side of 600 gives 250, and a side of 100 or
    // less gives 0.
    return std::max(0, (side() - 100) / 2);
}

void SchussAnzeige::setClientSize(QSize size) {
    client_ = size;
    Paint();
    LabelsAnordnen();
}

// Settings are read before the intervals are set from them. Records that arrived before the start
// are dropped, and the LG face stands until the first record names another.
void SchussAnzeige::start() {
    ReadEinstellungen();
    LabelsAnordnen();
    shortName_ = QStringLiteral("LG");
    receiver_.clear();
    timerWait_->setInterval(settings_.shotStepMs);
    timerGes_->setInterval(settings_.seriesPauseMs);
    timerRead_->setEnabled(true);
}

void SchussAnzeige::stop() {
    timerRead_->setEnabled(false);
    timerWait_->setEnabled(false);
    timerGes_->setEnabled(false);
}

void SchussAnzeige::ReadEinstellungen() {
    const int size = settings_.textgroesse;
    displays::ReadEinstellungen(settings_);
    // Column positions depend on the text width, so a new size needs a new layout.
    if (settings_.textgroesse != size) LabelsAnordnen();
}

QString SchussAnzeige::format(double value) const {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Uses the decimal sign of the default locale, with one decimal only when the record asks for
    // tenths.
    return l.toString(value, 'f', tenths_ ? 1 : 0);
}

// Lays the labels out in twelve rows below a margin of 50. At a height of 700 a row is 50 high:
// the four captions are at 50 to 200, the series at 300 to 550 and the total at 600. The big shot
// label is hidden until DrawSchuss shows it again.
void SchussAnzeige::LabelsAnordnen() {
    const int size = settings_.textgroesse;
    for (Label& l : labels_)
        l.pointSize = size;
    const int valueLeft = canvas_.textWidth(QStringLiteral("Bewerb:"), size) + 50 + 25;
    rowHeight_ = px((client_.height() - 100) / 12.0);
    const int h = rowHeight_;
    const int rows[4] = {50, h + 50, 2 * h + 50, 3 * h + 50};
    for (int k = 0; k < 4; ++k) {
        // The step of 2 relies on each caption being followed directly by its value in the label
        // enumeration.
        labels_[CaptionBewerb + 2 * k].left = 50;
        labels_[CaptionBewerb + 2 * k].top = rows[k];
        labels_[Bewerb + 2 * k].left = valueLeft;
        labels_[Bewerb + 2 * k].top = rows[k];
    }
    // A sample text gives the width of the right-aligned values, so their last digits line up.
    valueWidth_ = canvas_.textWidth(tenths_ ? QStringLiteral("000,0") : QStringLiteral("000"), size);
    for (int k = 0; k < 6; ++k) {
        labels_[SerieName1 + k].left = 50;
        labels_[SerieName1 + k].top = (k + 5) * h + 50;
        Label& v = labels_[SerieWert1 + k];
        v.left = valueLeft;
        v.top = (k + 5) * h + 50;
        v.width = valueWidth_;
        v.rightAligned = true;
    }
    labels_[GesamtName].left = 50;
    labels_[GesamtName].top = 11 * h + 50;
    labels_[GesamtWert].left = valueLeft;
    labels_[GesamtWert].top = 11 * h + 50;
    labels_[GesamtWert].width = valueWidth_;
    labels_[GesamtWert].rightAligned = true;
    Label& s = labels_[Schuss];
    s.visible = false;
    s.pointSize = 4 * size;
    s.left = valueLeft + valueWidth_ + 100;
    s.top = client_.height() - 100;
    s.anchoredAtBottom = true;
    changed();
}

// Empties the captions too; TimerReadScheibe writes them again for the next target.
void SchussAnzeige::LabelsLeeren() {
    for (Label& l : labels_)
        l.text.clear();
    changed();
}

void SchussAnzeige::TimerReadScheibe() {
    if (receiver_.empty()) {
        ++idle_;
        // The finished target stays for ten empty reads; from the eleventh on each read paints the
        // idle picture.
        if (idle_ > 10) Paint();
        return;
    }
    // Lets the next idle picture clear the window once.
    clearOnce_ = true;
    // No further record may be taken until this one is drawn, as it would replace current_ in the
    // middle of a series.
    timerRead_->setEnabled(false);
    // Back to 0 before anything is painted, so that Paint draws the face again.
    idle_ = 0;
    current_ = receiver_.take();
    shortName_ = current_.kurzbezeichnung.text();
    tenths_ = current_.zehntel.length > 0;
    // Without tenths the rings are cut, not rounded: 9.8 counts as 9. Changing them in the record
    // makes the shot label and the sums agree.
    if (!tenths_)
        for (double& r : current_.r)
            r = std::trunc(r);
    labels_[Bewerb].text = current_.bewerb_bezeichnung.text();
    labels_[Klasse].text = current_.klassen_bezeichnung.text();
    labels_[Verein].text = current_.verein_bezeichnung.text();
    labels_[Name].text = current_.zuname.text() + " " + current_.vorname.text();
    labels_[CaptionBewerb].text = QStringLiteral("Bewerb");
    labels_[CaptionKlasse].text = QStringLiteral("Klasse");
    labels_[CaptionVerein].text = QStringLiteral("Verein");
    labels_[CaptionName].text = QStringLiteral("Name");
    labels_[Schuss].text.clear();
    labels_[GesamtName].text.clear();
    labels_[GesamtWert].text.clear();
    for (int k = 0; k < 6; ++k) {
        labels_[SerieName1 + k].text.clear();
        labels_[SerieWert1 + k].text = QStringLiteral("0");
        labels_[SerieWert1 + k].visible = false;
        seriesValue_[k] = 0;
    }
    labels_[GesamtName].top = labels_[GesamtWert].top = 11 * rowHeight_ + 50;
    p_ = 1;
    series_ = 1;
    changed();
    timerWait_->setEnabled(true);
}

bool SchussAnzeige::HasNextShot() const {
    // Looks only at the following slot, so the first empty one ends the target. At 60 the first
    // test stops it.
    return p_ < 60 && current_.present(p_ + 1);
}

// Turns a shot about the centre by minus winkel_band degrees: at 90 the point (100, 0) becomes (0,
// -100). The result replaces the coordinates, so this may run just once per shot.
void SchussAnzeige::DreheSchuss(int i) {
    if (current_.winkel_band == 0 || i < 1 || i > 60) return;
    const float a = static_cast<float>(-static_cast<double>(current_.winkel_band) * M_PI / 180.0);
    const double c = std::cos(a), s = std::sin(a);
    const double x = current_.x[i - 1], y = current_.y[i - 1];
    current_.x[i - 1] = std::nearbyint(c * x - s * y);
    current_.y[i - 1] = std::nearbyint(s * x + c * y);
}

// Draws shot p_, updates the texts and decides what runs next. The interval is set back on each
// tick because a full series lengthens it for one pause.
void SchussAnzeige::TimerWait() {
    timerWait_->setEnabled(false);
    timerWait_->setInterval(settings_.shotStepMs);
    // Set after a full series, whose shots and cross stay through the pause; the next series then
    // starts on an empty face.
    if (redraw_) {
        Paint();
        redraw_ = false;
    }
    const bool next = HasNextShot();
    // Has to come before the drawing and the cross, which both use the turned coordinates.
    DreheSchuss(p_);
    if (p_ == 1) {
        Paint();
        DrawSchuss(1, settings_.farbe1);
    } else if (p_ % 10 == 0 && p_ < 60) {
        // Shots 10 to 50 close a series: the previous shot gets the older colour, the new one
        // farbe1, and the cross is the mean of these ten. Shot 60 goes to the last branch, since
        // the end of the target below draws its cross.
        DrawSchuss(p_ - 1, settings_.farbe2);
        DrawSchuss(p_, settings_.farbe1);
        DrawSerienKreuz(p_ - 9, p_, false);
        timerWait_->setInterval(settings_.seriesPauseMs);
        redraw_ = true;
    } else if (p_ % 10 == 1) {
        // Shots 11, 21 and so on open a series. The one before needs no recolouring as the face
        // was just repainted, and series_ goes up before ShowSerie so that the value lands in the
        // new row.
        DrawSchuss(p_, settings_.farbe1);
        ++series_;
    } else {
        DrawSchuss(p_ - 1, settings_.farbe2);
        DrawSchuss(p_, settings_.farbe1);
    }
    ShowSerie(next);
    if (next) {
        timerWait_->setEnabled(true);
    } else {
        if (p_ > 1) {
            // Finds where the cross of the last shots starts: at p_ = 23 the search begins at 22
            // and stops at 21, so it is the mean of 21 to 23.
            int first = 1;
            for (int c = p_ - 1; c >= 1; --c)
                if (c % 10 == 1) {
                    first = c;
                    break;
                }
            DrawSerienKreuz(first, p_, false);
        }
        timerWait_->setInterval(settings_.shotStepMs);
        ShowGesamt();
        // Up to ten shots are all on the face already; with more, the earlier series were painted
        // over and TimerGesSchussbild brings them back.
        if (p_ <= 10)
            timerRead_->setEnabled(true);
        else
            timerGes_->setEnabled(true);
    }
    // After the last shot p_ is one past it, which TimerGesSchussbild relies on.
    ++p_;
}

void SchussAnzeige::TimerGesSchussbild() {
    Paint();
    for (int i = 1; i < p_; ++i)
        DrawSchuss(i, settings_.farbe2);
    // Passing true leaves the last shot in the colour of the others instead of marking it as the
    // newest.
    DrawSerienKreuz(1, p_ - 1, true);
    timerGes_->setEnabled(false);
    timerRead_->setEnabled(true);
}

// Draws the disc only for a shot that is there, on a known face and with a positive scale, but
// shows the shot label in either case.
void SchussAnzeige::DrawSchuss(int i, quint32 colour) {
    const double factor = faceOf(shortName_).shotFactor;
    if (i >= 1 && i <= 60 && current_.present(i) && current_.maximal > 0 && factor > 0) {
        const double R = radius(), m = current_.maximal;
        // Scales record units so that `maximal` falls on the rim, with y pointing up. For R = 250
        // and maximal = 2500 the shot (500, 500) lands at 350, 250, the centre being 300, 300.
        const double cx = R + current_.x[i - 1] * R / m + 50;
        const double cy = R - current_.y[i - 1] * R / m + 50;
        const double rad = factor * R / 100;
        // A QRect made from two points includes the second, hence the 1 taken off.
        canvas_.ellipse(QRect(QPoint(px(cx - rad), px(cy - rad)), QPoint(px(cx + rad) - 1, px(cy + rad) - 1)),
                        Qt::white, 1, fromTColor(colour));
    }
    labels_[Schuss].visible = true;
    changed();
}

// Draws shot `last` again and a cross at the mean position of the shots from `first` to `last`.
void SchussAnzeige::DrawSerienKreuz(int first, int last, bool earlier) {
    DrawSchuss(last, earlier ? settings_.farbe2 : settings_.farbe1);
    double sx = 0, sy = 0;
    int n = 0;
    for (int i = std::max(1, first); i <= std::min(60, last); ++i) {
        if (!current_.present(i)) continue;
        // The sums are rounded after each shot, and n counts only shots that are there, so gaps do
        // not pull the mean to the centre.
        sx = std::nearbyint(sx + current_.x[i - 1]);
        sy = std::nearbyint(sy + current_.y[i - 1]);
        ++n;
    }
    if (n > 0 && current_.maximal > 0) {
        const double R = radius(), m = current_.maximal, D = side();
        const int cx = px(R + (sx / n) * R / m + 50);
        const int cy = px(R - (sy / n) * R / m + 50);
        const int width = px(D / 130), half = px(D / 25);
        const QColor pen = fromTColor(settings_.farbe3);
        canvas_.line(QPoint(cx - half, cy), QPoint(cx + half, cy), pen, width);
        canvas_.line(QPoint(cx, cy - half), QPoint(cx, cy + half), pen, width);
    }
    // Must follow DrawSchuss above, which makes this label visible.
    labels_[Schuss].visible = false;
    changed();
}

void SchussAnzeige::ShowSerie(bool next) {
    const double r = (p_ >= 1 && p_ <= 60) ? current_.r[p_ - 1] : 0;
    labels_[Schuss].text = format(r);
    const int k = std::clamp(series_, 1, 6) - 1;
    // A target that ends with its first shot shows the shot value alone, without a series row.
    if (!(series_ == 1 && p_ == 1 && !next)) {
        // The row adds the value as it is shown, so it never drifts from its own text.
        const double shown = seriesValue_[k] + r;
        // Rounded after each shot, so binary remainders do not add up: 0.1 + 0.2 is kept as 0.3.
        seriesValue_[k] = tenths_ ? std::nearbyint(shown * 10) / 10 : std::nearbyint(shown);
        labels_[SerieName1 + k].text = QString::number(k + 1) + QStringLiteral(". Serie");
        labels_[SerieWert1 + k].text = format(seriesValue_[k]);
        labels_[SerieWert1 + k].visible = true;
    }
    changed();
}

void SchussAnzeige::ShowGesamt() {
    // With one series its row already is the total.
    if (series_ < 2) return;
    double total = 0;
    for (double v : seriesValue_)
        total += v;
    // The row below the last series: with 3 series and rows of 50 that is 450, after 300, 350 and
    // 400.
    const int top = series_ >= 6 ? 11 * rowHeight_ + 50 : (series_ + 5) * rowHeight_ + 50;
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    labels_[GesamtName].text = QStringLiteral("Gesamt:");
    // Up to 15 significant digits without trailing zeros, so 285.0 reads 285.
    labels_[GesamtWert].text = l.toString(total, 'g', 15);
    labels_[GesamtName].top = labels_[GesamtWert].top = top;
    changed();
}

void SchussAnzeige::Paint() {
    if (idle_ == 0)
        paintFace();
    else
        paintIdle();
}

void SchussAnzeige::paintFace() {
    // Filled before the area is narrowed: after paintIdle it is still the whole window, so the
    // logo goes from beside the square too.
    canvas_.fill(windowColour_);
    const int D = side();
    // The square sits at the right edge and leaves the left to the labels.
    canvas_.setArea(QRect(client_.width() - D, 0, D, D));
    const Face face = faceOf(shortName_);
    const double R = radius();
    // Names all that the calls in this layer depend on. Anything new that changes the drawn face
    // has to go into the key, or an old picture would be shown.
    const QString key = shortName_ + QLatin1Char('/') + QString::number(D) + QLatin1Char('/') +
                        QString::number(windowColour_.rgb());
    if (!canvas_.beginLayer(key)) {
        QColor pen = Qt::black, brush = fromTColor(kFaceColour);
        const bool kk = shortName_ == QLatin1String("KK");
        const double c = R + 50;
        // Goes from the outside in, each disc covering the middle of the one before; pen and brush
        // keep their last colours.
        for (int i = 0; i <= 9; ++i) {
            if (i == face.blackIndex) brush = Qt::black;
            if (i == face.blackIndex + 1) pen = Qt::white;
            if (kk && i == 3) {
                brush = Qt::black;
                // On KK the black begins between two circles: 0.728 lies between circle 2 at about
                // 0.793 of the radius and circle 3 at about 0.689.
                const double r = 0.728 * R;
                canvas_.ellipse(QRect(QPoint(px(c - r), px(c - r)), QPoint(px(c + r) - 1, px(c + r) - 1)),
                                pen, 1, brush);
                pen = Qt::white;
            }
            // Left and right edge of circle i, used for both axes. For LG with R = 250, circle 1
            // runs from 77 to 523.
            const int a = px(R * i * face.step + 50), b = px(2 * R - R * i * face.step + 50);
            canvas_.ellipse(QRect(QPoint(a, a), QPoint(b - 1, b - 1)), pen, 1, brush);
        }
        double mark = 0;
        QColor markColour = Qt::black;
        if (shortName_ == QLatin1String("LP"))
            mark = 0.0326 * R;
        else if (kk)
            mark = 0.0324 * R;
        else if (shortName_ == QLatin1String("LG")) {
            mark = 0.011 * R;
            markColour = Qt::white;
        }
        if (mark > 0)
            canvas_.ellipse(
                QRect(QPoint(px(c - mark), px(c - mark)), QPoint(px(c + mark) - 1, px(c + mark) - 1)),
                markColour, 1, markColour);
        // Digits are half a ring high, but at least 8 pixels.
        const int pixel = face.step > 0 ? std::max(8, px(R * face.step * 0.5)) : std::max(8, px(R / 20));
        const int centre = px(c);
        for (int i = 0; i <= 7; ++i) {
            const QColor colour = i >= face.blackIndex ? Qt::white : Qt::black;
            const QString n = QString::number(i + 1);
            // Half a ring, which moves each number from the circle's edge into the middle of its
            // band.
            const int half = px(R * face.step / 2);
            const int nearEdge = px(R * i * face.step) + half + 50;
            const int farEdge = px(2 * R - R * i * face.step) + 50 - half;
            canvas_.text(QPoint(nearEdge, centre), Qt::AlignRight | Qt::AlignVCenter, n, colour, pixel);
            canvas_.text(QPoint(farEdge, centre), Qt::AlignHCenter | Qt::AlignVCenter, n, colour, pixel);
            canvas_.text(QPoint(centre, nearEdge), Qt::AlignHCenter | Qt::AlignVCenter, n, colour, pixel);
            canvas_.text(QPoint(centre, farEdge), Qt::AlignHCenter | Qt::AlignVCenter, n, colour, pixel);
        }
    }
    canvas_.endLayer();
}

void SchussAnzeige::paintIdle() {
    // Without an active logo the last target and its texts stay on show.
    if (!settings_.hasLogo || !settings_.logoAktiv) return;
    QString path = settings_.logo.trimmed();
    if (path.size() >= 2 && path.startsWith('"') && path.endsWith('"')) path = path.mid(1, path.size() - 2);
    // The file is read only when the path changes. The path is noted before reading, so a picture
    // that fails to load is not tried again on each tick.
    if (path != logoPath_) {
        logoPath_ = path;
        QImageReader reader(path);
        logo_ = reader.read(); // a load error leaves the picture empty
    }
    canvas_.setArea(QRect(QPoint(0, 0), client_));
    if (clearOnce_) {
        canvas_.fill(windowColour_);
        clearOnce_ = false;
    }
    LabelsLeeren();
    if (logo_.isNull()) return;
    // Each dimension is limited on its own: a picture of 1000 x 400 in a window of 800 x 600 is
    // drawn at 800 x 400. Smaller pictures keep their size and are centred.
    const QSize size(std::min(logo_.width(), client_.width()), std::min(logo_.height(), client_.height()));
    const QPoint at((client_.width() - size.width()) / 2, (client_.height() - size.height()) / 2);
    canvas_.image(QRect(at, size), logo_);
}

} // namespace displays
