/*
 * Connects the festival's frames and dialogs to the program by name. Each entry pairs a text key
 * with a function that creates the widget, so registering builds no window itself; whoever asks
 * for a key gets a new object.
 */
#include "competitions/festival/festival.h"

#include "competitions/festival/EhrenscheibenEinlesen.h"
#include "competitions/festival/FrameEhrenscheibenBewerbe.h"
#include "competitions/festival/FrameFestAuswerten.h"
#include "competitions/festival/FrameFestBewerbe.h"
#include "competitions/festival/FrameFestKlassen.h"
#include "competitions/festival/FrameFestKonfiguration.h"
#include "competitions/festival/FrameFestMannschaft.h"
#include "competitions/festival/FrameFestTeilnehmer.h"
#include "competitions/festival/Preisauswertung.h"
#include "core/mainwindow/FrameRegistry.h"
#include "core/widgets/dialoge.h"

// The keys are plain strings that must match the ones used for lookup exactly; the compiler does
// not notice a renamed one.
void RegisterFestival() {
    RegisterFrame(QStringLiteral("FestKonfiguration"), [] { return new TfrmFrameFestKonfiguration; });
    RegisterFrame(QStringLiteral("FestBewerbe"), [] { return new TfrmFrameFestBewerbe; });
    RegisterFrame(QStringLiteral("FestKlassen"), [] { return new TfrmFrameFestKlassen; });
    RegisterFrame(QStringLiteral("FestMannschaft"), [] { return new TfrmFrameFestMannschaft; });
    RegisterFrame(QStringLiteral("FestTeilnehmer"), [] { return new TfrmFrameFestTeilnehmer; });
    RegisterFrame(QStringLiteral("FestAuswerten"), [] { return new TfrmFrameFestAuswerten; });
    RegisterFrame(QStringLiteral("Ehrenscheibenbewerbe"), [] { return new TfrmFrameEhrenscheibenBewerbe; });
    // The result views of every kind open the honour-target capture of one participant.
    RegisterDialog(QStringLiteral("EhrenscheibenEinlesen"), [](QWidget* owner, const QVariantList& args) {
        auto* dlg = new TfrmEhrenscheibenEinlesen(owner);
        // The two ids are passed by position, so callers must keep their order. A shorter list
        // does not fail: QVariantList::value yields an invalid variant, which toInt turns into 0.
        dlg->SetParam(args.value(0).toInt(), args.value(1).toInt());
        return dlg;
    });
    // The main menu's prize list over the ticked festivals.
    RegisterDialog(QStringLiteral("Preisauswertung"),
                   [](QWidget* owner, const QVariantList&) { return new TfrmPreisauswertung(owner); });
}
