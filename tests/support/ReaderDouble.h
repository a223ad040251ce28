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
