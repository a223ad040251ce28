#pragma once
// A participant page of the result entry shown and activated as the main
// window shows it (left again after each test), and a watch that cancels
// every result dialog the page opens.
#include "ChampionshipFixture.h"

#include "core/widgets/DBControls.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <memory>

inline const QString kKeinWert = QString::fromUtf8("Sie haben keinen gültigen Wert eingegeben!");
inline const QString kNichtGefunden = QString::fromUtf8("Der gesuchte Schütze wurde nicht gefunden!");

// Cancels every dialog D that opens and notes for whom (shooter number) and
// with which owner it opened, and whether it was the one `global` points to.
template <class D> struct DialogWatch {
    struct Seen {
        int schuetzenNr;
        QObject* owner;
        bool global;
    };
    QList<Seen> seen;
    QTimer timer;
    explicit DialogWatch(D* const* global = nullptr) {
        QObject::connect(&timer, &QTimer::timeout, [this, global] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d) return;
            seen.append({DM1->TTeilnehmer.FieldByName("SCHUETZEN_NR").AsInteger(), d->parent(),
                         global && *global == d});
            d->BitBtnABBRECHEN->click();
        });
        timer.start(5);
    }
    QList<int> numbers() const {
        QList<int> n;
        for (const Seen& s : seen) n << s.schuetzenNr;
        return n;
    }
    QList<QObject*> owners() const {
        QList<QObject*> o;
        for (const Seen& s : seen) o << s.owner;
        return o;
    }
};

template <class Frame> class AuswertenFrameDb : public ChampionshipDb {
protected:
    // The page of the competition made current before, at the given size.
    void zeigeFrame(int breite, int hoehe) {
        frame = std::make_unique<Frame>();
        frame->resize(breite, hoehe);
        frame->show();
        QApplication::setActiveWindow(frame.get());
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        if (frame) frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }

    std::unique_ptr<Frame> frame;
};
