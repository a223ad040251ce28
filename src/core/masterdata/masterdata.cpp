/*
 * Connects launcher names with the factories that create the master-data dialogs. Nothing is built
 * here: a factory runs when its dialog is requested, and gets the owner widget and an argument
 * list. Edit forms and printed lists are registered from two tables, while dialogs that need
 * arguments have their own entries.
 */
#include "core/masterdata/masterdata.h"

#include "core/masterdata/Doppelte.h"
#include "core/masterdata/KlassenSortierEditor.h"
#include "core/masterdata/MitgliederDrucken.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/masterdata/Stammdaten.h"
#include "core/widgets/dialoge.h"

#include <QDialog>
#include <QList>
#include <QPair>

void RegisterMasterDataDialogs() {
    RegisterDialog("Doppelte", [](QWidget* o, const QVariantList&) { return new TfrmDoppelte(o); });
    RegisterDialog("KlassenSortieren", [](QWidget* o, const QVariantList& a) {
        // RunDialog shows it with exec(): the id goes on the form as ShowModalParam would put it.
        auto* f = new TfrmKlassenSortierEditor(o);
        // A missing argument gives 0, because value(0) on an empty list returns an invalid
        // QVariant and toInt() turns that into 0.
        f->UnterbewerbId = a.value(0).toInt();
        return f;
    });
    RegisterDialog("MitgliederDrucken", [](QWidget* o, const QVariantList&) { return new TfrmMitgliederDrucken(o); });
    RegisterDialog("SchuetzeBearbeiten", [](QWidget* o, const QVariantList& args) -> QDialog* {
        // The first argument goes to the constructor as a number, again 0 if none was passed.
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
    for (const auto& [name, factory] : stammdaten) RegisterDialog(QString::fromLatin1(name), factory);
    // The lists of the master tables, by launcher name and list.
    const QList<QPair<const char*, const char*>> listen = {
        {"OrteListe", "Orte"},       {"AnredeListe", "Anrede"},       {"KlassenListe", "Klassen"},
        {"VereineListe", "Vereine"}, {"AbzeichenListe", "Abzeichen"}, {"MunitionListe", "Munition"},
        {"EreignisseListe", "Ereignisse"}};
    // The second name must match an entry in Stammdaten.cpp exactly: "OrteListe" opens the list
    // "Orte". For an unknown list, or without DM1, Create returns nullptr, and so does the
    // factory.
    for (const auto& [name, list] : listen) {
        const QString l = QString::fromLatin1(list);
        // The list name is captured by value, since the factory is called long after this loop
        // variable is gone.
        RegisterDialog(QString::fromLatin1(name), [l](QWidget* o, const QVariantList&) -> QDialog* {
            return TfrmReportStammdatenListe::Create(l, o);
        });
    }
}
