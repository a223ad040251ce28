#pragma once
// Small steps on a dataset that the data module's rules, look-ups and
// maintenance share: appending a whole row, and refreshing a list that is
// only being browsed.
#include "data/Dataset.h"
#include "data/Field.h"

namespace dmsteps {

// A row appended and posted (the dataset opened first when it is closed);
// one that cannot be posted is cancelled before the error goes on, so that
// no later post writes it.
template <class Fill> void appendAndPost(data::Dataset& ds, Fill fill) {
    if (!ds.Active()) ds.Open();
    ds.Append();
    try {
        fill();
        ds.Post();
    } catch (...) {
        if (ds.State() == data::DatasetState::Insert) ds.Cancel();
        throw;
    }
}

// Whether a row is being edited or inserted.
inline bool editing(const data::Dataset& ds) {
    return ds.State() == data::DatasetState::Edit || ds.State() == data::DatasetState::Insert;
}

// A field by a name written in code.
inline data::Field& feld(data::Dataset& ds, const char* name) { return ds.FieldByName(QString::fromLatin1(name)); }

// Reads the rows anew unless the dataset is closed or a row is being edited.
inline void refreshIfBrowsing(data::Dataset& ds) {
    if (ds.Active() && ds.State() == data::DatasetState::Browse) ds.Refresh();
}

} // namespace dmsteps
