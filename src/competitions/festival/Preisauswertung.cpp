/*
 * Lets the user tick festival competitions in a grid and hands the ticked ids to a prize-list
 * report. The query is opened when the dialog is shown and closed when it is hidden; the ticks
 * live in the model's own set, not in the rows, so they outlast both. A click on a check box and a
 * call of SetAngehakt end in the same setter, and printing matches that set against the rows on
 * display. Grid and query tell each other about a change of row, with guards that end the exchange
 * once both agree.
 */
#include "competitions/festival/Preisauswertung.h"

#include "competitions/festival/FestPreise.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "platform/Messages.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

// The competitions' grid with a tick in the first column, kept by BEWERB_ID
// so that reading the rows again keeps them.
class TfrmPreisauswertung::Model : public data::DatasetModel {
public:
    using data::DatasetModel::DatasetModel;

    int idAt(int row) const {
        data::Dataset* ds = dataset();
        return ds->valueAt(row, ds->FieldByName("BEWERB_ID").Index()).toInt();
    }
    // An id that no row carries is still remembered; the loop then just has nothing to repaint.
    // The signal is needed because SetAngehakt changes ticks without any action in the view.
    void setTicked(int bewerbId, bool on) {
        if (on)
            ticked_.insert(bewerbId);
        else
            ticked_.remove(bewerbId);
        for (int row = 0; row < rowCount(); ++row)
            if (idAt(row) == bewerbId) emit dataChanged(index(row, 0), index(row, 0), {Qt::CheckStateRole});
    }
    bool ticked(int bewerbId) const { return ticked_.contains(bewerbId); }

    QVariant data(const QModelIndex& i, int role) const override {
        // Answering this role is what makes the view draw a box in the BEWERB_ID column; other
        // roles and columns still come from the dataset.
        if (role == Qt::CheckStateRole && i.isValid() && i.column() == 0)
            return ticked(idAt(i.row())) ? Qt::Checked : Qt::Unchecked;
        return data::DatasetModel::data(i, role);
    }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags f = data::DatasetModel::flags(i);
        // Without this flag the box would be drawn but the delegate would ignore clicks on it.
        if (i.isValid() && i.column() == 0) f |= Qt::ItemIsUserCheckable;
        return f;
    }
    bool setData(const QModelIndex& i, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !i.isValid() || i.column() != 0)
            return data::DatasetModel::setData(i, value, role);
        // Anything other than Qt::Checked removes the tick, a partial state included.
        setTicked(idAt(i.row()), value.toInt() == Qt::Checked);
        return true;
    }

private:
    QSet<int> ticked_;
};

