/*
 * Routes messages, questions and text prompts through one current MessageHandler. Free functions
 * such as showError choose the kind and call handler(), which falls back to Qt message boxes while
 * no handler is set. ScriptedMessages installs itself for its lifetime, records what would be
 * shown and answers from prepared lists, so no window opens. The current handler is a plain shared
 * pointer that is neither owned nor locked, so a handler must outlive the time it is installed.
 */
#include "platform/Messages.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace platform {

void MessageHandler::beep() { QApplication::beep(); }

namespace {

class BoxHandler : public MessageHandler {
public:
    Answer show(MessageKind kind, const QString& text, const QString& caption, bool withCancel) override {
        const QString title = caption.isEmpty() ? QApplication::applicationDisplayName() : caption;
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        box.setText(text);
        // The buttons speak German whatever translations the machine has.
        auto add = [&box](QMessageBox::StandardButton b, const char* label) { box.addButton(b)->setText(label); };
        switch (kind) {
        case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
        case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
        case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
        case MessageKind::Question: box.setIcon(QMessageBox::Question); break;
        }
        // Everything but a question gets one button and returns Ok, however the box was closed.
        if (kind != MessageKind::Question) {
            add(QMessageBox::Ok, "OK");
            box.exec();
            return Answer::Ok;
        }
        add(QMessageBox::Yes, "&Ja");
        add(QMessageBox::No, "&Nein");
        if (withCancel) add(QMessageBox::Cancel, "Abbrechen");
        // Enter therefore answers Yes.
        box.setDefaultButton(QMessageBox::Yes);
        box.exec();
        const auto clicked = box.standardButton(box.clickedButton());
        if (clicked == QMessageBox::Yes) return Answer::Yes;
        if (clicked == QMessageBox::No) return Answer::No;
        // Reached by Cancel or by closing the box without a choice. When Cancel was not offered
        // this counts as No, so the caller gets no answer it did not allow for.
        return withCancel ? Answer::Cancel : Answer::No;
    }
};

BoxHandler& boxes() {
    static BoxHandler h;
    return h;
}
// Returns a reference to the pointer, so that setMessageHandler can assign through it.
MessageHandler*& current() {
    static MessageHandler* h = nullptr;
    return h;
}
MessageHandler& handler() { return current() ? *current() : boxes(); }

} // namespace

// Hands back the previous handler for the caller to restore; passing null brings the message boxes
// back.
MessageHandler* setMessageHandler(MessageHandler* h) {
    MessageHandler* previous = current();
    current() = h;
    return previous;
}

void showError(const QString& text, const QString& caption) {
    handler().show(MessageKind::Error, text, caption, false);
}
void showInformation(const QString& text, const QString& caption) {
    handler().show(MessageKind::Information, text, caption, false);
}
void showWarning(const QString& text, const QString& caption) {
    handler().show(MessageKind::Warning, text, caption, false);
}
bool askYesNo(const QString& text, const QString& caption) {
    return handler().show(MessageKind::Question, text, caption, false) == Answer::Yes;
}
Answer askYesNoCancel(const QString& text, const QString& caption) {
    return handler().show(MessageKind::Question, text, caption, true);
}

// The text is both the proposal and the result. It stays unchanged on cancel, while OK on an empty
// field returns true with an empty text.
bool MessageHandler::input(const QString& caption, const QString& prompt, QString& text) {
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(text);
    // German buttons, as on the message boxes.
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Abbrechen"));
    if (box.exec() != QDialog::Accepted) return false;
    text = box.textValue();
    return true;
}

bool inputText(const QString& caption, const QString& prompt, QString& text) {
    return handler().input(caption, prompt, text);
}

bool ScriptedMessages::input(const QString&, const QString& prompt, QString& text) {
    // Recorded even when no text is left; the prompt then acts as cancelled and leaves the
    // caller's text alone.
    prompts_.append(prompt);
    if (texts_.isEmpty()) return false;
    text = texts_.takeFirst();
    return true;
}

void beep() { handler().beep(); }

// Nested instances must end in reverse order. If A is made before B but destroyed first, B's
// destructor would put the dead A back as the current handler.
ScriptedMessages::ScriptedMessages() : previous_(setMessageHandler(this)) {}
ScriptedMessages::~ScriptedMessages() { setMessageHandler(previous_); }

Answer ScriptedMessages::show(MessageKind kind, const QString& text, const QString& caption, bool withCancel) {
    // Recorded before answering, so contains() and texts() see questions too.
    shown_.append({kind, text, caption});
    if (kind != MessageKind::Question) return Answer::Ok;
    // With no prepared answer left, a question is answered No.
    Answer a = answers_.isEmpty() ? Answer::No : answers_.takeFirst();
    // Follows the message boxes: Cancel becomes No where it was not offered.
    if (a == Answer::Cancel && !withCancel) a = Answer::No;
    return a;
}

// Needs the same kind and the exact full text; the caption is not compared.
bool ScriptedMessages::contains(MessageKind kind, const QString& text) const {
    for (const auto& m : shown_)
        if (m.kind == kind && m.text == text) return true;
    return false;
}

// Lists all kinds in the order shown; prompts from input() are kept apart.
QStringList ScriptedMessages::texts() const {
    QStringList list;
    for (const auto& m : shown_) list.append(m.text);
    return list;
}

} // namespace platform
