/*
 * Connects frame names and dialog names with factories that build the matching pistol widgets.
 * Frames are entered without arguments; dialogs take an owner and a positional argument list,
 * which the factory unpacks and passes to SetParam before it hands the dialog back. A caller
 * therefore needs only the name and the integers in the agreed order, not the widget classes.
 */
#include "competitions/pistol/pistol.h"

#include "competitions/pistol/FramePistolenAuswerten.h"
#include "competitions/pistol/FramePistolenDrucken.h"
#include "competitions/pistol/FramePistolenKonfiguration.h"
#include "competitions/pistol/FramePistolenMannschaft.h"
#include "competitions/pistol/FramePistolenStamm.h"
#include "competitions/pistol/FramePistolenTeilnehmer.h"
#include "competitions/pistol/PistolenDialoge.h"
#include "core/mainwindow/FrameRegistry.h"
#include "core/widgets/dialoge.h"

void RegisterPistol() {
    // The frame factories pass no parent, so whoever calls one has to place or delete the new
    // frame.
    RegisterFrame(QStringLiteral("PistolenKonfiguration"), [] { return new TfrmFramePistolenKonfiguration; });
    RegisterFrame(QStringLiteral("PistolenBewerbe"), [] { return new TfrmFramePistolenBewerbe; });
    RegisterFrame(QStringLiteral("PistolenKlassen"), [] { return new TfrmFramePistolenKlassen; });
    RegisterFrame(QStringLiteral("PistolenRunden"), [] { return new TfrmFramePistolenRunden; });
    RegisterFrame(QStringLiteral("PistolenAuswerten"), [] { return new TfrmFramePistolenAuswerten; });
    RegisterFrame(QStringLiteral("PistolenDrucken"), [] { return new TfrmFramePistolenDrucken; });
    RegisterFrame(QStringLiteral("PistolenSchuetzen"), [] { return new TfrmFramePistolenTeilnehmer; });
    RegisterFrame(QStringLiteral("PistolenMannschaft"), [] { return new TfrmFramePistolenMannschaft; });
    // The entry dialogs: (competition, participant), (competition, event,
    // class, participant), (competition, event, participant, round).
    RegisterDialog(QString::fromLatin1(kPistolenbewerbZuordnenDialog),
                   [](QWidget* owner, const QVariantList& a) {
                       auto* d = new TfrmPistolenbewerbZuordnen(owner);
                       // value(i) yields an invalid variant past the end of the list and toInt
                       // turns that into 0, so a short list sets 0 instead of failing.
                       d->SetParam(a.value(0).toInt(), a.value(1).toInt());
                       return d;
                   });
    RegisterDialog(
        QString::fromLatin1(kPistolenbewerbAendernDialog), [](QWidget* owner, const QVariantList& a) {
            auto* d = new TfrmPistolenbewerbAendern(owner);
            d->SetParam(a.value(0).toInt(), a.value(1).toInt(), a.value(2).toInt(), a.value(3).toInt());
            return d;
        });
    RegisterDialog(
        QString::fromLatin1(kEditPistolenScheibenNummerDialog), [](QWidget* owner, const QVariantList& a) {
            auto* d = new TfrmEditPistolenScheibenNummer(owner);
            // Participant and round come third and fourth here, where the dialog above takes class
            // and participant; a mixed-up list would still run, with wrong ids.
            d->SetParam(a.value(0).toInt(), a.value(1).toInt(), a.value(2).toInt(), a.value(3).toInt());
            return d;
        });
}
