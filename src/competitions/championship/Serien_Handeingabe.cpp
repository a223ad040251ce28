/*
 * Loads the series sums, ring counts, inner tens and best Teilers of the row from
 * HandErgebnisZeile into edits, keeps two totals beside them up to date, and hands the texts to
 * SerienEintragen on OK. FormShow has to run before anything is typed, as it fills the edits and
 * decides which series are enabled; showEvent sees to that at each opening. A series is checked in
 * EditSExit, reached from the focus filter or from OK. Shot count and tenths mode come from the
 * current TTurnierklassen row.
 */
#include "competitions/championship/Serien_Handeingabe.h"

#include "competitions/championship/Handeingabe.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "platform/Messages.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TfrmSerien_Handeingabe* frmSerien_Handeingabe = nullptr;

namespace {

// Rings and Teilers carry no thousands separator.
QLocale zahlLocale() {
    QLocale l;
    l.setNumberOptions(l.numberOptions() | QLocale::OmitGroupSeparator);
    return l;
}

// A null field shows as 0. Fifteen significant digits show a stored 104.7 without binary rounding
// digits, and 'g' drops trailing zeros, so 95.0 shows as 95.
QString zahlText(const data::Field& f) {
    return f.IsNull() ? QStringLiteral("0") : zahlLocale().toString(f.AsFloat(), 'g', 15);
}

// A best Teiler: nothing when there is none.
QString teilerText(const data::Field& f) {
    // A null field is not the mark of none: it goes to zahlText and shows as 0. Only a value that
    // IstKeinTeiler recognises shows blank.
    return !f.IsNull() && IstKeinTeiler(f.AsFloat()) ? QString() : zahlText(f);
}

} // namespace

TfrmSerien_Handeingabe::TfrmSerien_Handeingabe(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSerien_Handeingabe"));
    setWindowTitle(QStringLiteral("Serien erfassen"));
    auto* main = new QVBoxLayout(this);
    auto edit = [this](const QString& name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFixedWidth(70);
        return e;
    };

    auto* serien = new QGroupBox(this);
    auto* sg = new QGridLayout(serien);
    // The index is the series number, so slot 0 of EditS stays null and must not be used; the grid
    // rows count from 0.
    for (int n = 1; n <= 6; ++n) {
        sg->addWidget(new QLabel(QStringLiteral("Serie %1:").arg(n), serien), n - 1, 0);
        EditS[size_t(n)] = edit(QStringLiteral("EditS%1").arg(n));
        EditS[size_t(n)]->installEventFilter(this);
        sg->addWidget(EditS[size_t(n)], n - 1, 1);
    }
    Edit40 = edit(QStringLiteral("Edit40"));
    Edit60 = edit(QStringLiteral("Edit60"));
    // Row 3 is Serie 4 and row 5 is Serie 6, so each total stands beside the last series it
    // includes.
    for (auto [row, total] : {std::pair{3, Edit40}, std::pair{5, Edit60}}) {
        total->setReadOnly(true);
        total->setFocusPolicy(Qt::NoFocus);
        sg->addWidget(new QLabel(QStringLiteral("="), serien), row, 2);
        sg->addWidget(total, row, 3);
    }
    sg->addWidget(new QLabel(QStringLiteral("IZ:"), serien), 6, 0);
    EditIZ = edit(QStringLiteral("EditIZ"));
    sg->addWidget(EditIZ, 6, 1);
    main->addWidget(serien);

    auto* zaehler = new QGroupBox(this);
    auto* zg = new QGridLayout(zaehler);
    for (int ring = 10; ring >= 1; --ring) {
        // Ten rings go into two column pairs of five. Ring 10 gives row 0, top left; ring 5 gives
        // row 5, so 5 % 5 = 0 and (5 / 5) * 2 = 2, the top of the second pair.
        const int row = 10 - ring;
        zg->addWidget(new QLabel(QStringLiteral("%1er:").arg(ring), zaehler), row % 5, (row / 5) * 2);
        EditANZ[size_t(ring)] = edit(QStringLiteral("EditANZ_%1").arg(ring));
        zg->addWidget(EditANZ[size_t(ring)], row % 5, (row / 5) * 2 + 1);
    }
    zg->addWidget(new QLabel(QStringLiteral("Bester Teiler:"), zaehler), 5, 0);
    EditSCHLECKER = edit(QStringLiteral("EditSCHLECKER"));
    zg->addWidget(EditSCHLECKER, 5, 1);
    zg->addWidget(new QLabel(QStringLiteral("Bester Teiler 2:"), zaehler), 5, 2);
    EditSCHLECKER2 = edit(QStringLiteral("EditSCHLECKER2"));
    zg->addWidget(EditSCHLECKER2, 5, 3);
    main->addWidget(zaehler);

    auto* buttons = new QHBoxLayout;
    ButtonOK = new QPushButton(QStringLiteral("&OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonABBRUCH = new QPushButton(QStringLiteral("&Abbruch"), this);
    ButtonABBRUCH->setObjectName(QStringLiteral("ButtonABBRUCH"));
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonABBRUCH);
    main->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmSerien_Handeingabe::ButtonOKClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &TfrmSerien_Handeingabe::ButtonABBRUCHClick);
}

TfrmSerien_Handeingabe::~TfrmSerien_Handeingabe() {
    // Only the instance the global points at clears it, so destroying another one leaves the
    // pointer intact.
    if (frmSerien_Handeingabe == this) frmSerien_Handeingabe = nullptr;
}

