/*
 * Lets the user enter a shot count and up to fifteen ring values in a modal dialog. ShowModalParam
 * copies the caller's values into members and blocks in exec; showing the dialog makes FormShow
 * fill the fields from those members. Only the OK handler writes the fields back to the members,
 * so after a cancel the caller gets its own values back unchanged.
 */
#include "scoring/disag_edit_win.h"

#include "data/NumberFormat.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>

TfrmDisag_Edit_Win::TfrmDisag_Edit_Win(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmDisag_Edit_Win"));
    setWindowTitle(QStringLiteral("Korrekturwert eingeben"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QString::fromUtf8("Gesamtschußzahl bisher:"), this), 0, 0, 1, 2);
    SpinEditZAHL = new QSpinBox(this);
    SpinEditZAHL->setObjectName(QStringLiteral("SpinEditZAHL"));
    SpinEditZAHL->setRange(0, 1200);
    SpinEditZAHL->setEnabled(false);
    grid->addWidget(SpinEditZAHL, 0, 2);
    grid->addWidget(new QLabel(QString::fromUtf8("Schuß auf dieser Scheibe:"), this), 1, 0, 1, 2);
    SpinEditSCHUSS = new QSpinBox(this);
    SpinEditSCHUSS->setObjectName(QStringLiteral("SpinEditSCHUSS"));
    SpinEditSCHUSS->setRange(1, 15);
    grid->addWidget(SpinEditSCHUSS, 1, 2);
    // Five rows per pair of columns: the label goes to column (i / 5) * 2, its edit to the next
    // one. S8 has i = 7, so it sits in row 2 + 2 = 4 with its label in column 2 and its edit in
    // column 3.
    for (int i = 0; i < 15; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("S%1:").arg(i + 1), this), 2 + i % 5, (i / 5) * 2);
        MaskEditS[size_t(i)] = new QLineEdit(this);
        MaskEditS[size_t(i)]->setObjectName(QStringLiteral("MaskEditS%1").arg(i + 1));
        MaskEditS[size_t(i)]->setFixedWidth(60);
        grid->addWidget(MaskEditS[size_t(i)], 2 + i % 5, (i / 5) * 2 + 1);
    }
    auto* buttons = new QHBoxLayout;
    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    BitBtnOK->setDefault(true);
    BitBtnABBRUCH = new QPushButton(QStringLiteral("&Abbruch"), this);
    BitBtnABBRUCH->setObjectName(QStringLiteral("BitBtnABBRUCH"));
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnABBRUCH);
    grid->addLayout(buttons, 7, 0, 1, 6);
    connect(BitBtnOK, &QPushButton::clicked, this, &TfrmDisag_Edit_Win::BitBtnOKClick);
    connect(BitBtnABBRUCH, &QPushButton::clicked, this, &TfrmDisag_Edit_Win::BitBtnABBRUCHClick);
}

bool TfrmDisag_Edit_Win::ShowModalParam(int schussBisher, int& anzahl, std::array<double, 15>& w) {
    schuss = schussBisher;
    my_anzahl = anzahl;
    werte = w;
    // Cleared before exec, so closing the window by Escape or its frame also returns false.
    rc = false;
    exec();
    w = werte;
    anzahl = my_anzahl;
    return rc;
}

void TfrmDisag_Edit_Win::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // refilling the fields then would overwrite what the user has typed.
    if (!e->spontaneous()) FormShow();
}

void TfrmDisag_Edit_Win::FormShow() {
    BitBtnOK->setEnabled(true);
    BitBtnABBRUCH->setEnabled(true);
    SpinEditZAHL->setValue(schuss);
    for (int i = 0; i < 15; ++i)
        MaskEditS[size_t(i)]->setText(data::formatNumberMask(werte[size_t(i)], QStringLiteral("#0.0")));
    // The spin box clamps to 1 to 15: a count of 0 is shown as 1, and OK then returns 1.
    SpinEditSCHUSS->setValue(my_anzahl);
    SpinEditSCHUSS->setFocus();
}

void TfrmDisag_Edit_Win::BitBtnOKClick() {
    BitBtnOK->setEnabled(false);
    const QLocale locale;
    for (int i = 0; i < 15; ++i) {
        bool ok = false;
        const double v = locale.toDouble(MaskEditS[size_t(i)]->text().trimmed(), &ok);
        // Empty or unreadable text becomes 0. The default locale decides the decimal sign: with a
        // German one, "9,5" gives 9.5.
        werte[size_t(i)] = ok ? v : 0;
    }
    my_anzahl = SpinEditSCHUSS->value();
    rc = true;
    accept();
}

void TfrmDisag_Edit_Win::BitBtnABBRUCHClick() {
    rc = false;
    reject();
}
