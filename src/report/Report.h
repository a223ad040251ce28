#pragma once
// A band report. Each page: page header, on the first page the title, column
// header, then group headers, detail bands per record, group footers and at
// the end the summary, as far as they fit; the page footer at the bottom.
//
//   report::Report r("Gesamtauswertung");
//   r.setMargins({15, 10, 10, 10});
//   auto& head = r.addBand(report::BandType::PageHeader, 40);
//   head.addLabel({0, 0, r.bodyWidth(), 20}, "Gesamtliste").setBold(true);
//   auto& klasse = r.addGroup("TURNIERKLASSEN_ID");
//   klasse.addHeader(20).addField({0, 0, 300, 20}, "DISZIPLIN");
//   auto& row = r.addBand(report::BandType::Detail, 16);
//   row.addField({30, 0, 200, 16}, "NAME");
//   row.addNumber({400, 0, 60, 16}, "SUMME60", 1);
//   r.addBand(report::BandType::PageFooter, 20).addSystemText({0, 0, r.bodyWidth(), 20}, "Seite {page} von {pages}");
//   r.setRowSource(&source);
//   r.setAfterPrint([&](report::Report& rep) { store(rep.prepared().toStream()); });
//   r.run(vorschau);
#include "report/Band.h"
#include "report/PreparedReport.h"
#include "report/RowSource.h"

#include <QDateTime>
#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace report {

class Report {
public:
    using Hook = std::function<void(Report& report)>;

    explicit Report(const QString& title = {});
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString title() const;
    void setTitle(const QString& title);

    // Paper and margins (millimetres). Default: A4 portrait, 10 mm all round.
    void setPageSize(QPageSize::PageSizeId id);
    void setCustomPageSize(const QSizeF& millimetres);
    void setOrientation(QPageLayout::Orientation orientation);
    void setMargins(const QMarginsF& millimetres);
    QMarginsF margins() const;
    const PageSetup& pageSetup() const;
    QSizeF pageSize() const;  // report units
    QRectF bodyRect() const;  // the page inside the margins, report units
    double bodyWidth() const { return bodyRect().width(); }

    // Font of text elements that have none of their own (default DejaVu Sans 10 pt).
    QFont defaultFont() const;
    void setDefaultFont(const QFont& font);

    // Any band but group headers and footers (those come from addGroup).
    Band& addBand(BandType type, double height = 0, const QString& name = {});
    // Groups nest in the order they are added, the first is the outermost.
    Group& addGroup(const QString& keyField);
    Group& addGroup(const QStringList& keyFields);
    Group& addGroup(Group::KeyFunction key);
    QList<Band*> bands() const;  // all, group bands included
    QList<Band*> bands(BandType type) const;
    Band* band(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    QList<Group*> groups() const;

    // Records: a row source (not owned, or owned), or a callback. Without any,
    // the report has one record: its detail bands print once.
    void setRowSource(RowSource* source);
    void setRowSource(std::unique_ptr<RowSource> source);
    void setRowCallback(CallbackRowSource::Fetch fetch, CallbackRowSource::Value value = {});
    RowSource* rowSource() const;

    // A field of the current record. In group footers and the summary it reads
    // the last record of the closing group or of the report, although the row
    // source has moved on. Null when there is no record.
    QVariant value(const QString& fieldName) const;

    // State while the pages are laid out, for hooks.
    int pageNumber() const;
    int recordNumber() const;  // 1-based, counting every record read
    QDateTime printDate() const;
    bool isLayingOut() const;
    // Pages of the last layout.
    int pageCount() const;

    // Called before the layout starts, at the start of every page (before its
    // header) and once the pages are laid out by run() (before the preview
    // shows or the printer prints).
    void setBeforePrint(Hook hook);
    void setPageStarting(Hook hook);
    void setAfterPrint(Hook hook);

    // Lays the pages out; hooks run, the after-print hook does not.
    const PreparedReport& prepare();
    const PreparedReport& prepared() const;

    // Direct printing goes to this printer (default: the system's default
    // printer) without asking; the printer dialog comes first only when
    // switched on, for a print that asks for it.
    void setPrinter(QPrinter* printer);
    void setPrintDialog(bool show);
    // The preview offers saving as HTML too.
    void setHtmlExport(bool on);

    // Preview (modal, with print and PDF) or print directly. Lays out, fires the
    // after-print hook once, then shows or prints. False when the user cancels
    // the printer dialog (nothing is laid out then) or the printer failed: that
    // is noted for the user (PrintFailures.h) and does not throw, so that the
    // caller writes the list's other outputs.
    bool run(bool preview, QWidget* parent = nullptr);

private:
    friend class detail::Engine;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Direct prints of reports without a printer of their own go to this one
// instead of the system's default printer (tests; nullptr: the default again).
void setDefaultPrinterForTesting(QPrinter* printer);

} // namespace report
