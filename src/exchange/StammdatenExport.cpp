/*
 * Shows the members in a read-only grid and writes that grid to a file in the format its name asks
 * for. The constructor builds the widgets and opens the query through FormShow(); the export
 * button then hands grid and file name to the matching writers. The HTML, Word and Excel writers
 * take titles and cell texts from the grid, not from the database, and send them through save(),
 * which replaces the target only after the whole content was written. Failures travel as
 * exceptions to the button's handler, which turns them into a message. FormClose() detaches the
 * grid before the query it reads from is destroyed.
 */
#include "exchange/StammdatenExport.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/masterdata/FrameSchuetzen.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "platform/Messages.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>
#include <QXmlStreamWriter>

#include <exception>
#include <functional>
#include <stdexcept>

namespace {

// Serves both as the select list and as the grid's columns, so a name added here must exist in
// schuetzen_v1, and the order here is the order on screen.
const QStringList kColumns{"SCHUETZEN_ID", "ZUNAME",    "VORNAME",   "GEB_DATUM", "ANREDE",
                           "TITEL",        "STRASSE",   "NATION",    "PLZ",       "ORT",
                           "TEL_PRIVAT",   "TEL_FIRMA", "ERF_DATUM", "AEN_DATUM", "VEREIN",
                           "BANK",         "BLZ",       "KTO_NR",    "ABBUCHER",  "SCHUETZEN_NUMMER",
                           "FAX",          "MOBIL",     "EMAIL",     "STATUS"};

// Characters XML 1.0 cannot hold become blanks.
QString xmlText(const QString& text) {
    QString out = text;
    // Tab, line feed and carriage return are the control characters XML allows and stay. Each
    // other one is replaced by one blank, so the length is kept: A, 0x01, B becomes "A B".
    for (QChar& c : out)
        if (c.unicode() < 0x20 && c != '\t' && c != '\n' && c != '\r') c = ' ';
    return out;
}

// QSaveFile writes to a temporary file and puts it in the target's place on commit(). If write
// throws, f is destroyed without a commit, and a file already there stays as it was.
void save(const QString& fileName, const std::function<void(QIODevice&)>& write) {
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(fileName).toStdString());
    write(f);
    // commit() also fails when an earlier write to f failed, so the writers need not check each
    // out.write().
    if (!f.commit())
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(fileName).toStdString());
}

// The grid as an HTML table; head: what goes into the document's head
// besides the title, body: the class of the body's one division.
void htmlTable(const TDBGrid& grid, QIODevice& out, const QString& head, const QString& division) {
    QByteArray b = "<html";
    // A division marks the Word form: it adds the Office namespaces here and the div around the
    // table below. An empty one gives plain HTML.
    if (!division.isEmpty())
        b += " xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
             "xmlns:w=\"urn:schemas-microsoft-com:office:word\" xmlns=\"http://www.w3.org/TR/REC-html40\"";
    b += ">\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title>Grid to "
         "HTML "
         "Export</title>\n" +
         head.toUtf8() + "</head>\n<body>\n";
    if (!division.isEmpty()) b += "<div class=\"" + division.toUtf8() + "\">\n";
    b += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
    // Control characters are replaced first, then the characters HTML reserves are escaped, so
    // that a text holding "<" cannot open a tag. The bytes are UTF-8, as the meta line declares.
    for (const QString& t : GridTitles(grid))
        b += "<th>" + xmlText(t).toHtmlEscaped().toUtf8() + "</th>";
    b += "</tr>\n";
    out.write(b);
    // Each row is written out by itself, so a long list is not gathered in memory as one document.
    for (int r = 0; r < grid.model()->rowCount(); ++r) {
        QByteArray row = "<tr>";
        for (const QString& t : GridRowTexts(grid, r))
            row += "<td>" + xmlText(t).toHtmlEscaped().toUtf8() + "</td>";
        row += "</tr>\n";
        out.write(row);
    }
    b = "</table>\n";
    if (!division.isEmpty()) b += "</div>\n";
    b += "</body>\n</html>\n";
    out.write(b);
}

} // namespace

