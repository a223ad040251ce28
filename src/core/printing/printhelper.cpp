/*
 * Decides whether and how a number cell prints, and turns an open dataset into CSV files. The cell
 * hook asks PrintFloatField first and passes its answer to FormatFloatReportField; both find the
 * element's field through boundField and its type through fieldType. ExportToCSV chains the other
 * half: ExportCsvFile writes into the export folder, and CopyFileToAppData then duplicates the
 * finished file. Missing data or settings raise before anything is written, while trouble with the
 * copy never throws here.
 */
#include "core/printing/printhelper.h"

#include "core/tools/CsvWriter.h"
#include "core/tools/ToolUnit.h"
#include "core/datamodule/config.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/NumberFormat.h"
#include "platform/Messages.h"
#include "report/PrintFailures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>
#include <stdexcept>

double DPI_FAKTOR = 1.0;

namespace {

// The field an element prints, empty when it is bound to none.
QString boundField(report::Element* sender) {
    if (auto* f = dynamic_cast<report::FieldText*>(sender)) return f->field();
    // A cell that aggregates counts as unbound: its figure is not the current row's field value.
    if (auto* n = dynamic_cast<report::NumberCell*>(sender))
        if (n->aggregate() == report::NumberCell::Aggregate::None) return n->field();
    return {};
}

// Goes by the type the variant holds. Text, dates and an invalid variant come out as Unknown,
// which is not treated as a number.
data::FieldType typeOfValue(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return data::FieldType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return data::FieldType::BigInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return data::FieldType::Float;
    default:
        return data::FieldType::Unknown;
    }
}

data::FieldType fieldType(report::Element* sender, const QString& field, const QVariant& value) {
    // The dataset knows the type even when the value is null, so a null number field is still
    // recognised as one. With another row source an invalid value falls through to Unknown.
    if (auto* source = dynamic_cast<DatasetRowSource*>(sender->report().rowSource()))
        return source->fieldType(field);
    return typeOfValue(value);
}

} // namespace

QString FormatMask(bool zehntel) { return zehntel ? QStringLiteral("##0.0#") : QStringLiteral("##0"); }

bool PrintFloatField(report::Element* sender, bool printIt) {
    const QString field = boundField(sender);
    if (field.isEmpty()) return printIt;
    const QVariant v = sender->report().value(field);
    if (!data::isNumberType(fieldType(sender, field, v))) return printIt;
    // For a number field the incoming printIt no longer matters. A null converts to 0 and so
    // suppresses the cell.
    return v.toDouble() != 0;
}

QString FormatFloatReportField(report::Element* sender, bool zehntel, bool printIt) {
    if (!printIt) return {};
    const QString field = boundField(sender);
    if (field.isEmpty()) return {};
    const QVariant v = sender->report().value(field);
    const data::FieldType t = fieldType(sender, field, v);
    // Integers skip the mask and print as plain text, whatever zehntel says.
    if (t == data::FieldType::Float || t == data::FieldType::Numeric)
        return data::formatNumberMask(v.toDouble(), FormatMask(zehntel));
    return report::FieldText::defaultText(v);
}

void SetFloatFieldHook(report::TextElement& cell, std::function<bool()> zehntel) {
    cell.setBeforePrintText([zehntel = std::move(zehntel)](report::TextElement& self, QString& text, bool& print) {
        // This order matters: the text depends on the print decision just made, so a suppressed 0
        // also gets an empty text. zehntel() runs at each call, which lets it follow the current
        // record.
        print = PrintFloatField(&self, print);
        text = FormatFloatReportField(&self, zehntel(), print);
    });
}

void SetFloatFieldHook(report::TextElement& cell, bool zehntel) {
    SetFloatFieldHook(cell, [zehntel] { return zehntel; });
}

void SetFormatMask(report::FieldText& control, bool zehntel) {
    control.setFormatter([mask = FormatMask(zehntel)](const QVariant& v) {
        // A formatter sees the value but not its field, so the value's own type decides. Integers
        // take the mask here, unlike in FormatFloatReportField.
        if (typeOfValue(v) == data::FieldType::Unknown) return report::FieldText::defaultText(v);
        return data::formatNumberMask(v.toDouble(), mask);
    });
}

