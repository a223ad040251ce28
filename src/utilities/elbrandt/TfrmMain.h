#pragma once
// Elbrandt: where the competition programs find their database. The window
// shows the server and file of the global DbConfig and "Speichern" replaces
// both in it; the program writes DbConfig back when it ends, after
// "Abbruch" too (with the values read at its start).
#include "utilities/OrtDialog.h"

namespace elbrandt {

class TfrmMain : public utilities::TOrtDialog {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);

protected:
    void FormShow() override;
    void Save() override;
};

} // namespace elbrandt
