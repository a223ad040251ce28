#include "core/widgets/dialoge.h"

#include "core/mainwindow/BewerbKopieren.h"
#include "core/mainwindow/DatenbankDialoge.h"
#include "core/masterdata/Doppelte.h"
#include "core/masterdata/KlassenSortierEditor.h"
#include "core/masterdata/MitgliederDrucken.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/mainwindow/Schussprotokoll.h"
#include "core/masterdata/Stammdaten.h"
#include "core/datamodule/dm.h"
#include "core/widgets/translation.h"
#include "platform/Messages.h"

#include <QDialog>
#include <QHash>

#include <memory>

namespace {

QHash<QString, DialogFactory>& registry() {
    static QHash<QString, DialogFactory> r = [] {
        QHash<QString, DialogFactory> built;
        built.insert("BewerbKopieren", [](QWidget* o, const QVariantList& a) {
            return a.isEmpty() ? nullptr : new TfrmBewerbKopieren(o, a[0].toInt());
        });
        built.insert("DatenbankSichern", [](QWidget* o, const QVariantList&) { return new TfrmDatenbankSichern(o); });
        built.insert("DatenbankOptimieren",
                     [](QWidget* o, const QVariantList&) { return new TfrmDatenbankOptimieren(o); });
        built.insert("Doppelte", [](QWidget* o, const QVariantList&) { return new TfrmDoppelte(o); });
        built.insert("KlassenSortieren", [](QWidget* o, const QVariantList& a) {
            // RunDialog shows it with exec(): the id goes on the form as ShowModalParam would put it.
            auto* f = new TfrmKlassenSortierEditor(o);
            f->UnterbewerbId = a.value(0).toInt();
            return f;
        });
        built.insert("Uebersetzung_Masken", [](QWidget* o, const QVariantList&) { return new TfrmUebersetzung(o); });
        built.insert("Uebersetzung_Texte",
                     [](QWidget* o, const QVariantList&) { return new TfrmUebersetzungTexte(o); });
        built.insert("MitgliederDrucken",
                     [](QWidget* o, const QVariantList&) { return new TfrmMitgliederDrucken(o); });
        built.insert("SchussProtokoll", [](QWidget* o, const QVariantList& a) {
            return a.size() < 4 ? nullptr
                                : new TfrmSchussprotokoll(o, a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        });
        built.insert("SchuetzeBearbeiten", [](QWidget* o, const QVariantList& args) -> QDialog* {
            return new TfrmSchuetzeBearbeiten(o, args.value(0).toInt());
        });
        const QList<QPair<const char*, DialogFactory>> stammdaten = {
            {"Orte", [](QWidget* o, const QVariantList&) -> QDialog* { return new TfrmOrte(o); }},
            {"Anrede", [](QWidget* o, const QVariantList&) -> QDialog* { return new TfrmAnrede(o); }},
            {"Klassen", [](QWidget* o, const QVariantList&) -> QDialog* { return new TfrmKlassen(o); }},
            {"Vereine", [](QWidget* o, const QVariantList&) -> QDialog* { return new TfrmVereine(o); }},
            {"Abzeichen", [](QWidget* o, const QVariantList&) -> QDialog* { return new TfrmAbzeichen(o); }},
            {"Munition", [](QWidget* o, const QVariantList&) -> QDialog* { return new TfrmMunition(o); }},
            {"Ereignisse", [](QWidget* o, const QVariantList&) -> QDialog* { return new TfrmEreignis(o); }},
            {"About", [](QWidget* o, const QVariantList&) -> QDialog* { return new TfrmAbout(o); }},
        };
        for (const auto& [name, factory] : stammdaten) built.insert(QString::fromLatin1(name), factory);
        // The lists of the master tables, by launcher name and list.
        const QList<QPair<const char*, const char*>> listen = {
            {"OrteListe", "Orte"},         {"AnredeListe", "Anrede"},       {"KlassenListe", "Klassen"},
            {"VereineListe", "Vereine"},   {"AbzeichenListe", "Abzeichen"}, {"MunitionListe", "Munition"},
            {"EreignisseListe", "Ereignisse"}};
        for (const auto& [name, list] : listen) {
            const QString l = QString::fromLatin1(list);
            built.insert(QString::fromLatin1(name), [l](QWidget* o, const QVariantList&) -> QDialog* {
                return TfrmReportStammdatenListe::Create(l, o);
            });
        }
        return built;
    }();
    return r;
}

} // namespace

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
    std::unique_ptr<QDialog> dlg((*it)(owner, args));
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
    int result = QDialog::Rejected;
    return RunDialog("SchuetzeBearbeiten", owner, {schuetzenId}, &result) && result == QDialog::Accepted;
}

void Call_KlassenSortieren(int unterbewerbId) { RunDialog("KlassenSortieren", nullptr, {unterbewerbId}); }
void Call_BewerbExportieren() { RunDialog("BewerbExportieren", nullptr); }
void Call_BewerbImportieren() { RunDialog("BewerbImportieren", nullptr); }
void Call_Doppelte() { RunDialog("Doppelte", nullptr); }
void Call_ElektronischeAnlagen() { RunDialog("ElektronischeAnlagen", nullptr); }
void Call_SchussProtokoll(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId) {
    RunDialog("SchussProtokoll", nullptr, {bewerbId, unterbewerbId, teilnehmerId, serienId});
}
