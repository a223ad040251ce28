/*
 * Keeps a name-to-factory table of modal dialogs and runs them from it. RunDialog looks a name up,
 * lets the factory build the dialog from owner and argument list, has it translated, runs it to
 * its end and frees it. The Call_ launchers below are thin wrappers that fix the name and the
 * order of the arguments; two of them add logic of their own, one a check beforehand and one a
 * reading of the dialog's result. Registration has to come before the first launch of a name.
 */
#include "core/widgets/dialoge.h"

#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/TranslateForm.h"
#include "platform/Messages.h"

#include <QDialog>
#include <QHash>

#include <memory>

namespace {

// The rooms above this one fill it from their registration functions
// (RegisterCore); the editors of the second wording live in this room.
QHash<QString, DialogFactory>& registry() {
    // Built on the first call, so a registration made during program start finds the table ready
    // whatever the initialisation order. The two translation editors are in it before any
    // RegisterDialog call.
    static QHash<QString, DialogFactory> r = [] {
        QHash<QString, DialogFactory> built;
        built.insert("Uebersetzung_Masken", [](QWidget* o, const QVariantList&) { return new TfrmUebersetzung(o); });
        built.insert("Uebersetzung_Texte",
                     [](QWidget* o, const QVariantList&) { return new TfrmUebersetzungTexte(o); });
        return built;
    }();
    return r;
}

} // namespace

// Registering a name again replaces its factory, the two built-in ones included; an empty factory
// takes the name out, after which RunDialog returns false for it.
void RegisterDialog(const QString& name, DialogFactory factory) {
    if (factory)
        registry().insert(name, std::move(factory));
    else
        registry().remove(name);
}

bool DialogRegistered(const QString& name) { return registry().contains(name); }

bool RunDialog(const QString& name, QWidget* owner, const QVariantList& args, int* result) {
    const auto it = registry().constFind(name);
    if (it == registry().constEnd()) return false;
    // The pointer frees the dialog on return even though it may have an owner as parent; otherwise
    // each launch would leave one more hidden child until the owner goes.
    std::unique_ptr<QDialog> dlg((*it)(owner, args));
    // A factory may decline by returning null; the caller then gets the same false as for an
    // unknown name, and *result stays untouched.
    if (!dlg) return false;
    TranslateForm(dlg.get());
    const int r = dlg->exec();
    if (result) *result = r;
    return true;
}

void Call_Orte(QWidget* owner) { RunDialog("Orte", owner); }
void Call_OrteListe(QWidget* owner) { RunDialog("OrteListe", owner); }
void Call_Anrede(QWidget* owner) { RunDialog("Anrede", owner); }
void Call_AnredeListe(QWidget* owner) { RunDialog("AnredeListe", owner); }
void Call_Klassen(QWidget* owner) { RunDialog("Klassen", owner); }
void Call_KlassenListe(QWidget* owner) { RunDialog("KlassenListe", owner); }
void Call_Vereine(QWidget* owner) { RunDialog("Vereine", owner); }
void Call_VereineListe(QWidget* owner) { RunDialog("VereineListe", owner); }
void Call_Abzeichen(QWidget* owner) { RunDialog("Abzeichen", owner); }
void Call_AbzeichenListe(QWidget* owner) { RunDialog("AbzeichenListe", owner); }
void Call_Munition(QWidget* owner) { RunDialog("Munition", owner); }
void Call_MunitionListe(QWidget* owner) { RunDialog("MunitionListe", owner); }
void Call_Ereignisse(QWidget* owner) { RunDialog("Ereignisse", owner); }
void Call_EreignisseListe(QWidget* owner) { RunDialog("EreignisseListe", owner); }
void Call_About(QWidget* owner) { RunDialog("About", owner); }
void Call_MitgliederDrucken(QWidget* owner) { RunDialog("MitgliederDrucken", owner); }

void Call_EhrenscheibenEinlesen(QWidget* owner, int bewerbId, int teilnehmerId) {
    // The count is asked before anything is built: with 0 the user gets the warning and no dialog
    // appears.
    if (DM1->GetEhrenbewerbAnzahl(bewerbId) <= 0) {
        platform::showWarning(TranslateString("Sie müssen zuerst einen Teilerbewerb anlegen!"));
        return;
    }
    RunDialog("EhrenscheibenEinlesen", owner, {bewerbId, teilnehmerId});
}

void Call_Uebersetzung_Masken(QWidget* owner) { RunDialog("Uebersetzung_Masken", owner); }
void Call_Uebersetzung_Texte(QWidget* owner) { RunDialog("Uebersetzung_Texte", owner); }
void Call_Torlind_Bewerbe_Import(QWidget* owner) { RunDialog("Torlind_Bewerbe_Import", owner); }
void Call_DatenbankSichern(QWidget* owner) { RunDialog("DatenbankSichern", owner); }
void Call_DatenbankOptimieren(QWidget* owner) { RunDialog("DatenbankOptimieren", owner); }

bool Call_SchuetzeBearbeiten(QWidget* owner, int schuetzenId) {
    // Starts as Rejected and is overwritten by RunDialog before the right side of && reads it.
    // True therefore means the dialog ran and was accepted; cancelled and not registered both give
    // false.
    int result = QDialog::Rejected;
    return RunDialog("SchuetzeBearbeiten", owner, {schuetzenId}, &result) && result == QDialog::Accepted;
}

void Call_KlassenSortieren(int unterbewerbId) { RunDialog("KlassenSortieren", nullptr, {unterbewerbId}); }
void Call_BewerbExportieren() { RunDialog("BewerbExportieren", nullptr); }
void Call_BewerbImportieren() { RunDialog("BewerbImportieren", nullptr); }
void Call_Doppelte() { RunDialog("Doppelte", nullptr); }
void Call_ElektronischeAnlagen() { RunDialog("ElektronischeAnlagen", nullptr); }
void Call_SchussProtokoll(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId) {
    // The factory receives bare values without names, so this order is the contract: index 0 is
    // bewerbId, 3 is serienId.
    RunDialog("SchussProtokoll", nullptr, {bewerbId, unterbewerbId, teilnehmerId, serienId});
}
