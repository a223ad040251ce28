/*
 * Configures the championship sheet for the two kinds of round sheet and reads the totals that the
 * three-position one prints. The constructors look at DM1 as they run and pass on a null table
 * without it. The total labels start out empty; setPositionen fills them from what
 * LesePositionssummen collected.
 */
#include "competitions/league/ReportRundenSchussblatt.h"

#include "core/datamodule/dm.h"
#include "data/Query.h"
#include "report/Band.h"
#include "report/Elements.h"
#include "report/Report.h"

#include <QLocale>

TfrmReportRundenSchussblatt::TfrmReportRundenSchussblatt(QObject* owner)
    : TfrmReportMeisterSchussblatt(owner, Form{DM1 ? &DM1->TDurchgang2 : nullptr, 6, true}) {
    setObjectName(QStringLiteral("frmReportRundenSchussblatt"));
}

Positionssummen LesePositionssummen(TDM1& dm, int bewerbId, int teilnehmerId) {
    Positionssummen p;
    // The sort decides between rows of the same position, as a later one overwrites the earlier:
    // with 280 in round 2 and 290 in round 5, both named Liegend, the result is 290, not 570.
    data::Query q(dm.IBODatabase, "select u.bezeichnung, d.summe60 from durchgang2 d join unterbewerb u "
                                  "on u.bewerb_id = d.bewerb_id and u.unterbewerb_id = d.unterbewerb_id "
                                  "where d.bewerb_id = :BEWERB_ID and d.teilnehmer_id = :TEILNEHMER_ID "
                                  "order by d.unterbewerb_id");
    q.bind("BEWERB_ID", bewerbId);
    q.bind("TEILNEHMER_ID", teilnehmerId);
    q.exec();
    while (q.next()) {
        // Apart from case the whole name has to match, so a round named "Liegend 1" counts for no
        // position.
        const QString name = q.value(0).toString().toUpper();
        const double summe = q.value(1).toDouble();
        if (name == QLatin1String("LIEGEND"))
            p.liegend = summe;
        else if (name == QLatin1String("STEHEND"))
            p.stehend = summe;
        else if (name == QLatin1String("KNIEND"))
            p.kniend = summe;
    }
    return p;
}

TfrmReportDreistellungSchussblatt::TfrmReportDreistellungSchussblatt(QObject* owner)
    : TfrmReportMeisterSchussblatt(owner, Form{DM1 ? &DM1->TDurchgang2 : nullptr, 4, true}) {
    setObjectName(QStringLiteral("frmReportDreistellungSchussblatt"));
    klassenZehntel_ = false;
    RLLabelBESTE_TEILER->setText(QStringLiteral("Bester Teiler"));
    RLDBTextSCHLECKER2->setVisible(false);
    // The totals per position where a sheet of six rows has rows 5 and 6.
    report::Band& band = ergebnisBand();
    // Four rows of 20 below 24 end at 104, so captions start at 108 and values at 126; the columns
    // begin at 40, 150, 260 and 370.
    const double top = 24 + 4 * 20 + 4, left = 40, breite = 110;
    const char* const captions[] = {"Liegend", "Stehend", "Kniend", "Gesamt"};
    // Keep the order of captions: index i ties a caption to the field that receives its value
    // label.
    report::Label** values[] = {&RLLabelLIEGEND, &RLLabelSTEHEND, &RLLabelKNIEND, &RLLabelGESAMT};
    for (int i = 0; i < 4; ++i) {
        auto& caption =
            band.addLabel({left + i * breite, top, breite - 10, 18}, QString::fromLatin1(captions[i]));
        caption.setBold(i == 3);
        auto& value = band.addLabel({left + i * breite, top + 18, breite - 10, 18}, {});
        value.setName(QStringLiteral("RLLabel") + QString::fromLatin1(captions[i]).toUpper());
        value.setBold(i == 3);
        *values[i] = &value;
    }
}

void TfrmReportDreistellungSchussblatt::setPositionen(const Positionssummen& p) {
    // 1150 prints without a thousands mark, and 290.0 as 290.
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    auto text = [&locale](double v) { return locale.toString(v, 'g', QLocale::FloatingPointShortest); };
    RLLabelLIEGEND->setText(text(p.liegend));
    RLLabelSTEHEND->setText(text(p.stehend));
    RLLabelKNIEND->setText(text(p.kniend));
    RLLabelGESAMT->setText(text(p.gesamt()));
}
