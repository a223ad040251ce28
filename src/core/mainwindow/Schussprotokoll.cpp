/*
 * Shows the hand corrections of one participant's series in a read-only grid, with the
 * participant's name above it. The constructor stores the four ids, prepares two parameterised
 * queries and builds the widgets, but reads nothing yet. Showing the dialog binds the ids, opens
 * the queries and connects the grid and the navigator to the corrections. Hiding it undoes this in
 * the opposite direction, so the next showing reads the data afresh.
 */
#include "core/mainwindow/Schussprotokoll.h"

#include "core/widgets/DBControls.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmSchussprotokoll::TfrmSchussprotokoll(QWidget* parent, int bewerbId, int unterbewerbId, int teilnehmerId,
                                         int serienId)
    : QDialog(parent), bewerb_id(bewerbId), unterbewerb_id(unterbewerbId), teilnehmer_id(teilnehmerId),
      serien_id(serienId) {
    setObjectName(QStringLiteral("frmSchussprotokoll"));
    setWindowTitle(QStringLiteral("Schussprotokoll"));
    resize(800, 400);
    // In SQL a null joined to a text gives null, so coalesce replaces a missing name part with an
    // empty text and trim drops the blank left over: no VORNAME and ZUNAME "Huber" give "Huber".
    QTeilnehmer = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral("select SCHUETZEN_NR, ZUNAME, VORNAME, GEB_DATUM, VEREIN_BEZEICHNUNG, "
                       "cast(trim(coalesce(VORNAME, '') || ' ' || coalesce(ZUNAME, '')) as varchar(120)) as NAME "
                       "from TEILNEHMER_V1 where TEILNEHMER_ID = :TEILNEHMER_ID and BEWERB_ID = :BEWERB_ID"));
    QHandeingabe = data::Dataset::query(
        DM1->IBODatabase,
        QStringLiteral("select * from HANDEINGABE where BEWERB_ID = :BEWERB_ID and TEILNEHMER_ID = :TEILNEHMER_ID "
                       "and UNTERBEWERB_ID = :UNTERBEWERB_ID and SERIEN_ID = :SERIEN_ID "
                       "order by DATUM desc, SCHUSS_NR"));

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Schütze:  "), this);
    label->setObjectName(QStringLiteral("Label1"));
    LabelNAME = new QLabel(this);
    LabelNAME->setObjectName(QStringLiteral("LabelNAME"));
    DBNavigator1 = new TDBNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons(
        {TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext, TNavigateBtn::nbLast});
    top->addWidget(label);
    top->addWidget(LabelNAME);
    top->addStretch();
    top->addWidget(DBNavigator1);
    layout->addLayout(top);
    DBGrid1 = new TDBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    layout->addWidget(DBGrid1);
}

// The grid and the navigator are child widgets that the base class deletes after the members, so
// the datasets go first. Both controls let go of QHandeingabe here while it still exists.
TfrmSchussprotokoll::~TfrmSchussprotokoll() {
    DBGrid1->setDataSource(nullptr);
    DBNavigator1->setDataSource(nullptr);
}

void TfrmSchussprotokoll::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A further show event while the corrections are open changes nothing, so the grid keeps its
    // current row.
    if (QHandeingabe->Active()) return;
    QTeilnehmer->setParams({{"TEILNEHMER_ID", teilnehmer_id}, {"BEWERB_ID", bewerb_id}});
    QTeilnehmer->Open();
    // An unknown participant leaves the label empty; the corrections are looked up all the same,
    // as their query uses only the stored ids.
    LabelNAME->setText(QTeilnehmer->IsEmpty() ? QString() : QTeilnehmer->FieldByName("NAME").AsString());
    QHandeingabe->setParams({{"BEWERB_ID", bewerb_id},
                             {"TEILNEHMER_ID", teilnehmer_id},
                             {"UNTERBEWERB_ID", unterbewerb_id},
                             {"SERIEN_ID", serien_id}});
    QHandeingabe->Open();
    QHandeingabe->FieldByName("DATUM").setDisplayFormat(QStringLiteral("dd.MM.yyyy hh.mm.ss"));
    DBGrid1->setDataSource(QHandeingabe.get());
    DBGrid1->setColumns({"DATUM", "SCHUSS_NR", "R_ALT", "R_NEU", "T_ALT", "T_NEU", "X_ALT", "X_NEU", "Y_ALT",
                         "Y_NEU", "PC_NAME"});
    DBNavigator1->setDataSource(QHandeingabe.get());
}

void TfrmSchussprotokoll::hideEvent(QHideEvent* e) {
    // Detached before the close, so that neither control is connected to a dataset while it
    // closes.
    DBGrid1->setDataSource(nullptr);
    DBNavigator1->setDataSource(nullptr);
    QHandeingabe->Close();
    QTeilnehmer->Close();
    QDialog::hideEvent(e);
}
