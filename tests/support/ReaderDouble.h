#pragma once
// A reader double for the scoring machines: it records the arguments it was
// shown with and fills the shot buffer by script instead of reading a port.
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"

#include <QVariantList>
#include <QWidget>

#include <functional>

// What the reader double saw.
struct ReaderCalls {
    int count = 0;
    QVariantList args;
    QWidget* owner = nullptr;
};

class ScriptedReader : public TReaderDialog {
public:
    ScriptedReader(QWidget* owner, ReaderCalls& calls, const std::function<void(SchussArray&)>& fill)
        : TReaderDialog(owner), calls_(calls), fill_(fill) {}
    void ShowModalParam(const QVariantList& args) override {
        ++calls_.count;
        calls_.args = args;
        calls_.owner = parentWidget();
        if (fill_) fill_(schuesse);
    }

private:
    ReaderCalls& calls_;
    std::function<void(SchussArray&)> fill_;
};

// 40 shots for the double to read: ring 9.0 + n/100 for shot n, Teiler 100 + n, x n, y -n.
inline void vierzigSchuss(SchussArray& s) {
    for (int n = 1; n <= 40; ++n)
        s[n] = {9.0 + n / 100.0, double(n), double(-n), 100.0 + n, false, true};
}
