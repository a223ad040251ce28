/*
 * Deletes master data that is no longer referred to, for the kinds the user has ticked. The button
 * handler asks for confirmation, Loeschen walks the ticked items in one transaction and
 * LoescheDaten runs the delete statements for one item. The item's text is the link between list
 * and statements: it is upper-cased and compared there. The list order matters, since deleting
 * members first frees rows that later items can then delete.
 */
#include "exchange/StammdatenLoeschen.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

namespace {

// Members who never took part in a competition.
const char* const kUnused = "not exists (select 1 from teilnehmer t where t.schuetzen_id = %1.schuetzen_id)";

// Puts the alias of the outer statement into kUnused: "se" gives "... t.schuetzen_id =
// se.schuetzen_id)". The alias becomes part of the SQL text, so it has to be a name from the code.
QString unusedMember(const char* alias) {
    return QString::fromLatin1(kUnused).arg(QLatin1String(alias));
}

} // namespace

TfrmStammdatenLoeschen::TfrmStammdatenLoeschen(QWidget* parent) : QDialog(parent) {
    setObjectName("frmStammdatenLoeschen");
    setWindowTitle("Stammdaten löschen");
    auto* v = new QVBoxLayout(this);
    CheckListBox = new QListWidget(this);
    CheckListBox->setObjectName("CheckListBox");
    // LoescheDaten compares these texts in upper case ("Orte" becomes "ORTE"), so a renamed entry
    // needs the same change there.
    for (const char* item : {"Mitglieder", "Ereignisse", "Klassen", "Orte", "Vereine"}) {
        auto* i = new QListWidgetItem(QString::fromUtf8(item), CheckListBox);
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        i->setCheckState(Qt::Unchecked);
    }
    v->addWidget(CheckListBox, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonLOESCHEN = new QPushButton("Löschen", this);
    ButtonLOESCHEN->setObjectName("ButtonLOESCHEN");
    ButtonABBRUCH = new QPushButton("Abbruch", this);
    ButtonABBRUCH->setObjectName("ButtonABBRUCH");
    buttons->addWidget(ButtonLOESCHEN);
    buttons->addWidget(ButtonABBRUCH);
    v->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    v->addWidget(StatusBar);
    connect(ButtonLOESCHEN, &QPushButton::clicked, this, &TfrmStammdatenLoeschen::ButtonLOESCHENClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmStammdatenLoeschen::Status(const QString& text) {
    StatusBar->showMessage(text);
    QCoreApplication::processEvents();
}

void TfrmStammdatenLoeschen::ButtonLOESCHENClick() {
    if (!platform::askYesNo(TranslateString("Möchten Sie die gewählten Stammdaten wirklich löschen?")))
        return;
    ButtonLOESCHEN->setEnabled(false);
    ButtonABBRUCH->setEnabled(false);
    try {
        Loeschen();
    } catch (const std::exception& e) {
        ButtonLOESCHEN->setEnabled(true);
        ButtonABBRUCH->setEnabled(true);
        Status(QString());
        // A data::Abort ends the deletion without a message; the dialog stays open with its ticks,
        // as after other failures.
        if (!dynamic_cast<const data::Abort*>(&e))
            platform::showError(DM1->FailureText(e, data::WriteKind::DeleteRows, {}, this, "Stammdaten_Loeschen"));
        return;
    }
    Status(QString());
    DM1->TableRefresh();
    accept();
}

// Runs the ticked items from top to bottom. A club used by nobody but a member who never competed
// goes if both "Mitglieder" and "Vereine" are ticked, because the member is deleted before the
// club is tested; with "Vereine" alone it stays. With nothing ticked no delete runs, and the
// dialog closes as after a deletion.
void TfrmStammdatenLoeschen::Loeschen() {
    DM1->RunInTransaction([&] {
        for (int i = 0; i < CheckListBox->count(); ++i)
            if (CheckListBox->item(i)->checkState() == Qt::Checked)
                LoescheDaten(CheckListBox->item(i)->text().toUpper());
    });
}

void TfrmStammdatenLoeschen::LoescheDaten(const QString& item) {
    data::Connection& c = DM1->IBODatabase;
    Status("Lösche: " + item + " ...");
    // Shared by members and events: an event linked to nobody but members who never competed
    // counts as unused once these links are gone.
    auto links = [&](const QString& status) {
        Status(status);
        c.execute("delete from schuetzen_ereignis se where " + unusedMember("se"));
    };
    if (item == QLatin1String("MITGLIEDER")) {
        links("Lösche Ereigniszuordnungen ...");
        Status("Lösche Schützen ...");
        // Uses the same test as the next statement and runs before it, so no row here is left
        // naming a deleted member.
        c.execute("delete from konvert_mitglied k where " + unusedMember("k"));
        c.execute("delete from schuetzen s where " + unusedMember("s"));
    } else if (item == QLatin1String("ORTE")) {
        Status("Lösche Orte ...");
        // "not exists" also copes with members whose orte_id is null; a "not in" over such a list
        // would match no place at all.
        c.execute(
            "delete from orte o where not exists (select 1 from schuetzen s where s.orte_id = o.orte_id)");
    } else if (item == QLatin1String("VEREINE")) {
        Status("Lösche Vereine ...");
        c.execute("delete from vereine v where not exists (select 1 from schuetzen s where s.verein_id = "
                  "v.verein_id) and not exists (select 1 from teilnehmer t where t.verein_id = v.verein_id)");
    } else if (item == QLatin1String("EREIGNISSE")) {
        links("Lösche Ereigniszuordnung ...");
        Status("Lösche Ereignisse ...");
        c.execute("delete from ereignis e where not exists (select 1 from schuetzen_ereignis se where "
                  "se.ereignis_id = e.ereignis_id)");
    } else if (item == QLatin1String("KLASSEN")) {
        Status("Lösche Klassen ...");
        // Classes with uit = 'T' stay even when unused, and so do those where uit is null, because
        // a comparison with null is not true.
        c.execute("delete from klassen k where k.uit <> 'T' and not exists (select 1 from turnierklassen tk "
                  "where tk.klassen_id = k.klassen_id) and not exists (select 1 from festklassen fk where "
                  "fk.klassen_id = k.klassen_id) and not exists (select 1 from pistolenklassen pk where "
                  "pk.klassen_id = k.klassen_id)");
    }
    Status("Lösche Anrede ...");
    // Runs after each ticked item, whichever it is. "Herr" and "Frau" stay even if no member has
    // them.
    c.execute("delete from anrede a where not exists (select 1 from schuetzen s where s.anrede_id = "
              "a.anrede_id) and a.text not in (:HERR, :FRAU)",
              {{"HERR", QStringLiteral("Herr")}, {"FRAU", QStringLiteral("Frau")}});
}

void RegisterStammdatenLoeschen() {
    RegisterDialog("StammdatenLoeschen",
                   [](QWidget* owner, const QVariantList&) { return new TfrmStammdatenLoeschen(owner); });
}
