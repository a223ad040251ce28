/*
 * Finds members that are stored more than once and merges the copies into the row the user has
 * marked. Rows belong to one person when ZUNAME, VORNAME and the birth date in its matching form
 * agree. The dialog fills its grid from DoppelteSql whenever it is shown; the button hands the
 * marked id to MitgliedZusammenfassen, which moves the other matching rows over in one
 * transaction, and then the list is read again. The list and the merge each state the matching
 * rule in their own SQL, so a change to one needs the same change in the other.
 */
#include "core/masterdata/Doppelte.h"

#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global_helpers.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Lists every row of a group, not just the surplus ones: if ids 5 and 9 are the same person, each
// finds the other through exists, so both appear and either can be kept. The order puts them next
// to each other. A row without ZUNAME or VORNAME is not listed, since a comparison with null is
// not true in SQL.
QString DoppelteSql() {
    const QString s = data::matchDateSql(QStringLiteral("s.GEB_DATUM")),
                  v = data::matchDateSql(QStringLiteral("v.GEB_DATUM"));
    return "select v.ZUNAME, v.VORNAME, v.GEB_DATUM, v.SCHUETZEN_NUMMER, v.VEREIN, v.PLZ, v.NATION, v.ORT, "
           "v.SCHUETZEN_ID from SCHUETZEN_V1 v where exists (select 1 from SCHUETZEN s where "
           "s.ZUNAME = v.ZUNAME and s.VORNAME = v.VORNAME and " +
           s + " = " + v + " and s.SCHUETZEN_ID <> v.SCHUETZEN_ID) order by v.ZUNAME, v.VORNAME, " + v +
           ", v.ORT";
}

// Merges all other rows of the survivor's person into it and returns how many there were; 0 means
// that the id does not exist or has no copies. An exception undoes the whole merge and goes on to
// the caller. progress may be empty.
int MitgliedZusammenfassen(int survivorId, const std::function<void(int, int)>& progress) {
    data::Connection& c = DM1->IBODatabase;
    QList<int> copies;
    {
        // The ids are collected first and both datasets are gone at the end of this block, so the
        // merge does not walk through a result whose rows it is changing.
        auto person = data::Dataset::query(c, "select ZUNAME, VORNAME, GEB_DATUM from SCHUETZEN where SCHUETZEN_ID = :ID",
                                           {{"ID", survivorId}});
        person->Open();
        if (person->IsEmpty()) return 0;
        // The date is brought into its matching form on both sides, by matchDateSql for the column
        // and by matchDate for the bound value; the two have to agree or copies would be missed.
        auto others = data::Dataset::query(
            c,
            "select SCHUETZEN_ID from SCHUETZEN where SCHUETZEN_ID <> :ID and VORNAME = :V and "
            "ZUNAME = :Z and " +
                data::matchDateSql(QStringLiteral("GEB_DATUM")) + " = :G order by SCHUETZEN_ID",
            {{"ID", survivorId},
             {"V", person->FieldByName("VORNAME").Value()},
             {"Z", person->FieldByName("ZUNAME").Value()},
             {"G", data::matchDate(person->FieldByName("GEB_DATUM").AsDate())}});
        others->Open();
        for (others->First(); !others->Eof(); others->Next()) copies << others->FieldByName("SCHUETZEN_ID").AsInteger();
    }
    // One person is merged whole or not at all: a failure must not leave the
    // participations split between two rows.
    DM1->StartTransaction();
    try {
        for (int i = 0; i < copies.size(); ++i) {
            // Reports the copies already done: with 3 copies the calls are (0, 3), (1, 3) and (2,
            // 3), and (3, 3) follows only after the commit.
            if (progress) progress(i, int(copies.size()));
            VerschiebeMitglied(copies[i], survivorId);
        }
        DM1->Commit();
    } catch (...) {
        DM1->Rollback();
        throw;
    }
    if (progress) progress(int(copies.size()), int(copies.size()));
    return int(copies.size());
}

