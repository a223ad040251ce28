#pragma once
// Second wording of the texts: captions by (form, control) in UEBERSETZUNG,
// message texts in UEBERSETZUNG_TEXT. Only while the setting UEBERSETZEN is
// on; every caption and text met for the first time is recorded with both
// wordings equal, so the tables fill themselves as the program is used. The
// walk over a form's widgets that applies the captions is TranslateForm.h.
#include <QString>

namespace report {
class Report;
}

// The footer caption that is never translated nor recorded.
extern const QString TranslationCreditCaption;

// The settings object exists and UEBERSETZEN is on.
bool TranslationOn();
// The second wording of one caption (recorded when new); the caption itself otherwise.
QString DoTranslation(const QString& maske, const QString& control, const QString& caption);
// The labels of a report, under the given name.
void TranslateReport(const QString& maske, report::Report& report);
QString TranslateString(const QString& text);
