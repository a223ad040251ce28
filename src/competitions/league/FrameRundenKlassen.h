#pragma once
// The classes of the open league or three-position competition: the
// championship's classes frame with what the kinds change. A three-position
// class is one position of 10, 20, 30 or 40 shots and has no final.
#include "competitions/championship/FrameMeisterKlassen.h"

class QLabel;

class TfrmFrameRundenKlassen : public TfrmFrameMeisterKlassen {
    Q_OBJECT
public:
    explicit TfrmFrameRundenKlassen(QWidget* parent = nullptr);

    // The championship frame's showing, then the kind's shot choices and final fields.
    void InitStatus(QStatusBar* StatusBar) override;

    QLabel* LabelANZAHL_IM_FINALE;
};
