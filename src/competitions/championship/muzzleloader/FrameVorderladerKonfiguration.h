#pragma once
// The settings of a muzzle-loader competition (kind 12): title, dates, the
// team division, the organiser and the logo; nothing of its own beyond the
// shared settings frame.
#include "competitions/championship/FrameBewerbKonfiguration.h"

class TfrmFrameVorderladerKonfiguration : public TfrmFrameBewerbKonfiguration {
    Q_OBJECT
public:
    explicit TfrmFrameVorderladerKonfiguration(QWidget* parent = nullptr);
};
