#pragma once
// A list that cannot be printed still writes its other outputs: its stored
// report and its CSV copy do not depend on the printer. Report::run notes a
// printer's failure here instead of throwing, the list goes on, and the
// failure is told once the user's action that ran the list is done, with
// every file the lists of that action wrote, so that the user learns where
// its data went. One action gives one message, whatever number of lists
// failed in it.
//
// The action is done when the event it began with is over: the suite's
// application object says so (actionDone) at the end of each event handled
// straight from an event loop, not from inside another event's handling (a
// progress bar's processEvents of the work that follows the list), and never
// while a transaction is open. Where no such object reports action ends (a
// bare QApplication), a zero timer tells it when the event loop of the
// list's level runs again. All in the user-interface thread.
#include <QString>
#include <QStringList>

namespace report {

// Notes that the list could not be printed.
void notePrintFailure(const QString& title, const QString& reason);
// A file a list wrote (a CSV copy); the message names every one of the action.
void noteListFile(const QString& path);
// The message for what is pending (empty when nothing is); clears it.
QString takePrintFailureMessage();

// The action at the current event-loop level is done: shows the pending
// message unless its lists ran from a deeper loop (a dialog of the action
// still open, whose loop this is not), and forgets the files of this action.
void actionDone();
// The application object reports action ends from now on (false: the zero
// timer tells the message).
void setActionEndsReported(bool reported);

} // namespace report
