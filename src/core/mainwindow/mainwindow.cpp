/*
 * Registers four dialogs by name, each with a function that builds it from an owner and an
 * argument list; this must run before one of the names is opened.
 */
#include "core/mainwindow/mainwindow.h"

#include "core/mainwindow/BewerbKopieren.h"
#include "core/mainwindow/DatenbankDialoge.h"
#include "core/mainwindow/Schussprotokoll.h"
#include "core/widgets/dialoge.h"

#include <QDialog>

void RegisterMainWindowDialogs() {
    RegisterDialog("BewerbKopieren", [](QWidget* o, const QVariantList& a) -> QDialog* {
        return a.isEmpty() ? nullptr : new TfrmBewerbKopieren(o, a[0].toInt());
    });
    RegisterDialog("DatenbankSichern", [](QWidget* o, const QVariantList&) { return new TfrmDatenbankSichern(o); });
    RegisterDialog("DatenbankOptimieren",
                   [](QWidget* o, const QVariantList&) { return new TfrmDatenbankOptimieren(o); });
    // Expects competition, part-competition, participant and series id in this order; a shorter
    // list gives null instead of reading past its end.
    RegisterDialog("SchussProtokoll", [](QWidget* o, const QVariantList& a) -> QDialog* {
        return a.size() < 4 ? nullptr
                            : new TfrmSchussprotokoll(o, a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
    });
}
