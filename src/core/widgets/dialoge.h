#pragma once
// One launcher per modal dialog, so that menus, tool buttons and frames never
// create forms themselves: create, translate, show modally, free.
//
// Dialogs register a factory under their launcher's name from their library's
// registration function (RegisterCore for the master data and the main
// window, RegisterChampionship, RegisterScoring, ...), which the program calls
// at start. A launcher whose dialog is not registered shows nothing.
#include <QString>
#include <QVariantList>

#include <functional>

class QDialog;
class QWidget;

using DialogFactory = std::function<QDialog*(QWidget* owner, const QVariantList& args)>;
void RegisterDialog(const QString& name, DialogFactory factory);
bool DialogRegistered(const QString& name);
// Runs the registered dialog; false when none is registered. result: the
// dialog's own result (QDialog::Accepted).
bool RunDialog(const QString& name, QWidget* owner, const QVariantList& args = {}, int* result = nullptr);

void Call_Orte(QWidget* owner);
void Call_OrteListe(QWidget* owner);
void Call_Anrede(QWidget* owner);
void Call_AnredeListe(QWidget* owner);
void Call_Klassen(QWidget* owner);
void Call_KlassenListe(QWidget* owner);
void Call_Vereine(QWidget* owner);
void Call_VereineListe(QWidget* owner);
void Call_Abzeichen(QWidget* owner);
void Call_AbzeichenListe(QWidget* owner);
void Call_Munition(QWidget* owner);
void Call_MunitionListe(QWidget* owner);
void Call_Ereignisse(QWidget* owner);
void Call_EreignisseListe(QWidget* owner);
void Call_About(QWidget* owner);
void Call_MitgliederDrucken(QWidget* owner);
void Call_EhrenscheibenEinlesen(QWidget* owner, int bewerbId, int teilnehmerId);
void Call_Uebersetzung_Masken(QWidget* owner);
void Call_Uebersetzung_Texte(QWidget* owner);
void Call_Torlind_Bewerbe_Import(QWidget* owner);
void Call_DatenbankSichern(QWidget* owner);
void Call_DatenbankOptimieren(QWidget* owner);
bool Call_SchuetzeBearbeiten(QWidget* owner, int schuetzenId);
void Call_KlassenSortieren(int unterbewerbId);
void Call_BewerbExportieren();
void Call_BewerbImportieren();
void Call_Doppelte();
void Call_ElektronischeAnlagen();
void Call_SchussProtokoll(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId);
