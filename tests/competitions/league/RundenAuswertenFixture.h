#pragma once
// The round result dialog on a fresh database: league 1 with rounds 1 and 2,
// a class on the air-rifle target, participant 2 assigned to both rounds
// (targets 11 to 14 in round 2), the data module on round 2, and a reader
// double for TYP 0 to 4.
#include "LeagueFixture.h"
#include "ReaderDouble.h"
#include "TestSupport.h"

#include "competitions/league/RundenAuswerten.h"
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "SchussblattHilfen.h"

#include <QLineEdit>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QTest>

#include <functional>
#include <memory>

class RundenAuswertenTest : public LeagueDb {
protected:
    void SetUp() override {
        LeagueDb::SetUp();
        for (int typ = 0; typ <= 4; ++typ)
            RegisterReader(typ, [this](QWidget* o) { return new ScriptedReader(o, reader, readerFill); });
        InitSchussDaten(schuesse);
        VonMaschine = false;
        DoSenden = true;
    }
    void TearDown() override {
        dlg.reset();
        for (int typ = 0; typ <= 4; ++typ)
            RegisterReader(typ, nullptr);
        LeagueDb::TearDown();
    }
    void standard(int schuss = 40, const QString& wertungsart = "A", int besteSerien = 0, int art = 6) {
        bewerb(1, art, wertungsart, besteSerien);
        runde(1, 1, "Runde 1");
        runde(1, 2, "Runde 2");
        klasse(1, 1, schuss);
        teilnehmer(1, 2, 1);
        zuordnung(1, 1, 2);
        zuordnung(1, 2, 2, {}, 11, 14);
    }
    // A stored result in round 2: ring `ring` on shots 1 to `schuss`, Teiler 30 + n, the sums as computed.
    void ergebnis(int schuss, double ring) {
        QString cols = "bewerb_id, unterbewerb_id, teilnehmer_id, summe40, summe60, schlecker, anz_iz";
        double s40 = 0, s60 = 0;
        for (int k = 1; k * 10 <= schuss; ++k)
            (k <= 4 ? s40 : s60) += 10 * ring;
        s60 += s40;
        QString vals = QString("1, 2, 2, %1, %2, 31, 0").arg(s40).arg(s60);
        for (int k = 1; k <= 6; ++k) {
            cols += QString(", summe%1").arg(k);
            vals += QString(", %1").arg(k * 10 <= schuss ? 10 * ring : 0);
        }
        for (int n = 1; n <= 60; ++n) {
            cols += QString(", r%1, x%1, y%1, t%1").arg(n);
            vals += n <= schuss ? QString(", %1, 1.5, -2.5, %2").arg(ring).arg(30 + n)
                                : QString(", 0, 0, 0, 9999.9");
        }
        conn().execute("insert into durchgang2 (" + cols + ") values (" + vals + ")");
    }
    // The data module on participant 2 in round 2, as the round frame leaves it, and the dialog shown.
    TfrmRundenAuswerten& zeige() {
        oeffne(1);
        for (data::Dataset* ds : {&dm().TRndmtei, &dm().TDurchgang2}) {
            if (!ds->Active()) ds->Open();
            ds->Refresh();
        }
        EXPECT_TRUE(dm().LocateTeilnehmer(1, 2));
        EXPECT_TRUE(dm().TUnterbewerb.Locate("UNTERBEWERB_ID", 2));
        dlg = std::make_unique<TfrmRundenAuswerten>();
        dlg->SetRunde("Runde 2");
        dlg->show();
        return *dlg;
    }
    // Closes the sheet's preview when it appears, after looking at the sheet.
    void beimVorschau(std::function<void(TfrmReportMeisterSchussblatt&)> look = {}) {
        schussblatt::beimVorschau<TfrmReportMeisterSchussblatt>([this] { return dlg->Schussblatt(); }, look);
    }
    QVariant stored(const QString& column) {
        return conn().selectValue(
            "select " + column +
            " from durchgang2 where bewerb_id = 1 and unterbewerb_id = 2 and teilnehmer_id = 2");
    }
    data::Dataset& d() { return dm().TDurchgang2; }
    double wert(const QString& field) { return d().FieldByName(field).AsFloat(); }
    static void tippe(QLineEdit* cell, const QString& text) {
        cell->selectAll();
        QTest::keyClicks(cell, text);
    }
    // The cell is left with the tab key: what is typed reaches the row.
    static void verlasse(QWidget* cell) {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(cell, &out);
    }

    ReaderCalls reader;
    std::function<void(SchussArray&)> readerFill;
    std::unique_ptr<TfrmRundenAuswerten> dlg;
};
