#pragma once
// Harnock: where the quick evaluation program finds its database. The window
// shows the settings SERVER and DATABASE as that program reads them (its
// defaults filled in); "Speichern" stores all of its settings with the two
// changed, "Abbruch" writes nothing.
#include "utilities/OrtDialog.h"

namespace harnock {

class TMain : public utilities::TOrtDialog {
    Q_OBJECT
public:
    explicit TMain(QWidget* parent = nullptr);

protected:
    void FormShow() override;
    void Save() override;
};

} // namespace harnock