void TfrmSerien_Handeingabe::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored; loading the row again then would overwrite what has been typed.
    if (!e->spontaneous()) FormShow();
}

bool TfrmSerien_Handeingabe::zehntel() const {
    return DM1->TTurnierklassen.FieldByName(QStringLiteral("ZEHNTEL")).AsBoolean();
}

int TfrmSerien_Handeingabe::schuss() const {
    return DM1->TTurnierklassen.FieldByName(QStringLiteral("SCHUSS")).AsInteger();
}

void TfrmSerien_Handeingabe::FormShow() {
    data::Dataset& row = HandErgebnisZeile();
    for (int n = 1; n <= 6; ++n) EditS[size_t(n)]->setText(zahlText(row.FieldByName(QStringLiteral("SUMME%1").arg(n))));
    EditIZ->setText(zahlText(row.FieldByName(QStringLiteral("ANZ_IZ"))));
    EditSCHLECKER->setText(teilerText(row.FieldByName(QStringLiteral("SCHLECKER"))));
    EditSCHLECKER2->setText(teilerText(row.FieldByName(QStringLiteral("SCHLECKER2"))));
    for (int ring = 1; ring <= 10; ++ring)
        EditANZ[size_t(ring)]->setText(zahlText(row.FieldByName(QStringLiteral("ANZ%1").arg(ring))));
    const int frei = FreieSerien(schuss());
    // Series above the number FreieSerien gives are locked, but their edits keep the row's values,
    // which still enter the totals and are handed over on OK.
    for (int n = 1; n <= 6; ++n) EditS[size_t(n)]->setEnabled(n <= frei);
    Berechnen();
    EditS[1]->setFocus();
    // A successful OK leaves both buttons disabled, so a dialog that is shown again needs them
    // switched back on.
    ButtonOK->setEnabled(true);
    ButtonABBRUCH->setEnabled(true);
}

double TfrmSerien_Handeingabe::serie(int n) const {
    return QLocale().toDouble(EditS[size_t(n)]->text().trimmed());
}

// Series 95, 94, 96 and 93 give 378 in Edit40; with 92 and 97 more, Edit60 shows 567. Below 60
// shots Edit60 is blank, and OK passes that blank on as summe60.
void TfrmSerien_Handeingabe::Berechnen() {
    const double s40 = serie(1) + serie(2) + serie(3) + serie(4);
    const QLocale locale = zahlLocale();
    Edit40->setText(locale.toString(s40, 'g', 15));
    if (schuss() >= 60)
        Edit60->setText(locale.toString(s40 + serie(5) + serie(6), 'g', 15));
    else
        Edit60->clear();
}

bool TfrmSerien_Handeingabe::EditSExit(int n) {
    if (SerieGueltig(EditS[size_t(n)]->text(), zehntel())) {
        Berechnen();
        return true;
    }
    // The message takes the focus; its own focus change must not check again.
    checking_ = true;
    platform::showInformation(WertebereichText(zehntel()));
    // checking_ stays set over this call too: moving the focus back can take it from another
    // series edit, whose check would bring up a second message.
    EditS[size_t(n)]->setFocus();
    checking_ = false;
    return false;
}

bool TfrmSerien_Handeingabe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !checking_) {
        // Switching to another window or opening a popup such as the context menu does not count
        // as leaving the series, so neither starts the check.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            for (int n = 1; n <= 6; ++n)
                if (watched == EditS[size_t(n)] && EditS[size_t(n)]->isEnabled()) EditSExit(n);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSerien_Handeingabe::ButtonOKClick() {
    // Enter on the default button leaves no series edit: every series that
    // can be typed is checked here as leaving it would.
    for (int n = 1; n <= 6; ++n)
        if (EditS[size_t(n)]->isEnabled() && !EditSExit(n)) return;
    ButtonOK->setEnabled(false);
    ButtonABBRUCH->setEnabled(false);
    try {
        Berechnen();
        HandSerien werte;
        for (int n = 1; n <= 6; ++n) werte.serie[size_t(n)] = EditS[size_t(n)]->text();
        werte.summe40 = Edit40->text();
        werte.summe60 = Edit60->text();
        werte.iz = EditIZ->text();
        // No best Teiler typed: the row keeps the mark of none it had.
        auto teiler = [&](QLineEdit* edit, const char* field) {
            // FormShow shows the mark of none as blank, so an edit left blank over that mark
            // returns the mark's own text. A blank over a real Teiler is passed on as blank.
            const data::Field& f = HandErgebnisZeile().FieldByName(QLatin1String(field));
            if (edit->text().trimmed().isEmpty() && !f.IsNull() && IstKeinTeiler(f.AsFloat()))
                return f.AsString();
            return edit->text();
        };
        werte.schlecker = teiler(EditSCHLECKER, "SCHLECKER");
        werte.schlecker2 = teiler(EditSCHLECKER2, "SCHLECKER2");
        for (int ring = 1; ring <= 10; ++ring) werte.anz[size_t(ring)] = EditANZ[size_t(ring)]->text();
        SerienEintragen(HandErgebnisZeile(), werte, schuss());
    } catch (const std::exception& e) {
        // OK and Abbruch were locked for the write; after an error both must work again, because
        // the dialog stays open.
        ButtonOK->setEnabled(true);
        ButtonABBRUCH->setEnabled(true);
        ShowDataError(e);
        return;
    }
    accept();
}

void TfrmSerien_Handeingabe::ButtonABBRUCHClick() { reject(); }
