#pragma once
// Values a data-aware control holds and its dataset's row does not have yet
// (a text being typed): every Post and CheckBrowseMode of a dataset in edit
// or insert state first lets the controls write them, also while the
// controls are disabled. So a post never misses what was typed, a row made
// modified only by a typed value is posted rather than cancelled when it is
// left, and a value the field refuses stops the post with its message and
// leaves the row in edit. The controls' library registers how they write.
namespace data {

class Dataset;

// Writes the pending values of the dataset's controls; errors pass on.
void UpdateRecord(Dataset& dataset);
// The controls' side of UpdateRecord (one handler for the process).
void setUpdateRecordHandler(void (*handler)(Dataset& dataset));

} // namespace data