TfrmDoppelte::TfrmDoppelte(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDoppelte");
    setWindowTitle("Doppelte Mitglieder bereinigen");
    resize(900, 500);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    SpeedButtonCOMBINE = new QToolButton(this);
    SpeedButtonCOMBINE->setObjectName("SpeedButtonCOMBINE");
    SpeedButtonCOMBINE->setText("Zusammenfassen");
    SpeedButtonCOMBINE->setToolTip("Zusammenfassen");
    Navigator = new TDBNavigator(this);
    top->addWidget(SpeedButtonCOMBINE);
    top->addWidget(Navigator);
    top->addStretch();
    layout->addLayout(top);
    DBGridDOPPELTE = new TDBGrid(this);
    DBGridDOPPELTE->setObjectName("DBGridDOPPELTE");
    DBGridDOPPELTE->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridDOPPELTE->setReadOnly(true);
    layout->addWidget(DBGridDOPPELTE);
    auto* bottom = new QHBoxLayout;
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ButtonClose = new QPushButton("Schließen", this);
    bottom->addWidget(ProgressBar, 1);
    bottom->addWidget(ButtonClose);
    layout->addLayout(bottom);
    // Only prepared here; showEvent opens it.
    QDoppelte = data::Dataset::query(DM1->IBODatabase, DoppelteSql());
    connect(SpeedButtonCOMBINE, &QToolButton::clicked, this, &TfrmDoppelte::SpeedButtonCOMBINEClick);
    connect(ButtonClose, &QPushButton::clicked, this, &QDialog::accept);
    FormAsDialog(this);
}

// QDoppelte is a member and is destroyed before the child widgets, so the grid and the navigator
// are detached from it first.
TfrmDoppelte::~TfrmDoppelte() {
    DBGridDOPPELTE->setDataSource(nullptr);
    Navigator->setDataSource(nullptr);
}

// Reads the list anew, at each showing and after a merge. The query is opened before the titles
// are set on its fields, and the grid is attached only after that; the column widths come last,
// when the columns exist.
void TfrmDoppelte::openList() {
    QDoppelte->Close();
    DBGridDOPPELTE->setDataSource(nullptr);
    QDoppelte->Open();
    // A null title keeps the field's own label, and width 0 leaves the column's width alone. The
    // order here is also the grid's column order, so the index in this table serves as the column
    // number below.
    static const struct { const char* field; const char* title; int width; } columns[] = {
        {"SCHUETZEN_NUMMER", "MITGLIEDSNR.", 0}, {"ZUNAME", nullptr, 0}, {"VORNAME", nullptr, 0},
        {"GEB_DATUM", nullptr, 84},             {"NATION", "NAT", 0},   {"PLZ", nullptr, 0},
        {"ORT", nullptr, 137},                  {"VEREIN", nullptr, 152}, {"SCHUETZEN_ID", "ID", 0},
    };
    QStringList names;
    for (const auto& c : columns) {
        names << c.field;
        if (c.title) QDoppelte->FieldByName(c.field).setDisplayLabel(c.title);
    }
    DBGridDOPPELTE->setDataSource(QDoppelte.get());
    DBGridDOPPELTE->setColumns(names);
    for (int i = 0; i < int(std::size(columns)); ++i)
        if (columns[i].width) DBGridDOPPELTE->setColumnWidth(i, columns[i].width);
    Navigator->setDataSource(QDoppelte.get());
}

void TfrmDoppelte::showEvent(QShowEvent* e) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        openList();
    } catch (...) {
        // Override cursors are stacked for the whole application, so the wait cursor must come off
        // on the failing path too, or it would stay.
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    QDialog::showEvent(e);
}

// Accepting, rejecting and the window's close box all end here, so the query is closed whichever
// way the dialog is left.
void TfrmDoppelte::done(int r) {
    QDoppelte->Close();
    QDialog::done(r);
}

void TfrmDoppelte::SpeedButtonCOMBINEClick() {
    if (!QDoppelte->Active() || QDoppelte->IsEmpty()) return;
    if (!platform::askYesNo(TranslateString("Möchten Sie das markierte Mitglied zusammenfassen?"))) return;
    // The marked row is the one that stays; its copies are merged into it. The id is read now
    // because openList replaces the rows later.
    const int survivor = QDoppelte->FieldByName("SCHUETZEN_ID").AsInteger();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        MitgliedZusammenfassen(survivor, [this](int done, int total) {
            ProgressBar->setMaximum(total);
            ProgressBar->setValue(done);
            QCoreApplication::processEvents();
        });
    } catch (const std::exception& e) {
        ProgressBar->reset();
        // The wait cursor goes before the message, which waits for the user. The list is not read
        // again, as the rollback has left the members as they were.
        QApplication::restoreOverrideCursor();
        platform::showError(DM1->FailureText(e, data::WriteKind::Change, {}, this, "Mitglied_Zusammenfassen"));
        return;
    }
    ProgressBar->reset();
    // Keeps the grid from painting the steps in between while openList detaches and refills it.
    DBGridDOPPELTE->setUpdatesEnabled(false);
    openList();
    DBGridDOPPELTE->setUpdatesEnabled(true);
    // If the data module's member table is open, it still holds the rows from before the merge, so
    // it is read again too.
    if (DM1->TSchuetzen.Active()) DM1->TSchuetzen.Refresh();
    QApplication::restoreOverrideCursor();
    platform::showInformation(TranslateString("Operation ausgeführt!"));
}
