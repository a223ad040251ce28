/*
 * Puts translated texts on the labels, check boxes and push buttons of a form, and holds two
 * dialogs in which translations are edited. A text is asked for by the name of the form and the
 * object name of the control, so renaming either changes what is looked up. TfrmUebersetzung opens
 * a dataset of its own when shown, narrows it to the chosen mask and closes it in mayClose,
 * whereas TfrmUebersetzungTexte edits through a dataset that belongs to DM1.
 */
#include "core/widgets/TranslateForm.h"

#include "core/datamodule/TranslateString.h"
#include "core/widgets/DBControls.h"
#include "core/datamodule/dm.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

void translateWidgets(const QString& maske, QWidget* root) {
    // findChildren goes down through all levels, so controls inside nested frames are asked for
    // under this one mask too; root itself is not among them.
    for (QWidget* w : root->findChildren<QWidget*>())
        TranslateControl(maske, w);
}

} // namespace

void TranslateControl(const QString& maske, QObject* control) {
    if (maske.isEmpty() || !control || !TranslationOn()) return;
    const QString name = control->objectName();
    // Parts of Qt's own composite widgets carry names of their own.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) return;
    // The text shown at the moment is handed over, so a second call passes on the result of the
    // first. Other kinds of control keep their text.
    if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(DoTranslation(maske, name, l->text()));
    else if (auto* c = qobject_cast<QCheckBox*>(control))
        c->setText(DoTranslation(maske, name, c->text()));
    else if (auto* b = qobject_cast<QPushButton*>(control))
        b->setText(DoTranslation(maske, name, b->text()));
}

QString TranslationName(const QWidget* widget) {
    if (!widget) return {};
    if (!widget->objectName().isEmpty()) return widget->objectName();
    // Without an object name the class name serves, less its leading "T": TfrmNamenListe gives
    // "frmNamenListe". A class without Q_OBJECT reports the name of its base class here.
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (name.startsWith(QLatin1Char('T'))) name.remove(0, 1);
    return name;
}

void TranslateForm(QWidget* form) {
    if (!form || !TranslationOn()) return;
    translateWidgets(TranslationName(form), form);
}

void TranslateFrame(QWidget* frame) {
    TranslateForm(frame);
}

// ---------------------------------------------------------------- TfrmUebersetzung

TfrmUebersetzung::TfrmUebersetzung(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUebersetzung"));
    setWindowTitle(QStringLiteral("Übersetzung"));
    resize(700, 500);
    table_ = std::make_unique<data::Dataset>(DM1->IBODatabase, QStringLiteral("UEBERSETZUNG"));
    table_->setIndexFieldNames(QStringLiteral("MASKE;CONTROL"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Maske/Bericht:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    ComboBoxMASKE = new QComboBox(this);
    ComboBoxMASKE->setObjectName(QStringLiteral("ComboBoxMASKE"));
    ComboBoxMASKE->setMinimumWidth(250);
    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    top->addWidget(label);
    top->addWidget(ComboBoxMASKE);
    top->addStretch();
    top->addWidget(DBNavigator1);
    layout->addLayout(top);
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1);

    connect(ComboBoxMASKE, &QComboBox::currentTextChanged, this, [this] { ComboBoxMASKEChange(); });
}

// table_ is destroyed right after this body, but the child widgets only later, in the base class
// destructor, so they must not point to it any more.
TfrmUebersetzung::~TfrmUebersetzung() {
    // The grid and navigator let go of the dataset before it goes.
    DBGrid1->setDataSource(nullptr);
    DBNavigator1->setDataSource(nullptr);
}

void TfrmUebersetzung::showEvent(QShowEvent* e) {
    if (!table_->Active()) {
        table_->setFilter(QStringLiteral("MASKE = :MASKE"), {{QStringLiteral("MASKE"), QString()}});
        table_->Open();
        DBGrid1->setDataSource(table_.get());
        DBGrid1->setColumns(
            {QStringLiteral("CONTROL"), QStringLiteral("TEXT_SPRACHE1"), QStringLiteral("TEXT_SPRACHE2")});
        DBGrid1->setReadOnly(false);
        // Of the three columns this leaves only TEXT_SPRACHE2 open to typing.
        DBGrid1->setReadOnlyColumns({QStringLiteral("CONTROL"), QStringLiteral("TEXT_SPRACHE1")});
        DBNavigator1->setDataSource(table_.get());
        QStringList masks;
        std::unique_ptr<data::Dataset> q = data::Dataset::query(
            DM1->IBODatabase, QStringLiteral("select distinct MASKE from UEBERSETZUNG order by MASKE"));
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            masks.append(q->FieldByName(QStringLiteral("MASKE")).AsString());
        // Clearing and filling the box changes its current text, and each change would filter and
        // refresh the table. With the signals blocked this happens once, in the call below.
        const bool block = ComboBoxMASKE->blockSignals(true);
        ComboBoxMASKE->clear();
        ComboBoxMASKE->addItems(masks);
        ComboBoxMASKE->blockSignals(block);
    }
    ComboBoxMASKEChange();
    QDialog::showEvent(e);
}

void TfrmUebersetzung::ComboBoxMASKEChange() {
    if (!table_->Active()) return;
    try {
        table_->setFilter(QStringLiteral("MASKE = :MASKE"),
                          {{QStringLiteral("MASKE"), ComboBoxMASKE->currentText()}});
        table_->Refresh();
        table_->First();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}

// Refuses while a row is being edited or inserted. Otherwise it closes the table, which makes the
// next show read everything anew, and refreshes DM1's own dataset if that is open. A failure there
// is reported but does not keep the dialog open.
bool TfrmUebersetzung::mayClose() {
    const auto st = table_->State();
    if (st == data::DatasetState::Edit || st == data::DatasetState::Insert) {
        platform::showInformation(TranslateString(QStringLiteral("Die Datenbank ist noch in Bearbeitung!")));
        return false;
    }
    DBGrid1->setDataSource(nullptr);
    DBNavigator1->setDataSource(nullptr);
    table_->Close();
    try {
        if (DM1->TUebersetzung.Active()) DM1->TUebersetzung.Refresh();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    return true;
}

// QDialog::closeEvent goes on to reject and so to done. mayClose has closed the table by then, so
// the Active test in done keeps the check from running twice.
void TfrmUebersetzung::closeEvent(QCloseEvent* e) {
    if (!table_->Active() || mayClose())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TfrmUebersetzung::done(int r) {
    if (table_->Active() && !mayClose()) return;
    QDialog::done(r);
}

// ---------------------------------------------------------------- TfrmUebersetzungTexte

TfrmUebersetzungTexte::TfrmUebersetzungTexte(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmUebersetzungTexte"));
    setWindowTitle(QStringLiteral("Texte übesetzen"));
    resize(700, 500);
    auto* layout = new QVBoxLayout(this);
    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    layout->addWidget(DBNavigator1);
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    layout->addWidget(DBGrid1);
    // The dataset is only borrowed from DM1: this constructor neither opens nor filters it.
    data::Dataset* ds = &DM1->TUebersetzung_Text;
    DBNavigator1->setDataSource(ds);
    DBGrid1->setDataSource(ds);
    DBGrid1->setColumns({QStringLiteral("TEXT_SPRACHE1"), QStringLiteral("TEXT_SPRACHE2")});
    DBGrid1->setReadOnly(false);
    DBGrid1->setReadOnlyColumns({QStringLiteral("TEXT_SPRACHE1")});
}
