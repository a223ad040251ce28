/*
 * Replaces captions and texts by their second-language version from two datasets of DM1, which
 * fill themselves: a text not found is added with itself as its translation, ready to be edited
 * there. Every failure on the way ends in the original text, so callers need no error handling.
 * Lookups and additions move the cursor of these shared datasets.
 */
#include "core/datamodule/TranslateString.h"

#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "report/Band.h"
#include "report/Elements.h"
#include "report/Report.h"

// Both lookups return this text unchanged before they touch a dataset, so it is neither translated
// nor recorded.
const QString TranslationCreditCaption = QStringLiteral("Erstellt mit Zelvo");

namespace {

// Appends a new key; a failure (another workstation added it a moment
// earlier, a text too long for its key) is cancelled without a word.
void record(data::Dataset& ds, const QList<QPair<QString, QString>>& values) {
    try {
        ds.Append();
        for (const auto& v : values)
            ds.FieldByName(v.first).SetAsString(v.second);
        ds.Post();
    } catch (const std::exception&) {
        // Cancel may throw too, for instance after a failed Append; that must not reach the
        // caller, who still has its text to return.
        try {
            ds.Cancel();
        } catch (const std::exception&) {
        }
    }
}

// Opens the dataset on first use and leaves it open for later lookups.
bool usable(data::Dataset& ds) {
    if (!DM1 || !DM1->Connected()) return false;
    if (!ds.Active()) {
        try {
            ds.Open();
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

} // namespace

// A setting that cannot be read counts as switched off.
bool TranslationOn() {
    if (!ZelvoConfig) return false;
    try {
        return ZelvoConfig->GetUebersetzen();
    } catch (const std::exception&) {
        return false;
    }
}

// Does not ask TranslationOn() itself; TranslateReport does so once for the whole report. The key
// is maske and control, not the caption: once a row exists, its translation is returned even if
// the caption in code has changed since.
QString DoTranslation(const QString& maske, const QString& control, const QString& caption) {
    if (maske.isEmpty() || control.isEmpty() || caption.isEmpty() || caption == TranslationCreditCaption)
        return caption;
    if (!DM1) return caption;
    data::Dataset& ds = DM1->TUebersetzung;
    if (!usable(ds)) return caption;
    try {
        if (ds.Locate(QStringLiteral("MASKE;CONTROL"), QVariantList{maske, control})) {
            const QString second = ds.FieldByName(QStringLiteral("TEXT_SPRACHE2")).AsString();
            return second.isEmpty() ? caption : second;
        }
    } catch (const std::exception&) {
        // After a failed lookup it is unknown whether the row exists, so none is added.
        return caption;
    }
    record(ds, {{QStringLiteral("MASKE"), maske},
                {QStringLiteral("CONTROL"), control},
                {QStringLiteral("TEXT_SPRACHE1"), caption},
                {QStringLiteral("TEXT_SPRACHE2"), caption}});
    return caption;
}

// Labels without a name are left out, as the name is their key in the table.
void TranslateReport(const QString& maske, report::Report& report) {
    if (maske.isEmpty() || !TranslationOn()) return;
    for (report::Band* band : report.bands())
        for (report::Element* e : band->elements())
            if (auto* l = dynamic_cast<report::Label*>(e); l && !l->name().isEmpty())
                l->setText(DoTranslation(maske, l->name(), l->caption()));
}

// Here the text itself is the key, so one row serves every place that uses the same wording.
QString TranslateString(const QString& text) {
    if (text.isEmpty() || text == TranslationCreditCaption || !DM1 || !TranslationOn()) return text;
    data::Dataset& ds = DM1->TUebersetzung_Text;
    if (!usable(ds)) return text;
    try {
        if (ds.Locate(QStringLiteral("TEXT_SPRACHE1"), text)) {
            const QString second = ds.FieldByName(QStringLiteral("TEXT_SPRACHE2")).AsString();
            return second.isEmpty() ? text : second;
        }
    } catch (const std::exception&) {
        return text;
    }
    record(ds, {{QStringLiteral("TEXT_SPRACHE1"), text}, {QStringLiteral("TEXT_SPRACHE2"), text}});
    return text;
}
