#pragma once
// The shot display's replay, without widgets: targets taken from the
// receiver's queue are replayed shot by shot on a Canvas, driven by three
// timers of a TimerSource, with the labels kept as plain state that the
// window mirrors. The window (TClient) gives real timers, an image canvas
// and QLabels; tests give a virtual clock and a recording canvas.
//
// Replay: TimerReadScheibe polls the queue every 5 s; a target starts
// TimerWait, one tick per shot (the shot step), with the series pause after
// every tenth shot; a target of more than ten shots ends with the whole
// picture after one more pause (TimerGesSchussbild). A target's values are
// used as they came, but nothing is drawn from a target type without a
// positive outer value, and every pixel position is clamped, so no value a
// datagram can hold reaches an integer out of range.
#include "displays/Canvas.h"
#include "displays/Datagrams.h"
#include "displays/Receiver.h"
#include "displays/Timers.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <memory>

namespace displays {

// Settings under Software\Zelvo\SchussAnzeige, with the program's defaults.
struct SchussEinstellungen {
    quint32 farbe1 = 255;     // current shot (red)
    quint32 farbe2 = 8421504; // earlier shots (grey)
    quint32 farbe3 = 65280;   // mean-point cross (green)
    int shotStepMs = 2000;
    int seriesPauseMs = 5000;
    int textgroesse = 14;
    bool hasLogo = false;
    QString logo;
    bool logoAktiv = false;
    quint16 port = kDefaultSchussPort;
};

// Reads what exists of the key into `s` without creating it, then the ports.
// A Textgroesse that is no number shows the conversion message and keeps 14;
// the other values are still read. A colour with its high byte set (no plain
// RGB value) and a time that is not a positive number keep their defaults.
void ReadEinstellungen(SchussEinstellungen& s);
// Writes the dialog's values (creates the key).
void WriteEinstellungen(const SchussEinstellungen& s, int geschwindigkeit1, int geschwindigkeit2,
                        const QString& textgroesse);

struct Label {
    QString text;
    bool visible = true;
    int left = 0;
    int top = 0;   // the bottom edge when anchoredAtBottom
    int width = 0; // 0: as wide as its text
    bool rightAligned = false;
    bool anchoredAtBottom = false;
    int pointSize = 14;
};

class SchussAnzeige {
public:
    enum LabelId {
        CaptionBewerb,
        Bewerb,
        CaptionKlasse,
        Klasse,
        CaptionVerein,
        Verein,
        CaptionName,
        Name,
        SerieName1,
        SerieWert1 = SerieName1 + 6,
        GesamtName = SerieWert1 + 6,
        GesamtWert,
        Schuss,
        LabelCount
    };
    static constexpr int kReadIntervalMs = 5000;
    static constexpr quint32 kFaceColour = 9234160; // light yellow (TColor)

    SchussAnzeige(TimerSource& timers, Canvas& canvas, ScheibenReceiver& receiver);

    SchussEinstellungen& settings() { return settings_; }
    void setWindowColour(const QColor& c) { windowColour_ = c; }
    // The client area's size: a resize repaints and arranges the labels.
    void setClientSize(QSize size);
    QSize clientSize() const { return client_; }

    // FormShow's part: settings, labels, short name "LG", empty queue, timer
    // intervals, poll on. Binding the receiver is the window's (it knows the address).
    void start();
    void stop();

    // The settings were changed (the dialog): read them again.
    void ReadEinstellungen();
    void LabelsAnordnen();
    void LabelsLeeren();

    // The timers' work (public so the window and tests can name them).
    void TimerReadScheibe();
    void TimerWait();
    void TimerGesSchussbild();

    bool HasNextShot() const;
    void DreheSchuss(int i);
    void DrawSchuss(int i, quint32 colour);
    void DrawSerienKreuz(int first, int last, bool earlier);
    void ShowSerie(bool next);
    void ShowGesamt();
    // Paints the face while a target is shown, the idle picture while idle.
    void Paint();

    const Label& label(int id) const { return labels_[id]; }
    std::function<void()> labelsChanged;

    DisplayTimer& timerReadScheibe() { return *timerRead_; }
    DisplayTimer& timerWait() { return *timerWait_; }
    DisplayTimer& timerGesSchussbild() { return *timerGes_; }

    // State, for the window and tests.
    const TScheibe& current() const { return current_; }
    int shotIndex() const { return p_; }
    int seriesCounter() const { return series_; }
    int idleCount() const { return idle_; }
    bool tenths() const { return tenths_; }
    QString shortName() const { return shortName_; }
    // The current paint geometry: side D of the square and target radius R.
    int side() const;
    int radius() const;

private:
    void paintFace();
    void paintIdle();
    QString format(double value) const;
    void changed();

    TimerSource& timers_;
    Canvas& canvas_;
    ScheibenReceiver& receiver_;
    SchussEinstellungen settings_;
    std::unique_ptr<DisplayTimer> timerRead_, timerWait_, timerGes_;
    std::array<Label, LabelCount> labels_;
    std::array<double, 6> seriesValue_{};
    QColor windowColour_ = Qt::white;
    QSize client_{900, 600};

    TScheibe current_;
    QString shortName_ = QStringLiteral("LG");
    bool tenths_ = false;
    int p_ = 1;
    int series_ = 1;
    int idle_ = 0;
    bool clearOnce_ = false;
    bool redraw_ = false;
    int valueWidth_ = 0;
    int rowHeight_ = 0;

    QString logoPath_;
    QImage logo_;
};

} // namespace displays
