#pragma once
// What the score-sheet tests of the result dialogs share: honour targets with
// their shots for the honour lines, and closing the sheet's preview after a
// look at the sheet.
#include "TestSupport.h"

#include "data/Connection.h"
#include "report/PreviewDialog.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>

#include <functional>

namespace schussblatt {

// Honour target `id` of competition 1 with the Teiler scoring `wertArt`.
inline void ehrenbewerb(data::Connection& c, int id, int wertArt, const QString& titel) {
    c.execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
              "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
              "ehren_anzahl_gesamt, faktor_pistole) values (1, :E, :N, 1, 1, 1, :ART, '+', 1, 2, 1)",
              {{"E", id}, {"N", titel}, {"ART", wertArt}});
}

// Shots of participant 2 on that honour target, with these Teilers.
inline void ehrenschuesse(data::Connection& c, int ehrenbewerbId, const QList<double>& teiler) {
    int nr = 0;
    for (double t : teiler)
        c.execute("insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, t, x, y) "
                  "values (1, :E, 2, :N, 10, :T, 1, 1)",
                  {{"E", ehrenbewerbId}, {"N", ++nr}, {"T", t}});
}

// Closes the preview when it appears, after `look` saw the sheet that
// `sheet` gives while it runs.
template <class Sheet> void beimVorschau(std::function<Sheet*()> sheet, std::function<void(Sheet&)> look) {
    testsupport::whenModal<report::PreviewDialog>([sheet, look](report::PreviewDialog* preview) {
        if (look) {
            Sheet* s = sheet();
            EXPECT_NE(s, nullptr);
            if (s) look(*s);
        }
        preview->reject();
    });
}

} // namespace schussblatt
