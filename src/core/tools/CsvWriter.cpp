/*
 * Builds a CSV file under a temporary name and swaps it in on commit. WriteCsvFile shows the whole
 * path: create a writer, write the titles, fetch rows until none is left, commit. Rows pass
 * through line and cell and leave as UTF-8 bytes by the virtual writeBytes, so a derived writer
 * can replace that step.
 */
#include "core/tools/CsvWriter.h"

#include <stdexcept>

namespace {

CsvWriter::Factory& factory() {
    static CsvWriter::Factory f;
    return f;
}

} // namespace

CsvWriter::CsvWriter(const QString& fileName) : fileName_(fileName), file_(fileName) {
    if (!file_.open(QIODevice::WriteOnly)) fail(file_.errorString());
}

CsvWriter::~CsvWriter() {
    // After a successful commit the file is closed and nothing is cancelled here.
    if (file_.isOpen()) file_.cancelWriting();
}

void CsvWriter::fail(const QString& reason) const {
    throw std::runtime_error(
        QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName_, reason).toStdString());
}

void CsvWriter::writeBytes(const QByteArray& bytes) {
    if (file_.write(bytes) != bytes.size()) fail(file_.errorString());
}

void CsvWriter::writeRow(const QStringList& cells) {
    QByteArray bytes = line(cells);
    if (!started_) bytes.prepend("\xEF\xBB\xBF");
    writeBytes(bytes);
    started_ = true;
}

void CsvWriter::commit() {
    // With no row written, the file still gets its mark and is three bytes long.
    if (!started_) writeBytes("\xEF\xBB\xBF");
    started_ = true;
    if (!file_.commit()) fail(file_.errorString());
}

QString CsvWriter::cell(const QString& text) {
    // Most cells hold none of the four characters: they go out as they are.
    bool special = false;
    for (QChar c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(';') || c == QLatin1Char('"')) {
            special = true;
            break;
        }
    if (!special) return text;
    // Line breaks go first, and what is left decides on quotes: a line feed between a and b gives
    // plain ab, but "a;b" keeps its quotes.
    QString s = text;
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    if (s.contains(QLatin1Char(';')) || s.contains(QLatin1Char('"')))
        return QLatin1Char('"') + s.replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    return s;
}

QByteArray CsvWriter::line(const QStringList& cells) {
    // CR LF plus one separator per cell; added quotes are not counted, as this is only a reserve.
    qsizetype size = 2;
    for (const QString& c : cells) size += c.size() + 1;
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) out += QLatin1Char(';');
        out += cell(cells[i]);
    }
    out += QLatin1String("\r\n");
    return out.toUtf8();
}

void CsvWriter::setFactoryForTesting(Factory f) { factory() = std::move(f); }

std::unique_ptr<CsvWriter> CsvWriter::create(const QString& fileName) {
    if (factory()) return factory()(fileName);
    return std::make_unique<CsvWriter>(fileName);
}

void WriteCsvFile(const QString& fileName, const QStringList& titles,
                  const std::function<bool(QStringList& cells)>& next) {
    auto writer = CsvWriter::create(fileName);
    writer->writeRow(titles);
    QStringList cells;
    while (true) {
        // If next throws, commit is not reached and the older file stays.
        cells.clear();
        if (!next(cells)) break;
        writer->writeRow(cells);
    }
    writer->commit();
}
