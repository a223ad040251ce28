#pragma once
// A participant page of the result entry shown and activated as the main
// window shows it (left again after each test), and a watch that cancels
// every result dialog the page opens.
#include "ChampionshipFixture.h"
#include "DialogWatch.h"

#include "core/widgets/DBControls.h"

#include <QApplication>
#include <QPushButton>

#include <memory>

inline const QString kKeinWert = QString::fromUtf8("Sie haben keinen gültigen Wert eingegeben!");
inline const QString kNichtGefunden = QString::fromUtf8("Der gesuchte Schütze wurde nicht gefunden!");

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
