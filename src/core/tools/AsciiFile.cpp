/*
 * Turns a dataset into lines of text, with Execute driving the other functions. Labels and shown
 * values first go through ListText, which leaves only one-byte characters without control codes;
 * only then are they quoted for CSV or padded for fixed columns, because both steps need the final
 * text. The CSV treatment and the alignment follow from the data type, the width from the field or
 * its type. Header and rows use the same width and alignment, so fixed columns line up.
 */
#include "core/tools/AsciiFile.h"

#include "core/tools/CodePage.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QFile>

#include <stdexcept>

namespace {

// Brings its own double quotes, so csvValue returns it as it is; quoted() would double them.
const QString kInvalidField = QStringLiteral("\"Invallid Field\"");
const QString kLineEnd = QStringLiteral("\r\n");

// A value in double quotes; quotes inside it are doubled so that a CSV reader
// gets the value back instead of a broken line.
QString quoted(const QString& s) {
    QString out = s;
    out.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString csvValue(const data::Field& f, bool quoteAll) {
    switch (TAsciiFile::csvKind(f)) {
    case TAsciiFile::CsvKind::Number: {
        const QString text = TAsciiFile::ListText(f.DisplayText());
        // A number shown with a decimal comma would split into two columns.
        return quoteAll || text.contains(QLatin1Char(',')) ? quoted(text) : text;
    }
    case TAsciiFile::CsvKind::Text:
        return quoted(TAsciiFile::ListText(f.DisplayText()));
    case TAsciiFile::CsvKind::Invalid:
        return kInvalidField;
    case TAsciiFile::CsvKind::Empty:
        break;
    }
    return {};
}

QString fixedValue(const data::Field& f) {
    const QString text = TAsciiFile::csvKind(f) == TAsciiFile::CsvKind::Invalid
                             ? kInvalidField
                             : TAsciiFile::ListText(f.DisplayText());
    return TAsciiFile::PadString(text, TAsciiFile::alignment(f), TAsciiFile::displayWidth(f));
}

} // namespace

QString TAsciiFile::ListText(const QString& text) {
    QString plain = text;
    // Must come before the loop, which would turn CR and LF into a blank each and give two for the
    // pair.
    plain.replace(QLatin1String("\r\n"), QLatin1String(" "));
    // Control codes have to go before cp1252::nearest, which keeps every character that has a
    // byte, and a tab or line feed has one.
    for (QChar& c : plain) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) c = QLatin1Char(' ');
    }
    // The length can change here: U+1E9E, one character, comes back as "SS". Padding must
    // therefore follow this call.
    return cp1252::nearest(plain);
}

// Looks at the type, not the value: for an empty display text a Text field still gives a pair of
// quotes, while a Number gives nothing between the commas unless quoteAll is set.
TAsciiFile::CsvKind TAsciiFile::csvKind(const data::Field& field) {
    using data::FieldType;
    switch (field.DataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::Float:
    case FieldType::Numeric:
        return CsvKind::Number;
    case FieldType::Unknown:
    case FieldType::String:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return CsvKind::Text;
    case FieldType::Bytes:
    case FieldType::BinaryBlob:
    case FieldType::TextBlob:
        return CsvKind::Invalid;
    case FieldType::BigInt:
        break;
    }
    return CsvKind::Empty;
}

int TAsciiFile::displayWidth(const data::Field& field) {
    // A positive width set on the field wins over the type's default below.
    if (field.DisplayWidth() > 0) return field.DisplayWidth();
    using data::FieldType;
    switch (field.DataType()) {
    case FieldType::String:
    case FieldType::Bytes:
        return field.Size();
    case FieldType::SmallInt:
        return 6;
    case FieldType::Integer:
        return 11;
    case FieldType::BigInt:
        return 15;
    case FieldType::Float:
    case FieldType::Numeric:
        return 10;
    case FieldType::Date:
    case FieldType::Time:
        return 10;
    case FieldType::DateTime:
        return 18;
    case FieldType::Boolean:
        return 5;
    case FieldType::Unknown:
    case FieldType::TextBlob:
    case FieldType::BinaryBlob:
        break;
    }
    return 10;
}

Qt::Alignment TAsciiFile::alignment(const data::Field& field) {
    return data::isNumberType(field.DataType()) ? Qt::AlignRight : Qt::AlignLeft;
}

QString TAsciiFile::PadString(const QString& S, Qt::Alignment Align, int Size) {
    // Only the low eight bits count: 300 gives 44, and 256 gives 0, which cuts the text to
    // nothing.
    const int size = Size & 0xFF;
    if (S.size() >= size) return S.left(size);
    const int y = size - int(S.size());
    const QString blanks(y, QLatin1Char(' '));
    if (Align & Qt::AlignRight) return blanks + S;
    // An odd remainder puts the extra blank on the right: "abc" in 8 leaves 5 blanks, 2 before and
    // 3 after.
    if (Align & Qt::AlignHCenter)
        return QString(y / 2, QLatin1Char(' ')) + S + QString(y - y / 2, QLatin1Char(' '));
    return S + blanks;
}

void TAsciiFile::Execute() {
    if (!DataSource) throw std::logic_error("TAsciiFile ohne Datenquelle");
    data::Dataset& ds = *DataSource;
    // Opened before the file is touched, so a dataset that fails to open leaves an existing file
    // as it was.
    ds.Open();

    // Collected once, so that header and rows use the same fields in the same order.
    QList<data::Field*> fields;
    for (int i = 0; i < ds.FieldCount(); ++i)
        if (ds.Fields(i).Visible()) fields.append(&ds.Fields(i));

    QFile file(FileName);
    // Truncate empties an older file at this point, so a failure further on leaves a partly
    // written one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                     .arg(FileName, file.errorString())
                                     .toStdString());
    auto writeLine = [&](const QString& line) {
        const QByteArray bytes = cp1252::encode(QString(line + kLineEnd));
        if (file.write(bytes) != bytes.size())
            throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                         .arg(FileName, file.errorString())
                                         .toStdString());
    };

    const bool csv = FileType == TFileType::CSV;
    if (Headers) {
        QStringList labels;
        for (data::Field* f : fields)
            labels.append(csv ? quoted(ListText(f->DisplayLabel()))
                              : PadString(ListText(f->DisplayLabel()), alignment(*f), displayWidth(*f)));
        // Fixed columns join without a separator: widths 6 and 10 make 16 characters before the CR
        // LF.
        writeLine(labels.join(csv ? QStringLiteral(",") : QString()));
    }
    for (ds.First(); !ds.Eof(); ds.Next()) {
        QStringList values;
        for (data::Field* f : fields)
            values.append(csv ? csvValue(*f, QuoteAll) : fixedValue(*f));
        writeLine(values.join(csv ? QStringLiteral(",") : QString()));
    }
    // QFile buffers, so a full disk may show only when the buffer is written out. close() returns
    // nothing, hence the check before it.
    if (!file.flush())
        throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                     .arg(FileName, file.errorString())
                                     .toStdString());
    file.close();
}
