#pragma once
// The online update that runs when Zelvo closes. The real check talks to the
// maker's download server; until it is built, the only check answers that
// there is no newer version.
class QWidget;
class QStatusBar;

class TTamsorn {
public:
    virtual ~TTamsorn() = default;
    // True when a newer version was found and the outside updater was started.
    virtual bool CheckForUpdate(QWidget* window, QStatusBar* statusBar);
};
