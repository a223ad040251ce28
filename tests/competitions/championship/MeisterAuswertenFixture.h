#pragma once
// The championship result dialog on a fresh database: a 40-shot class,
// participant 2 of competition 1, and the score sheet's preview closed as it
// opens after a look at the sheet.
#include "ChampionshipFixture.h"

#include "competitions/championship/MeisterAuswerten.h"
#include "competitions/championship/ReportMeisterSchussblatt.h"
#include "SchussblattHilfen.h"

#include <QLineEdit>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>

#include <functional>
#include <memory>

class MeisterAuswertenTest : public ChampionshipDb {
protected:
    // A 40-shot class on the air-rifle target, participant 2 of competition 1.
    void standard(int schuss = 40, const QString& wertungsart = "A", int besteSerien = 0) {
        bewerb(1, wertungsart, besteSerien);
        klasse(1, 1, schuss);
        teilnehmer(1, 2, 1);
    }
    // Competitions, classes, participants and results gone, for the next case of a table.
    void vonVorn() {
        for (const char* table : {"durchgang", "teilnehmer", "schuetzen", "turnierklassen", "bewerb"})
            conn().execute(QString("delete from %1").arg(table));
    }
    TfrmMeisterAuswerten& zeige() {
        oeffne(1, 2);
        dlg = std::make_unique<TfrmMeisterAuswerten>();
        dlg->show();
        return *dlg;
    }
    // Closes the sheet's preview when it appears, after looking at the sheet.
    void beimVorschau(std::function<void(TfrmReportMeisterSchussblatt&)> look = {}) {
        schussblatt::beimVorschau<TfrmReportMeisterSchussblatt>([this] { return dlg->Schussblatt(); }, look);
    }
    int schussLogs() { return count("select count(*) from schuss_log"); }
    data::Dataset& d() { return dm().TDurchgang; }
    static void tippe(QLineEdit* cell, const QString& text) {
        cell->selectAll();
        QTest::keyClicks(cell, text);
    }
    // The cell is left with the tab key: what is typed reaches the row.
    static void verlasse(QWidget* cell) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(cell, &out);
    }

    std::unique_ptr<TfrmMeisterAuswerten> dlg;
};

