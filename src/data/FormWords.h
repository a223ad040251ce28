#pragma once
// How the forms name what the data layer reports: the data layer knows
// tables and columns ("VEREIN_ID"), the user knows the form's caption and the
// labels beside its controls ("Verein"). The controls' library registers one
// handler for the process; without one (or when it knows nothing) the data
// layer falls back to its own names.
#include <QString>

namespace data {

class Dataset;
class Field;

struct FormWords {
    // The caption of the form that shows the dataset; empty when none does.
    QString (*rowCaption)(Dataset& dataset) = nullptr;
    // The label a form gives the field's control; empty when there is none.
    QString (*fieldCaption)(Dataset& dataset, const Field& field) = nullptr;
};

void setFormWords(const FormWords& words);

} // namespace data
