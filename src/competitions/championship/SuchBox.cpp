/*
 * Keeps a combo box and a dataset's current row in step, both ways. A change reported by the data
 * link runs follow, which sets the index or refills the list; a user's choice runs chosen, which
 * moves the dataset. List order is row order, so index i stands for record i + 1, and following_
 * keeps follow from acting while the list is being set.
 */
#include "competitions/championship/SuchBox.h"

#include "competitions/championship/Guarded.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"

#include <QCompleter>

TDBSearchComboBox::TDBSearchComboBox(QWidget* parent) : QComboBox(parent), link_(std::make_unique<TDataLink>()) {
    link_->OnDataChange = [this] { follow(); };
    connect(this, &QComboBox::activated, this, [this](int i) { guarded([&] { chosen(i); }); });
}

TDBSearchComboBox::~TDBSearchComboBox() {
    link_->setDataSource(nullptr);
}

void TDBSearchComboBox::setListSource(data::Dataset* dataset, const QString& field) {
    link_->setDataSource(nullptr);
    field_ = field;
    link_->setDataSource(dataset);
    fill();
}

data::Dataset* TDBSearchComboBox::ListSource() const {
    return link_->DataSource();
}

void TDBSearchComboBox::setSearchable(bool on) {
    setEditable(on);
    // QComboBox has a completer only while it is editable, so the lines below must not run
    // otherwise.
    if (!on) return;
    // With another policy Enter could add the typed text as an entry that has no row behind it.
    setInsertPolicy(QComboBox::NoInsert);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
}

void TDBSearchComboBox::fill() {
    following_ = true;
    clear();
    data::Dataset* ds = link_->DataSource();
    if (ds && ds->Active()) {
        const int column = ds->FieldNames().indexOf(field_.toUpper());
        for (int r = 0; column >= 0 && r < ds->RecordCount(); ++r) addItem(ds->valueAt(r, column).toString());
        setCurrentIndex(ds->RecNo() - 1);
    }
    following_ = false;
}

void TDBSearchComboBox::follow() {
    data::Dataset* ds = link_->DataSource();
    if (following_) return;
    if (!ds || !ds->Active() || ds->RecordCount() != count()) {
        fill();
        return;
    }
    following_ = true;
    setCurrentIndex(ds->RecNo() - 1);
    following_ = false;
}

void TDBSearchComboBox::chosen(int index) {
    data::Dataset* ds = link_->DataSource();
    // The index comes from the list as last filled, so it is checked against the rows the dataset
    // has now.
    if (!ds || !ds->Active() || index < 0 || index >= ds->RecordCount()) return;
    ds->setRecNo(index + 1);
}