namespace gridexport {

void Html(const TDBGrid& grid, const QString& fileName) {
    save(fileName, [&](QIODevice& out) { htmlTable(grid, out, {}, {}); });
}

void Word(const TDBGrid& grid, const QString& fileName) {
    save(fileName, [&](QIODevice& out) {
        // The class name must match the @page name in the style, or the page setup does not reach
        // the table. 841.9 by 595.3 points is A4 lying on its side: 297 mm / 25.4 * 72 = 841.9.
        htmlTable(grid, out,
                  "<style>\n@page Section1 { size: 841.9pt 595.3pt; mso-page-orientation: landscape; "
                  "margin: 2cm; }\ndiv.Section1 { page: Section1; }\n</style>\n",
                  "Section1");
    });
}

void Excel(const TDBGrid& grid, const QString& fileName) {
    save(fileName, [&](QIODevice& out) {
        QXmlStreamWriter x(&out);
        x.writeStartDocument();
        // Tells Office which program the XML belongs to; it has to stand before the root element.
        x.writeProcessingInstruction("mso-application", "progid=\"Excel.Sheet\"");
        const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
        const QString xl = QStringLiteral("urn:schemas-microsoft-com:office:excel");
        // The same namespace is declared as default and as ss, because a default namespace does
        // not cover attributes: elements can go without a prefix, while Name and Type need one.
        x.writeDefaultNamespace(ss);
        x.writeNamespace(ss, "ss");
        x.writeNamespace(xl, "x");
        x.writeStartElement(ss, "Workbook");
        x.writeStartElement(ss, "Worksheet");
        x.writeAttribute(ss, "Name", "Stammdaten");
        x.writeStartElement(ss, "Table");
        // Titles and data rows share this form. The cells nest as Row, Cell, Data, and each start
        // needs its own end.
        auto row = [&](const QStringList& cells) {
            x.writeStartElement(ss, "Row");
            for (const QString& c : cells) {
                x.writeStartElement(ss, "Cell");
                x.writeStartElement(ss, "Data");
                // Typed as text throughout, so that a postal code such as 01234 keeps its leading
                // zero.
                x.writeAttribute(ss, "Type", "String");
                x.writeCharacters(xmlText(c));
                x.writeEndElement();
                x.writeEndElement();
            }
            x.writeEndElement();
        };
        row(GridTitles(grid));
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            row(GridRowTexts(grid, r));
        x.writeEndElement(); // Table
        x.writeStartElement(xl, "WorksheetOptions");
        x.writeStartElement(xl, "PageSetup");
        x.writeEmptyElement(xl, "Layout");
        // The tag of an empty element stays open until the next element is written, so the
        // attribute still lands on Layout.
        x.writeAttribute(xl, "Orientation", "Landscape");
        x.writeEndElement();
        x.writeEndElement();
        x.writeEndElement(); // Worksheet
        x.writeEndElement(); // Workbook
        x.writeEndDocument();
        // The stream writer records a failed write instead of throwing. Throwing here leaves
        // save() before its commit.
        if (x.hasError()) throw std::runtime_error("SpreadsheetML");
    });
}

} // namespace gridexport

