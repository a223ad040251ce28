#pragma once
// Boxes answered as a user answers who says yes to the question, while
// another station writes (meanwhile runs once, while the question is open);
// the texts of the other boxes are kept.
#include "platform/Messages.h"

#include <QStringList>

#include <functional>
#include <utility>

namespace testsupport {

struct AskedYes : platform::ScriptedMessages {
    std::function<void()> meanwhile;
    QStringList told;
    platform::Answer show(platform::MessageKind kind, const QString& text, const QString&, bool) override {
        if (kind != platform::MessageKind::Question) {
            told << text;
            return platform::Answer::Ok;
        }
        if (meanwhile) std::exchange(meanwhile, {})();
        return platform::Answer::Yes;
    }
};

// What the other station's row stored meanwhile makes a delete say.
inline QString storedMeanwhile(const QString& what) {
    return QStringLiteral("An einer anderen Station wurde inzwischen ") + what +
           QStringLiteral("; es wurde nichts gelöscht. Bitte prüfen Sie es und löschen Sie noch einmal, wenn "
                          "trotzdem alles weg soll.");
}

} // namespace testsupport
