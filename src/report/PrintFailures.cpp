#include "report/PrintFailures.h"

#include "platform/Messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>

namespace report {

namespace {

struct Pending {
    QStringList lists; // "title: reason" per failed list
    QStringList files;
    int loopLevel = 0; // the event loop the lists ran from
    bool scheduled = false;
};

Pending& pending() {
    static Pending p;
    return p;
}

void showWhenBack() {
    Pending& p = pending();
    // A message box or dialog of the list itself runs a loop of its own:
    // the list is not done yet while it is open.
    if (QThread::currentThread()->loopLevel() > p.loopLevel) {
        QTimer::singleShot(100, qApp, showWhenBack);
        return;
    }
    p.scheduled = false;
    const QString message = takePrintFailureMessage();
    if (!message.isEmpty()) platform::showError(message);
}

} // namespace

void notePrintFailure(const QString& title, const QString& reason) {
    Pending& p = pending();
    if (p.lists.isEmpty()) p.loopLevel = QThread::currentThread()->loopLevel();
    p.lists << (title.isEmpty() ? reason : QStringLiteral("„%1“: %2").arg(title, reason));
    if (p.scheduled || !qApp) return;
    p.scheduled = true;
    QTimer::singleShot(0, qApp, showWhenBack);
}

void noteListFile(const QString& path) {
    Pending& p = pending();
    if (p.lists.isEmpty()) return;
    const QString shown = QDir::toNativeSeparators(path);
    if (!p.files.contains(shown)) p.files << shown;
}

QString takePrintFailureMessage() {
    Pending& p = pending();
    if (p.lists.isEmpty()) return {};
    QString text = (p.lists.size() == 1 ? QStringLiteral("Die Liste konnte nicht gedruckt werden:\n")
                                        : QStringLiteral("Die Listen konnten nicht gedruckt werden:\n")) +
                   p.lists.join(QLatin1Char('\n'));
    if (!p.files.isEmpty())
        text += (p.files.size() == 1 ? QStringLiteral("\n\nDie CSV-Datei wurde geschrieben:\n")
                                     : QStringLiteral("\n\nDie CSV-Dateien wurden geschrieben:\n")) +
                p.files.join(QLatin1Char('\n'));
    p.lists.clear();
    p.files.clear();
    return text;
}

} // namespace report