TfrmPreisauswertung::TfrmPreisauswertung(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmPreisauswertung"));
    setWindowTitle(QStringLiteral("Preisauswertung"));
    bewerbe_ = data::Dataset::query(
        DM1->IBODatabase, QStringLiteral("select bezeichnung, bewerb_id, datum_von, datum_bis from bewerb "
                                         "where bew_art_id = 10 "
                                         "order by datum_von desc, datum_bis desc, bewerb_id desc"));
    bewerbe_->AfterOpen = [](data::Dataset& d) {
        const std::pair<const char*, const char*> labels[] = {
            {"BEWERB_ID", "ID"}, {"BEZEICHNUNG", "Bezeichnung"}, {"DATUM_VON", "Von"}, {"DATUM_BIS", "Bis"}};
        for (auto [feld, titel] : labels) {
            d.FieldByName(QString::fromLatin1(feld)).setDisplayLabel(QString::fromLatin1(titel));
        }
    };

    LabelBEWERBE = new QLabel(QStringLiteral("Bewerbe:"), this);
    LabelBEWERBE->setObjectName(QStringLiteral("LabelBEWERBE"));
    DBGridBEWERBE = new QTableView(this);
    DBGridBEWERBE->setObjectName(QStringLiteral("DBGridBEWERBE"));
    model_ = new Model(bewerbe_.get(), this);
    model_->setColumns({QStringLiteral("BEWERB_ID"), QStringLiteral("BEZEICHNUNG"),
                        QStringLiteral("DATUM_VON"), QStringLiteral("DATUM_BIS")});
    // The model has to be set before the connections below: setModel gives the view a new
    // selection model, and that is the object whose signal is needed.
    DBGridBEWERBE->setModel(model_);
    DBGridBEWERBE->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridBEWERBE->setSelectionMode(QAbstractItemView::SingleSelection);
    // This stops text editing only; check boxes still toggle, because the delegate handles them
    // apart from the edit triggers.
    DBGridBEWERBE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridBEWERBE->verticalHeader()->hide();
    DBGridBEWERBE->setMinimumSize(520, 260);
    LabelBEWERBE->setBuddy(DBGridBEWERBE);
    // The grid and the query share one current row.
    connect(DBGridBEWERBE->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Rows count from 0 and record numbers from 1, so row 0 becomes record 1. The
                // comparison with the current row keeps a change that came from the query from
                // being sent back to it.
                if (current.isValid() && bewerbe_->Active() && current.row() != bewerbe_->currentRow())
                    bewerbe_->setRecNo(current.row() + 1);
            });
    connect(model_, &data::DatasetModel::currentChanged, this, [this](int row) {
        if (row >= 0 && row != DBGridBEWERBE->currentIndex().row())
            DBGridBEWERBE->setCurrentIndex(model_->index(row, 0));
    });

    ButtonDRUCKEN = new QPushButton(QStringLiteral("Drucken"), this);
    ButtonDRUCKEN->setObjectName(QStringLiteral("ButtonDRUCKEN"));
    ButtonABBRUCH = new QPushButton(QStringLiteral("Abbruch"), this);
    ButtonABBRUCH->setObjectName(QStringLiteral("ButtonABBRUCH"));
    auto* knoepfe = new QHBoxLayout;
    knoepfe->addStretch();
    knoepfe->addWidget(ButtonDRUCKEN);
    knoepfe->addWidget(ButtonABBRUCH);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelBEWERBE);
    layout->addWidget(DBGridBEWERBE);
    layout->addLayout(knoepfe);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ButtonDRUCKEN, &QPushButton::clicked, this, &TfrmPreisauswertung::ButtonDRUCKENClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
    adjustSize();
    FormAsDialog(this);
}

TfrmPreisauswertung::~TfrmPreisauswertung() {
    // The query is a member and is destroyed before QObject deletes the child widgets. Detaching
    // the model first keeps the grid from asking for rows of a dataset that is gone.
    DBGridBEWERBE->setModel(nullptr);
}

void TfrmPreisauswertung::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}

void TfrmPreisauswertung::hideEvent(QHideEvent* e) {
    QDialog::hideEvent(e);
    FormClose();
}

void TfrmPreisauswertung::FormShow() {
    try {
        if (!bewerbe_->Active()) bewerbe_->Open();
    } catch (const std::exception& e) {
        ShowDataError(e);
        return;
    }
    // The name takes the width the other columns leave.
    if (model_->columnCount() > 1) DBGridBEWERBE->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // Opening the query does not by itself select a row in the grid, so the query's row is carried
    // over here; an empty result has none to select.
    if (bewerbe_->RecordCount() > 0) DBGridBEWERBE->setCurrentIndex(model_->index(bewerbe_->currentRow(), 0));
}

void TfrmPreisauswertung::FormClose() {
    bewerbe_->Close();
}

void TfrmPreisauswertung::SetAngehakt(int bewerbId, bool on) {
    model_->setTicked(bewerbId, on);
}

bool TfrmPreisauswertung::Angehakt(int bewerbId) const {
    return model_->ticked(bewerbId);
}

QList<int> TfrmPreisauswertung::AngehakteBewerbe() const {
    // Read row by row without moving the query, so the grid stays on its row.
    QList<int> ids;
    // Walking the rows instead of the set gives the grid's order and leaves out ticks whose
    // competition is no longer listed.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (model_->ticked(model_->idAt(row))) ids << model_->idAt(row);
    return ids;
}

void TfrmPreisauswertung::ButtonDRUCKENClick() {
    const QList<int> ids = AngehakteBewerbe();
    if (ids.isEmpty()) {
        platform::showError(QStringLiteral("Sie müssen mindestens einen Bewerb auswählen!"));
        return;
    }
    Drucken(ids);
}

void TfrmPreisauswertung::Drucken(const QList<int>& bewerbIds) {
    try {
        // The report is built inside the try as well, so an error while it gathers its data is
        // shown just like one during printing.
        TfrmReportPreisauswertung form(bewerbIds);
        form.Drucken();
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
}
