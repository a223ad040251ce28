/*
 * Fills two look-up tables with factories: frames under a name string, dialogs under a key
 * constant. Nothing is built while RegisterChampionship runs; each lambda creates a new object
 * when it is called. A frame factory takes no arguments, whereas a dialog factory gets the owner
 * widget and an argument list, which only the Kombinieren dialog uses.
 */
#include "competitions/championship/championship.h"

#include "competitions/championship/final/FrameFinale2013.h"
#include "competitions/championship/FrameMeisterAuswerten.h"
#include "competitions/championship/FrameMeisterDrucken.h"
#include "competitions/championship/final/FrameMeisterFinale.h"
#include "competitions/championship/FrameMeisterKlassen.h"
#include "competitions/championship/FrameMeisterKonfiguration.h"
#include "competitions/championship/FrameMeisterMannschaft.h"
#include "competitions/championship/Kombinieren.h"
#include "competitions/championship/MeisterAuswerten.h"
#include "competitions/championship/Schuss_Einfuegen.h"
#include "competitions/championship/Serien_Handeingabe.h"
#include "competitions/championship/FrameMeisterTeilnehmer.h"
#include "competitions/championship/muzzleloader/FrameVorderladerDrucken.h"
#include "competitions/championship/muzzleloader/FrameVorderladerAuswerten.h"
#include "competitions/championship/muzzleloader/FrameVorderladerKlassen.h"
#include "competitions/championship/muzzleloader/FrameVorderladerKonfiguration.h"
#include "core/mainwindow/FrameRegistry.h"
#include "core/widgets/dialoge.h"

// The strings are look-up keys, not captions, so a key changed here must change wherever the frame
// is asked for by name.
void RegisterChampionship() {
    RegisterFrame(QStringLiteral("MeisterAuswerten"), [] { return new TfrmFrameMeisterAuswerten; });
    RegisterFrame(QStringLiteral("MeisterDrucken"), [] { return new TfrmFrameMeisterDrucken; });
    RegisterFrame(QStringLiteral("MeisterTeilnehmer"), [] { return new TfrmFrameMeisterTeilnehmer; });
    RegisterFrame(QStringLiteral("MeisterFinale"), [] { return new TfrmFrameMeisterFinale; });
    RegisterFrame(QStringLiteral("Finale2013"), [] { return new TfrmFrameFinale2013; });
    RegisterFrame(QStringLiteral("MeisterKonfiguration"), [] { return new TfrmFrameMeisterKonfiguration; });
    RegisterFrame(QStringLiteral("MeisterKlassen"), [] { return new TfrmFrameMeisterKlassen; });
    RegisterFrame(QStringLiteral("MeisterMannschaft"), [] { return new TfrmFrameMeisterMannschaft; });
    // No include above is named after this class or TfrmFrameVorderladerMannschaft. Both
    // declarations arrive through one of the other headers, so an include that looks unneeded may
    // be supplying them.
    RegisterFrame(QStringLiteral("VorderladerTeilnehmer"), [] { return new TfrmFrameVorderladerTeilnehmer; });
    RegisterFrame(QStringLiteral("VorderladerKlassen"), [] { return new TfrmFrameVorderladerKlassen; });
    RegisterFrame(QStringLiteral("VorderladerDrucken"), [] { return new TfrmFrameVorderladerDrucken; });
    RegisterFrame(QStringLiteral("VorderladerMannschaft"), [] { return new TfrmFrameVorderladerMannschaft; });
    RegisterFrame(QStringLiteral("VorderladerKonfiguration"), [] { return new TfrmFrameVorderladerKonfiguration; });
    RegisterFrame(QStringLiteral("VorderladerAuswerten"), [] { return new TfrmFrameVorderladerAuswerten; });
    // The result dialogs' tool bars open these; the hand-entry dialog is
    // kept in its global while it is shown.
    RegisterDialog(kSerienHandeingabeDialog, [](QWidget* owner, const QVariantList&) {
        // The pointer goes into the global as well as back to the launcher; opening the dialog
        // again replaces it.
        frmSerien_Handeingabe = new TfrmSerien_Handeingabe(owner);
        return frmSerien_Handeingabe;
    });
    // This dialog is kept in no global; only the launcher receives the pointer.
    RegisterDialog(kSchussEinfuegenDialog,
                   [](QWidget* owner, const QVariantList&) { return new TfrmSchuss_Einfuegen(owner); });
    RegisterDialog(kKombinierenDialog, [](QWidget* owner, const QVariantList& args) {
        // SetParam runs before the dialog is handed back, so its arguments are in place before the
        // launcher can show it.
        frmKombinieren = new TfrmKombinieren(owner);
        frmKombinieren->SetParam(args);
        return frmKombinieren;
    });
}