void SetFormatMask(report::NumberCell& control, bool zehntel) {
    control.setFormatter([mask = FormatMask(zehntel)](double v) { return data::formatNumberMask(v, mask); });
}

void FormatRingLabel(report::Label& label, double value, bool zehntel) {
    // Without tenths the value is cut, not rounded: 9.9 gives 9.
    label.setText(zehntel ? data::formatNumberMask(value, FormatMask(true))
                          : QString::number(qint64(std::trunc(value))));
}

void ExportCsvFile(const CsvExporter& exporter, const QString& fileName) {
    if (!exporter.DataSet || !exporter.DataSet->Active())
        throw std::runtime_error("Die Daten für den CSV-Export sind nicht geöffnet.");
    data::Dataset& ds = *exporter.DataSet;
    QList<data::Field*> fields;
    // The fields are collected before the writer starts, so an unknown name in Fields raises
    // before any file is touched.
    if (exporter.Fields.isEmpty()) {
        for (int i = 0; i < ds.FieldCount(); ++i)
            if (ds.Fields(i).Visible()) fields.append(&ds.Fields(i));
    } else {
        for (const QString& name : exporter.Fields) fields.append(&ds.FieldByName(name));
    }
    QStringList titles;
    for (data::Field* f : fields) titles.append(f->DisplayLabel());
    bool started = false;
    WriteCsvFile(fileName, titles, [&](QStringList& cells) {
        // The writer pulls one row per call. The first call rewinds, because a report may have
        // left the dataset at its end; later calls step on, and false says there are no more rows.
        if (!started) {
            ds.First();
            started = true;
        } else {
            ds.Next();
        }
        if (ds.Eof()) return false;
        for (data::Field* f : fields) {
            const bool datum =
                f->DataType() == data::FieldType::Date || f->DataType() == data::FieldType::DateTime;
            // The stored "no date" is written as no value.
            cells.append(datum && data::dateMeansNone(f->AsDate()) ? QString() : f->AsString());
        }
        return true;
    });
}

void ExportToCSV(const CsvExporter& exporter, const QString& fileName) {
    if (!ZelvoConfig) throw std::logic_error("ExportToCSV ohne Einstellungen");
    const QString file = CheckPath(ZelvoConfig->GetDatenExportPfad()) + fileName;
    ExportCsvFile(exporter, file);
    // Reached after a complete write; if ExportCsvFile raises, the file is neither noted nor
    // copied.
    report::noteListFile(file);
    CopyFileToAppData(file);
}

void CopyFileToAppData(const QString& fileName) {
    const QString folder = CheckPath(GetAppDataDir()) + QStringLiteral("Zelvo");
    const QString name = QFileInfo(fileName).fileName();
    // A new user may not have the shared data folder's parents yet.
    if (!QDir().mkpath(folder)) {
        platform::showError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden, die Kopie von %2 fehlt dort!")
                                .arg(QDir::toNativeSeparators(folder), name));
        return;
    }
    QFile in(fileName);
    if (!in.open(QIODevice::ReadOnly)) return;
    // The source is read in full before the target is opened, so a read error leaves an older copy
    // untouched.
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) return;
    // QSaveFile writes to a temporary file and puts it in the target's place on commit.
    QSaveFile out(folder + QLatin1Char('/') + name);
    // The tests run left to right, so commit is reached when every byte was accepted; a short
    // write ends in cancelWriting.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        out.cancelWriting();
        platform::showError(QStringLiteral("Die Kopie von %1 kann im Ordner %2 nicht geschrieben werden!")
                                .arg(name, QDir::toNativeSeparators(folder)));
        return;
    }
    report::noteListFile(out.fileName());
}

bool DatenExportPfadExists() {
    if (!ZelvoConfig) return false;
    const QString folder = ZelvoConfig->GetDatenExportPfad();
    // The empty test is needed because QDir takes an empty path as the current directory, which
    // would exist.
    return !folder.isEmpty() && QDir(folder).exists();
}