TfrmStammdatenExport::TfrmStammdatenExport(QWidget* parent) : QDialog(parent) {
    setObjectName("frmStammdatenExport");
    setWindowTitle("Stammdaten exportieren");
    setFixedSize(900, 560);
    auto* v = new QVBoxLayout(this);
    DBGridSCHUETZEN = new TDBGrid(this);
    DBGridSCHUETZEN->setObjectName("DBGridSCHUETZEN");
    DBGridSCHUETZEN->setReadOnly(true);
    DBGridSCHUETZEN->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->addWidget(DBGridSCHUETZEN, 1);
    auto* file = new QHBoxLayout;
    file->addWidget(new QLabel("Datei:", this));
    EditDATEI = new QLineEdit(this);
    EditDATEI->setObjectName("EditDATEI");
    file->addWidget(EditDATEI, 1);
    auto* choose = new QToolButton(this);
    choose->setText("...");
    file->addWidget(choose);
    v->addLayout(file);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ButtonEXPORT = new QPushButton("Exportieren", this);
    ButtonEXPORT->setObjectName("ButtonEXPORT");
    ButtonABBRUCH = new QPushButton("Abbruch", this);
    ButtonABBRUCH->setObjectName("ButtonABBRUCH");
    buttons->addWidget(ButtonEXPORT);
    buttons->addWidget(ButtonABBRUCH);
    v->addLayout(buttons);
    connect(choose, &QToolButton::clicked, this, &TfrmStammdatenExport::chooseFile);
    connect(ButtonEXPORT, &QPushButton::clicked, this, &TfrmStammdatenExport::BttonEXPORTClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
    // Runs however the dialog ends, accepted or rejected, and releases the query even if the
    // dialog object lives on.
    connect(this, &QDialog::finished, this, [this] { FormClose(); });
    // Last, because it needs the grid created above.
    FormShow();
}

TfrmStammdatenExport::~TfrmStammdatenExport() {
    // Covers a dialog destroyed without having finished. The grid is a child widget and outlives
    // the member query_, so it must let go of the dataset here; after an earlier FormClose() this
    // does nothing.
    FormClose();
}

void TfrmStammdatenExport::FormShow() {
    // An open query is kept, so repeated calls neither read the members again nor replace the
    // dataset under the grid.
    if (query_) return;
    // AUSWEISNUMMER is read, not shown.
    query_ = data::Dataset::query(DM1->IBODatabase, "select " + kColumns.join(", ") +
                                                        ", ausweisnummer from schuetzen_v1 order by zuname, "
                                                        "vorname, geb_datum");
    query_->Open();
    DBGridSCHUETZEN->setDataSource(query_.get());
    DBGridSCHUETZEN->setColumns(kColumns);
}

void TfrmStammdatenExport::FormClose() {
    if (!query_) return;
    // The grid was given a bare pointer, so it is detached before reset() deletes the dataset.
    DBGridSCHUETZEN->setDataSource(nullptr);
    query_.reset();
}

void TfrmStammdatenExport::chooseFile() {
    QFileDialog d(this, "Datei", EditDATEI->text());
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    // A name typed without a suffix gets csv, which then also decides the format.
    d.setDefaultSuffix("csv");
    d.setNameFilters({"CSV Dateien (*.csv)", "XML Dateien (*.xml)", "Excel Tabellen (*.xls)",
                      "Word Dokumente (*.doc)", "HTML Dokumente (*.html)"});
    // Only fills in the edit field; nothing is written until the export button is pressed, and
    // cancelling leaves the old name.
    if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
        EditDATEI->setText(d.selectedFiles().first());
}

void TfrmStammdatenExport::BttonEXPORTClick() {
    const QString name = EditDATEI->text();
    if (name.isEmpty()) return;
    // The query is gone once the dialog has finished; the grid needs it again before its rows can
    // be written.
    if (!query_) FormShow();
    const QString upper = name.toUpper();
    using Writer = void (*)(const TDBGrid&, const QString&);
    // Compared with the name in upper case, so "list.Html" finds .HTML. The order matters when a
    // name holds several: "a.doc.csv" is written by Word first and then by ExportGridCsv to the
    // same file.
    const std::pair<const char*, Writer> writers[] = {{".HTML", gridexport::Html},
                                                      {".DOC", gridexport::Word},
                                                      {".XML", ExportGridXml},
                                                      {".XLS", gridexport::Excel},
                                                      {".CSV", ExportGridCsv}};
    // Every writer whose text the name holds runs; the last one's result counts.
    bool ok = false;
    for (const auto& [text, write] : writers) {
        if (!upper.contains(QLatin1String(text))) continue;
        try {
            write(*DBGridSCHUETZEN, name);
            ok = true;
        } catch (const std::exception&) {
            // The exception ends just this writer; its text is dropped and the loop goes on.
            ok = false;
        }
    }
    if (ok)
        platform::showInformation(TranslateString("Die Stammdaten wurden exportiert!"));
    else
        platform::showError(TranslateString("Fehler beim Datenexport:"));
}

void RegisterStammdatenExport() {
    // The new dialog gets owner as its parent, and the argument list is not used.
    RegisterDialog("StammdatenExport",
                   [](QWidget* owner, const QVariantList&) { return new TfrmStammdatenExport(owner); });
}
