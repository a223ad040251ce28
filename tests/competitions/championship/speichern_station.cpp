// Helper of the test of two workstations saving one result at once: one
// workstation of ours on a database of the test server, started twice by
// the test. It shows the results page of its way as the main window does
// and opens the result dialog from there, round after round, as a user
// does for each shooter (the page itself is not opened again).
//   zelvo-test-speichern <host> <db> <work folder> <name> <way> <rounds>
// The password is in ZELVO_TEST_FB_PASSWORD; <name> is the computer name and
// the name of the station's settings folder inside <work folder>. A round r
// goes by signs in the work folder:
//   "auf-<r>"                 (test) one line for each station,
//                             "<name> <field> <text> <delay ms>": the dialog
//                             opens on shooter number 2 and the text is
//                             typed into the edit of the field
//   "<name>.bereit-<r>"       typed
//   "los-<r>"                 (test) "&Speichern" is pressed after the delay
//   "<name>.gespeichert-<r>"  saved; the file holds the boxes shown (one
//                             line, " | " between them), then what the
//                             dialog shows behind them: "<FIELD>=<number>"
//                             for each of its data-aware edits, blank-
//                             separated, the number as the C locale writes it
//   "weiter-<r>"              (test) a station that got a box types its text
//                             again and saves once more; the dialog closes
//   "<name>.fertig-<r>"       the boxes of both saves, a line each
// The ways and their pages:
//   meister      the championship's (DURCHGANG)
//   vorderlader  the muzzle-loader's (DURCHGANG)
//   runde        the league's, its first round (DURCHGANG2)
//   pistole      the pistol kind's, its first event and round (DURCHGANG3)
// A failure goes to stderr with exit code 1.
#include "StationProgram.h"

#include "competitions/championship/FrameMeisterAuswerten.h"
#include "competitions/championship/muzzleloader/FrameVorderladerAuswerten.h"
#include "competitions/league/FrameRundenAuswerten.h"
#include "competitions/pistol/FramePistolenAuswerten.h"
#include "core/core.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

void fail(const QString& why) {
    throw data::DbError(why);
}

QDir work;
QString station;

void mark(const QString& name, const QString& text = {}) {
    testsupport::stationZeichen(work, name, text.toUtf8());
}

QString await(const QString& name) {
    return testsupport::stationWarten(work, name);
}

std::unique_ptr<TfrmFrameAuswertenBasis> seite(const QString& way) {
    if (way == "meister") return std::make_unique<TfrmFrameMeisterAuswerten>();
    if (way == "vorderlader") return std::make_unique<TfrmFrameVorderladerAuswerten>();
    if (way == "runde") return std::make_unique<TfrmFrameRundenAuswerten>();
    if (way == "pistole") return std::make_unique<TfrmFramePistolenAuswerten>();
    fail("unbekannt: " + way);
    return {};
}

// What the dialog shows of the row.
QString angezeigt(const QWidget& dlg) {
    QStringList out;
    for (const TDBEdit* e : dlg.findChildren<TDBEdit*>())
        if (!e->DataField().isEmpty())
            out << e->DataField().toUpper() + '=' + QString::number(QLocale().toDouble(e->text()), 'g', 10);
    out.sort();
    return out.join(' ');
}

TDBEdit* zelle(const QWidget& dlg, const QString& field) {
    for (TDBEdit* e : dlg.findChildren<TDBEdit*>())
        if (e->DataField().compare(field, Qt::CaseInsensitive) == 0) return e;
    fail("kein Feld " + field);
    return nullptr;
}

void tippe(QLineEdit* cell, const QString& text) {
    cell->setFocus();
    cell->selectAll();
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(cell, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, cell, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QString zeile(QStringList boxes) {
    return boxes.join(" | ").replace('\n', ' ');
}

// A button of the dialog by its text, as the user finds it.
QPushButton* knopf(const QWidget& dlg, const QString& text) {
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        if (b->text() == text) return b;
    fail("kein Knopf " + text);
    return nullptr;
}

// The round in the open dialog; it closes the dialog at the end.
void imDialog(QDialog& dlg, int r, const QString& field, const QString& text, int delay,
              platform::ScriptedMessages& boxes) {
    if (!boxes.shown().isEmpty()) fail("Meldung beim Öffnen: " + zeile(boxes.texts()));
    tippe(zelle(dlg, field), text);
    mark(QString("%1.bereit-%2").arg(station).arg(r));
    await(QString("los-%1").arg(r));
    QElapsedTimer since;
    since.start();
    while (since.nsecsElapsed() < qint64(delay) * 1000000)
        ;
    QPushButton* speichern = knopf(dlg, "&Speichern");
    speichern->click();
    const QStringList erste = boxes.texts();
    mark(QString("%1.gespeichert-%2").arg(station).arg(r), zeile(erste) + '\n' + angezeigt(dlg) + '\n');
    await(QString("weiter-%1").arg(r));
    boxes.clear();
    if (!erste.isEmpty()) {
        tippe(zelle(dlg, field), text);
        speichern->click();
    }
    const QStringList zweite = boxes.texts();
    // Closed as by its close box (each dialog names its button otherwise).
    dlg.reject();
    mark(QString("%1.fertig-%2").arg(station).arg(r), zeile(erste) + '\n' + zeile(zweite) + '\n');
}

void runde(TfrmFrameAuswertenBasis& page, int r) {
    QString field, text;
    int delay = -1;
    for (const QString& line : await(QString("auf-%1").arg(r)).split('\n')) {
        const QStringList f = line.split(' ', Qt::SkipEmptyParts);
        if (f.size() == 4 && f[0] == station) {
            field = f[1];
            text = f[2];
            delay = f[3].toInt();
        }
    }
    if (delay < 0) fail("keine Aufgabe");
    platform::ScriptedMessages boxes;
    QString error;
    bool seen = false;
    // The dialog is modal: the round runs in its event loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        watch.stop();
        seen = true;
        try {
            imDialog(*dlg, r, field, text, delay, boxes);
        } catch (const std::exception& e) {
            error = data::errorText(e);
            dlg->reject();
        }
    });
    watch.start(1);
    page.EditSCHUETZEN_NR->setText("2");
    page.BitBtnAUSWERTEN->click();
    if (!error.isEmpty()) fail(error);
    if (!seen) fail("kein Dialog: " + zeile(boxes.texts()));
}

} // namespace

int main(int argc, char** argv) {
    return testsupport::stationProgramm(
        argc, argv, 6, "zelvo-test-speichern <host> <db> <folder> <name> <way> <rounds>", [](const QStringList& a) {
            work = QDir(a[3]);
            station = a[4];
            TDM1& dm = *DM1;
            testsupport::bewerbOeffnen(1, {&dm.TUnterbewerb, &dm.TTeilnehmer, &dm.TTurnierklassen, &dm.TMannschaft,
                                           &dm.TVereine, &dm.TKlassen, &dm.TScheibentyp, &dm.TRndmtei,
                                           &dm.TPistolenBewerb, &dm.TPistolenKlassen, &dm.TPistolen_Teilnehmer_Bewerb,
                                           &dm.TPistolenMannschaft, &dm.TPistolenMannschaftTeilnehmer});
            std::unique_ptr<TfrmFrameAuswertenBasis> page = seite(a[5]);
            page->show();
            QApplication::setActiveWindow(page.get());
            page->InitStatus(nullptr);
            for (int r = 1, rounds = a[6].toInt(); r <= rounds; ++r)
                runde(*page, r);
            page->Exit();
        });
}
