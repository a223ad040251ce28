#pragma once
// TAsciiFile: writes every row of a dataset to a text file, either as
// comma-separated values or in fixed-width columns. Lines end in CR LF and
// the text is Windows-1252, the code page the spreadsheet templates read: a
// character the code page lacks is written as its nearest text ("Ł" as "L"),
// and no value brings a control character into the file, so every record
// stays one line.
#include <QString>
#include <Qt>

namespace data {
class Dataset;
class Field;
} // namespace data

enum class TFileType { CSV, Fixed };

class TAsciiFile {
public:
    TFileType FileType = TFileType::CSV;
    // A first line with the display labels of the visible fields.
    bool Headers = true;
    // Numbers in double quotes too.
    bool QuoteAll = false;
    QString FileName;
    // The rows to write (not owned).
    data::Dataset* DataSource = nullptr;

    // Opens the dataset, writes FileName (created or overwritten) and leaves
    // the dataset after its last row. A file that cannot be written throws
    // std::runtime_error with a German message.
    void Execute();

    // A value as the file holds it: line breaks and other control characters
    // as blanks (a CR LF pair as one), then the nearest Windows-1252 text.
    // Padding counts the characters of this text, one byte each.
    static QString ListText(const QString& text);

    // S padded with blanks (or cut) to Size characters; Size counts modulo 256.
    static QString PadString(const QString& S, Qt::Alignment Align, int Size);

    // How a field's value goes into a CSV line (by its data type).
    enum class CsvKind { Number, Text, Invalid, Empty };
    static CsvKind csvKind(const data::Field& field);
    // The width and alignment of a field in the fixed-width layout.
    static int displayWidth(const data::Field& field);
    static Qt::Alignment alignment(const data::Field& field);
};
