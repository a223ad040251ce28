/*
 * Turns the current series row into a filled shot sheet and sends it to preview or printer. The
 * preparation recalculates and posts the row first, then copies rings, name, average and logo into
 * the sheet and hides what does not apply to this series. The printing step runs the report and
 * afterwards returns the row to edit state, on success and on failure alike. Both steps share the
 * series data set and the settings in cfg_rec.
 */
#include "marpel/Main.h"

#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "data/Error.h"
#include "data/NumberFormat.h"
#include "marpel/ReportSchussblatt.h"
#include "marpel/config.h"
#include "marpel/dm.h"
#include "platform/Messages.h"
#include "report/Elements.h"
#include "report/Report.h"

#include <QFileInfo>
#include <QImage>
#include <QPalette>

#include <cmath>

namespace marpel {

namespace {

// Returned by reference so that the setter can assign through it. Null means that no other printer
// was set.
QPrinter*& printerOverride() {
    static QPrinter* p = nullptr;
    return p;
}

data::Field& feld(data::Dataset& ds, const QString& name) {
    return ds.FieldByName(name);
}

// Inner tens mean something only on the targets scored in tenths.
bool mitInnenzehnern(const QString& kurzbez) {
    return kurzbez == QLatin1String("LG") || kurzbez == QLatin1String("KK") || kurzbez == QLatin1String("LP");
}

} // namespace

// Only the pointer is kept, so the printer must outlive the printing; null goes back to the
// default printer.
void SetSchussblattPrinterForTesting(QPrinter* printer) {
    printerOverride() = printer;
}

// Leaves the row posted and out of edit state; a caller that wants editing to go on must call Edit
// itself, as DruckeSchussblatt does. The returned sheet belongs to the caller.
std::unique_ptr<TfrmReportSchussblatt> TfrmMain::SchussblattVorbereiten() {
    data::Dataset& s = DM1->TSerien;
    data::Dataset& st = DM1->TScheibenTypen;
    // Comes before Post so that the recalculation still meets the row in edit state.
    BerechneSerie();
    auto sheet = std::make_unique<TfrmReportSchussblatt>(s);
    s.Post();
    report::Report& report = sheet->RLReport();
    InitSchussBild(report);

    const QColor normal = QPalette().color(QPalette::WindowText);
    // Keeps the shot count within the fields X1 to X60: a stored 75 becomes 60 and a negative
    // count 0.
    const int anzahl = std::clamp(feld(s, QStringLiteral("SCHUSS")).AsInteger(), 0, 60);
    // Locate also moves the target type table to the matching row, from which the values below are
    // read. With the preview off or no matching type the block is skipped, and the IZ colours stay
    // as built.
    if (cfg_rec.vorschau &&
        st.Locate(QStringLiteral("SCHEIBENTYPEN_NR"), feld(s, QStringLiteral("SCHEIBENTYP_NR")).Value())) {
        auto bild = std::make_unique<SchussArray>();
        InitSchussDaten(*bild);
        for (int i = 1; i <= anzahl; ++i) {
            schuss& b = (*bild)[i];
            b.x = feld(s, QStringLiteral("X%1").arg(i)).AsFloat();
            b.y = feld(s, QStringLiteral("Y%1").arg(i)).AsFloat();
            b.ring = feld(s, QStringLiteral("R%1").arg(i)).AsFloat();
            b.teiler = feld(s, QStringLiteral("T%1").arg(i)).AsFloat();
        }
        const QString kurzbez = feld(st, QStringLiteral("KURZBEZ")).AsString();
        // White on white paper makes caption and count disappear for the other targets.
        const QColor iz = mitInnenzehnern(kurzbez) ? normal : QColor(Qt::white);
        sheet->RLLabelIZ->setColor(iz);
        sheet->RLDBTextANZ_IZ->setColor(iz);
        // The picture follows the settings as they are stored now; nothing is
        // scaled by the competition program's rifle and pistol settings.
        LoadConfig();
        SchussBildMassstab massstab;
        massstab.skalieren = false;
        massstab.faktor = 1;
        massstab.winkel = cfg_rec.winkel_band;
        SchussBild(report, *bild, anzahl, feld(s, QStringLiteral("SCHEIBENART")).AsInteger(),
                   feld(st, QStringLiteral("MAXIMAL")).AsInteger(),
                   feld(st, QStringLiteral("DIFFERENZ")).AsInteger(),
                   feld(st, QStringLiteral("MAX_RINGE")).AsInteger(),
                   feld(st, QStringLiteral("FAKTOR")).AsFloat(),
                   feld(st, QStringLiteral("FAKTOR_DISAG")).AsFloat(), kurzbez, massstab);
    }
    sheet->RLDBTextVEREIN->setColor(feld(s, QStringLiteral("VEREIN")).AsString().isEmpty() ? QColor(Qt::white)
                                                                                           : normal);
    sheet->RLLabelNAME->setText(feld(s, QStringLiteral("NAME")).AsString());

    // Only "J" switches tenths on; any other text, empty included, gives whole numbers. Rings and
    // sums take the same flag, so a row and its sum agree in format.
    const bool zehntel = feld(s, QStringLiteral("ZEHNTEL")).AsString() == QLatin1String("J");
    for (int i = 1; i <= 60; ++i)
        FormatRingLabel(*sheet->RLLabelR[size_t(i)], feld(s, QStringLiteral("R%1").arg(i)).AsFloat(),
                        zehntel);
    sheet->setSummenMaske(zehntel);

    // Rows 5 and 6 with their sums and the total of 60 appear from 60 shots on; a series of 40
    // loses them as a block.
    const bool sechzig = feld(s, QStringLiteral("SCHUSS")).AsInteger() > 59;
    QList<report::TextElement*> zeilen56 = {sheet->RLDBTextSUMME[5], sheet->RLDBTextSUMME[6],
                                            sheet->RLDBTextSUMME60};
    for (int i = 41; i <= 60; ++i)
        zeilen56 << sheet->RLLabelR[size_t(i)];
    for (report::TextElement* e : zeilen56) {
        if (!sechzig) e->setColor(Qt::white);
        e->setVisible(sechzig);
    }
    sheet->RLLabelZEILE5->setVisible(sechzig);
    sheet->RLLabelZEILE6->setVisible(sechzig);

    const int schussGesamt = feld(s, QStringLiteral("SCHUSS")).AsInteger();
    // Guards the division; without shots the average stays empty. With a sum of 570 and 60 shots
    // the label shows 9.5 with two decimals.
    if (schussGesamt > 0)
        sheet->RLLabelSCHNITT->setText(data::formatNumberMask(
            feld(s, QStringLiteral("SUMME60")).AsFloat() / schussGesamt, QStringLiteral("#0.00")));

    // 9999.9 stands for no Teiler.
    const bool teiler = std::nearbyint(feld(s, QStringLiteral("BESTER_TEILER")).AsFloat()) != 10000;
    // Rounding avoids an exact comparison of fractions: 9999.9 becomes 10000 and hides caption and
    // value, 12.3 becomes 12 and shows them.
    sheet->RLDBTextBESTER_TEILER->setVisible(teiler);
    sheet->RLLabelBESTER_TEILER->setVisible(teiler);

    // A missing or unreadable logo does not stop the sheet; its place just stays empty.
    if (!cfg_rec.logo.isEmpty() && QFileInfo(cfg_rec.logo).isFile()) {
        const QImage logo(cfg_rec.logo);
        if (!logo.isNull()) sheet->RLImageLOGO->setImage(logo);
    }
    return sheet;
}

void TfrmMain::DruckeSchussblatt() {
    data::Dataset& s = DM1->TSerien;
    try {
        // The sheet lives inside the try block, so it and its report are gone before the row is
        // edited again, also when an exception unwinds.
        std::unique_ptr<TfrmReportSchussblatt> sheet = SchussblattVorbereiten();
        report::Report& report = sheet->RLReport();
        // Straight to the default printer: no printer dialog.
        report.setPrintDialog(false);
        if (printerOverride()) report.setPrinter(printerOverride());
        report.run(cfg_rec.vorschau, this);
    } catch (...) {
        // The row goes back into edit state whatever failed, so the ring
        // edits keep writing into it.
        if (s.Active() && s.State() == data::DatasetState::Browse) {
            s.First();
            s.Edit();
        }
        // Passes the same exception on, so the caller still learns of the failure.
        throw;
    }
    // The report was fed from this same data set, so the cursor is set back to the first row
    // before editing.
    s.First();
    s.Edit();
}

} // namespace marpel
