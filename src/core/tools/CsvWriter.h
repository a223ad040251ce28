#pragma once
// The CSV copies of printed lists and exported registers: UTF-8 with a
// byte-order mark, cells separated by ";", every line (the last one too)
// ending in CR LF. A cell holding ";" or a double quote is enclosed in double
// quotes with each double quote doubled; line breaks inside a cell (CR LF, a
// lone LF or a lone CR) are removed, so that a cell never splits its line; an
// empty cell stays empty.
//
// The file is written through QSaveFile: it replaces an older file of that
// name only when it is complete, so a failed or interrupted write leaves the
// previous file as it was. Every failure throws std::runtime_error with a
// German message naming the file.
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CsvWriter {
public:
    explicit CsvWriter(const QString& fileName);
    virtual ~CsvWriter();  // without commit() the file is left as it was
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    QString fileName() const { return fileName_; }
    void writeRow(const QStringList& cells);
    // Replaces the file with what was written.
    void commit();

    static QString cell(const QString& text);
    static QByteArray line(const QStringList& cells);

    // Makes the writers that ExportToCSV and the register exports use (tests
    // put a failing one in); an empty factory restores the plain writer.
    using Factory = std::function<std::unique_ptr<CsvWriter>(const QString& fileName)>;
    static void setFactoryForTesting(Factory factory);
    static std::unique_ptr<CsvWriter> create(const QString& fileName);

protected:
    // Writes bytes to the file being made; throws when they cannot be written.
    virtual void writeBytes(const QByteArray& bytes);
    [[noreturn]] void fail(const QString& reason) const;

private:
    QString fileName_;
    QSaveFile file_;
    bool started_ = false;  // the byte-order mark is written
};

// Writes titles and then the rows fetched until next returns false into the file.
void WriteCsvFile(const QString& fileName, const QStringList& titles,
                  const std::function<bool(QStringList& cells)>& next);
