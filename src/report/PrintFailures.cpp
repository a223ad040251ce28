#include "report/PrintFailures.h"

#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QList>
#include <QThread>
#include <QTimer>

namespace report {

namespace {

struct ListFile {
    QString shown;
    int loopLevel = 0; // the event loop of the action that wrote it
};

struct Pending {
    QStringList lists; // "title: reason" per failed list
    QList<ListFile> files;
    int loopLevel = 0; // the event loop the first failed list ran from
    bool scheduled = false;
    bool actionEndsReported = false;
    bool showing = false;
};

Pending& pending() {
    static Pending p;
    return p;
}

int loopLevel() {
    return QThread::currentThread()->loopLevel();
}

void schedule(int ms);

void wake() {
    Pending& p = pending();
    p.scheduled = false;
    if (!p.actionEndsReported) actionDone();
    // With action ends reported, this timer's own event is an action of the
    // top level: its end tries again, also after a transaction held it back.
    if (!p.lists.isEmpty()) schedule(100);
}

void schedule(int ms) {
    Pending& p = pending();
    if (p.scheduled || !qApp) return;
    p.scheduled = true;
    QTimer::singleShot(ms, qApp, wake);
}

} // namespace

void notePrintFailure(const QString& title, const QString& reason) {
    Pending& p = pending();
    if (p.lists.isEmpty()) p.loopLevel = loopLevel();
    p.lists << (title.isEmpty() ? reason : QStringLiteral("„%1“: %2").arg(title, reason));
    schedule(0);
}

void noteListFile(const QString& path) {
    Pending& p = pending();
    const QString shown = QDir::toNativeSeparators(path);
    for (const ListFile& f : p.files)
        if (f.shown == shown) return;
    p.files.append({shown, loopLevel()});
    schedule(0);
}

QString takePrintFailureMessage() {
    Pending& p = pending();
    QStringList files;
    for (const ListFile& f : p.files)
        files << f.shown;
    p.files.clear();
    if (p.lists.isEmpty()) return {};
    QString text = (p.lists.size() == 1 ? QStringLiteral("Die Liste konnte nicht gedruckt werden:\n")
                                        : QStringLiteral("Die Listen konnten nicht gedruckt werden:\n")) +
                   p.lists.join(QLatin1Char('\n'));
    if (!files.isEmpty())
        text += (files.size() == 1 ? QStringLiteral("\n\nDie CSV-Datei wurde geschrieben:\n")
                                   : QStringLiteral("\n\nDie CSV-Dateien wurden geschrieben:\n")) +
                files.join(QLatin1Char('\n'));
    p.lists.clear();
    return text;
}

void actionDone() {
    Pending& p = pending();
    if (p.showing) return; // the message's own box runs a loop
    const int level = loopLevel();
    if (p.lists.isEmpty()) {
        p.files.removeIf([level](const ListFile& f) { return f.loopLevel >= level; });
        return;
    }
    // A message box or dialog of the failed list's action runs a loop of its
    // own: that action is not done while it is open.
    if (level > p.loopLevel) return;
    const QString message = takePrintFailureMessage();
    p.showing = true;
    platform::showError(message);
    p.showing = false;
}

void setActionEndsReported(bool reported) {
    pending().actionEndsReported = reported;
}

} // namespace report
