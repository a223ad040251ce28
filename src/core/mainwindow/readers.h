#pragma once
// The reader dialogs of the scoring machines, chosen by the per-PC setting TYP.
//
// Result dialogs, finals and the festival views never create a reader
// themselves: they run it from here. A reader is created with the caller as
// owner, translated only when the caller asks for it (the finals do; the result
// dialogs leave their readers untranslated), given the caller's arguments by
// ShowModalParam, which shows it modally, and freed when that returns. The
// caller then reads the shot buffer. A TYP without a registered reader opens
// nothing; the scoring library registers the machines' readers at start.
#include <QDialog>
#include <QVariantList>

#include <functional>

class TReaderDialog : public QDialog {
public:
    using QDialog::QDialog;
    // Stores the arguments (their order per TYP: ReaderArgs) and shows the dialog modally.
    virtual void ShowModalParam(const QVariantList& args) = 0;
};

using ReaderFactory = std::function<TReaderDialog*(QWidget* owner)>;
// A null factory removes the reader of typ.
void RegisterReader(int typ, ReaderFactory factory);
bool ReaderRegistered(int typ);

// The arguments of the reader of typ for a read-out of `shots` shots:
// 0, 1: shots, tenths; 2: shots, tenths, shots per target, reply mode;
// 3, 4: target type 0, shots, shots per target, tenths. Empty for any other typ.
QVariantList ReaderArgs(int typ, int shots, bool tenths, int shotsPerTarget, int replyMode);

// Runs the reader of typ as described above; false when none is registered.
bool RunReader(int typ, QWidget* owner, const QVariantList& args, bool translate);
