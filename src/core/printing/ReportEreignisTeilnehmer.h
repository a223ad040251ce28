#pragma once
// The list "Ereignisteilnehmer": the members linked to any of the events,
// without the deceased ("V"), the ignored ("I") and those without a status,
// each once, by name and birth date; the logo of the setting LOGO; its CSV
// copy "EREIGNISTEILNEHMER.CSV". It is not stored in REPORT_LOG.
#include "core/printing/printhelper.h"

#include <QList>

StandardList BuildEreignisTeilnehmer(const QList<int>& ereignisIds);
