#pragma once
// Every message box of the suite goes through here, so tests can answer them
// from a script and read back what was shown, without blocking.
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

enum class MessageKind { Error, Information, Warning, Question };
enum class Answer { Ok, Yes, No, Cancel };

struct ShownMessage {
    MessageKind kind;
    QString text;
    QString caption;
};

class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    // buttons: Ok for notices, Yes/No (or Yes/No/Cancel) for questions.
    virtual Answer show(MessageKind kind, const QString& text, const QString& caption, bool withCancel) = 0;
    // A one-line text asked for; false when the box was cancelled.
    virtual bool input(const QString& caption, const QString& prompt, QString& text);
    // The standard system beep.
    virtual void beep();
};

void showError(const QString& text, const QString& caption = {});
void showInformation(const QString& text, const QString& caption = {});
void showWarning(const QString& text, const QString& caption = {});
// True for Yes.
bool askYesNo(const QString& text, const QString& caption = {});
Answer askYesNoCancel(const QString& text, const QString& caption = {});
// An input box with the default text; false when cancelled (text unchanged then).
bool inputText(const QString& caption, const QString& prompt, QString& text);
// The standard system beep (a scoring machine's read-out is complete).
void beep();

// Installs a handler (nullptr restores the message boxes); returns the previous one.
MessageHandler* setMessageHandler(MessageHandler* handler);

// Installs itself for its lifetime: answers questions from a queue (No when
// the queue is empty), acknowledges notices, records everything shown.
class ScriptedMessages : public MessageHandler {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    ScriptedMessages(const ScriptedMessages&) = delete;
    ScriptedMessages& operator=(const ScriptedMessages&) = delete;

    void answer(Answer a) { answers_.append(a); }
    // The next input box gets this text (OK); with the queue empty it is cancelled.
    void answerText(const QString& text) { texts_.append(text); }
    // Prompts of the input boxes shown.
    const QStringList& prompts() const { return prompts_; }
    const QList<ShownMessage>& shown() const { return shown_; }
    bool contains(MessageKind kind, const QString& text) const;
    QStringList texts() const;
    void clear() { shown_.clear(); }
    int beeps() const { return beeps_; }

    Answer show(MessageKind kind, const QString& text, const QString& caption, bool withCancel) override;
    bool input(const QString& caption, const QString& prompt, QString& text) override;
    void beep() override { ++beeps_; }

private:
    MessageHandler* previous_;
    QList<Answer> answers_;
    QList<ShownMessage> shown_;
    QStringList texts_;
    QStringList prompts_;
    int beeps_ = 0;
};

} // namespace platform
