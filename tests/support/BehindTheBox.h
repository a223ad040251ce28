#pragma once
// Boxes answered as ScriptedMessages answers them, noting at each box which
// data-aware edits of a form show a value: what the user sees behind it.
#include "core/widgets/DBControls.h"
#include "platform/Messages.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class BehindTheBox : public platform::ScriptedMessages {
public:
    explicit BehindTheBox(const QWidget& form) : form_(form) {}

    // Per box shown, "name=text" of each edit that showed a value.
    QList<QStringList> filled;

    platform::Answer show(platform::MessageKind kind, const QString& text, const QString& caption,
                          bool withCancel) override {
        QStringList f;
        for (const TDBEdit* e : form_.findChildren<TDBEdit*>())
            if (!e->text().isEmpty()) f << e->objectName() + QLatin1Char('=') + e->text();
        filled << f;
        return ScriptedMessages::show(kind, text, caption, withCancel);
    }

private:
    const QWidget& form_;
};
