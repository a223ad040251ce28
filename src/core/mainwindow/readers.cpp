/*
 * Keeps one factory per reader type and uses it to create, run and free a modal reader dialog.
 * Callers get the argument list from ReaderArgs and hand it to RunReader.
 */
#include "core/mainwindow/readers.h"

#include "core/widgets/TranslateForm.h"

#include <QHash>

#include <memory>

namespace {
QHash<int, ReaderFactory>& readers() {
    static QHash<int, ReaderFactory> r;
    return r;
}
} // namespace

void RegisterReader(int typ, ReaderFactory factory) {
    // A second factory for the same typ replaces the first.
    if (factory)
        readers().insert(typ, std::move(factory));
    else
        readers().remove(typ);
}

bool ReaderRegistered(int typ) { return readers().contains(typ); }

QVariantList ReaderArgs(int typ, int shots, bool tenths, int shotsPerTarget, int replyMode) {
    switch (typ) {
    case 0:
    case 1: return {shots, tenths};
    case 2: return {shots, tenths, shotsPerTarget, replyMode};
    // For typ 3, 10 shots with tenths and 1 per target give {0, 10, 1, true}; the reply mode is
    // dropped.
    case 3:
    case 4: return {0, shots, shotsPerTarget, tenths};
    default: return {};
    }
}

bool RunReader(int typ, QWidget* owner, const QVariantList& args, bool translate) {
    const auto it = readers().constFind(typ);
    if (it == readers().constEnd()) return false;
    // Frees the dialog on every way out, also on an exception; deleting it takes it off its
    // owner's list of children.
    std::unique_ptr<TReaderDialog> dlg((*it)(owner));
    if (!dlg) return false;
    if (translate) TranslateForm(dlg.get());
    dlg->ShowModalParam(args);
    return true;
}
