/*
 * Exports an open dataset with TAsciiFile as CSV or fixed-width text and compares the bytes on
 * disk. CSV output is also read back with Python's csv module, so that an independent reader
 * judges the quoting. A run sets FileName, DataSource and the options, then calls Execute, which
 * walks the dataset to its end. Visibility, label, width and alignment come from the dataset's
 * fields, and the text is written in Windows-1252.
 */
#include "CoreFixture.h"

#include "core/tools/AsciiFile.h"
#include "data/Dataset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// Reads a CSV file with Python's csv module and returns its rows, one QStringList each.
QList<QStringList> readWithCsvModule(const QString& path) {
    QProcess p;
    // newline='' hands line ends to the csv module untouched, as it requires. json.dumps escapes
    // non-ASCII letters by default, so the output does not depend on the console's encoding.
    p.start("/usr/bin/python3", {"-c",
                                 "import csv,sys,json\n"
                                 "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252')))\n"
                                 "print(json.dumps(rows))",
                                 path});
    if (!p.waitForFinished(testsupport::kHangLimitMs) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 csv reader failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    QList<QStringList> rows;
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // json of a list of lists of strings
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(out.toUtf8(), &err);
    for (const QJsonValue& r : doc.array()) {
        QStringList row;
        for (const QJsonValue& v : r.toArray())
            row.append(v.toString());
        rows.append(row);
    }
    return rows;
}

} // namespace

class AsciiFileTest : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        openDm();
        // An integer, a text with quote and comma, a BIGINT, a decimal, a text blob, a timestamp.
        DM1->IBODatabase.execute(
            "insert into orte (orte_id, plz, bezeichnung, nation) values (7, '4020', :B, 'Ö')",
            {{"B", QStringLiteral("Linz \"Urfahr\", Nord")}});
        query = data::Dataset::query(DM1->IBODatabase,
                                     "select o.orte_id, o.bezeichnung, cast(o.orte_id as bigint) as gross, "
                                     "cast(12.5 as numeric(9,1)) as wert, "
                                     "cast(o.plz as blob sub_type text) as memo, cast('2024-03-01 10:30:00' "
                                     "as timestamp) as zeit, o.nation "
                                     "from orte o where o.orte_id = 7");
        query->Open();
        // The label becomes the column header; the other columns use their field names.
        query->FieldByName("ORTE_ID").setDisplayLabel("Nr.");
        file = dir.filePath("export.csv");
    }
    void TearDown() override {
        query.reset(); // before the data module's connection goes
        CoreDb::TearDown();
    }
    std::unique_ptr<data::Dataset> query;
    // Hides the inherited member of the same name, which holds the database path; here it is the
    // export target.
    QString file;
};

TEST_F(AsciiFileTest, CsvValuesRoundTripThroughACsvReaderWithAndWithoutQuoteAll) {
    struct Case {
        bool quoteAll;
        QByteArray line;
    };
    // The BIGINT comes out as an empty field, the blob as the text Invallid Field. QuoteAll
    // changes only the 7: the other filled values are quoted already and the empty one stays bare.
    // 12,5 needs its quotes because the decimal comma is also the separator.
    const QList<Case> cases = {
        {false,
         "7,\"Linz \"\"Urfahr\"\", Nord\",,\"12,5\",\"Invallid Field\",\"01.03.2024 10:30:00\",\"\xd6\"\r\n"},
        {true, "\"7\",\"Linz \"\"Urfahr\"\", Nord\",,\"12,5\",\"Invallid Field\",\"01.03.2024 "
               "10:30:00\",\"\xd6\"\r\n"},
    };
    // Decimal commas, as on the club's computers.
    struct LocaleGuard {
        // The destructor undoes this, so a failing ASSERT that leaves the test early does not pass
        // the German number format on.
        LocaleGuard() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Austria)); }
        ~LocaleGuard() { QLocale::setDefault(QLocale::c()); }
    } germanNumbers;
    for (const Case& c : cases) {
        TAsciiFile a;
        a.FileName = file;
        a.DataSource = query.get();
        a.QuoteAll = c.quoteAll;
        a.Execute();
        const QByteArray bytes = readAll(file);
        const QList<QByteArray> lines = bytes.split('\n');
        ASSERT_EQ(lines.size(), 3) << bytes.toStdString(); // header, row, empty after the last CR LF
        EXPECT_EQ(lines[0] + '\n',
                  "\"Nr.\",\"BEZEICHNUNG\",\"GROSS\",\"WERT\",\"MEMO\",\"ZEIT\",\"NATION\"\r\n");
        EXPECT_EQ(lines[1] + '\n', c.line) << "QuoteAll " << c.quoteAll;
        // The second case therefore starts with the dataset at its end, and Execute has to move to
        // the first record itself.
        EXPECT_TRUE(query->Eof());

        const QList<QStringList> rows = readWithCsvModule(file);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[1], (QStringList{"7", "Linz \"Urfahr\", Nord", "", "12,5", "Invallid Field",
                                        "01.03.2024 10:30:00", QStringLiteral("Ö")}));
    }
}

TEST_F(AsciiFileTest, HiddenFieldsAndHeadersOff) {
    // A hidden field loses its separator too: the line ends after the name, without trailing
    // commas.
    for (const char* f : {"GROSS", "WERT", "MEMO", "ZEIT", "NATION"})
        query->FieldByName(f).setVisible(false);
    TAsciiFile a;
    a.FileName = file;
    a.DataSource = query.get();
    a.Headers = false;
    a.Execute();
    EXPECT_EQ(readAll(file), QByteArray("7,\"Linz \"\"Urfahr\"\", Nord\"\r\n"));
}

TEST_F(AsciiFileTest, FixedWidthPadsEveryFieldToItsWidth) {
    for (const char* f : {"GROSS", "WERT", "MEMO", "ZEIT"})
        query->FieldByName(f).setVisible(false);
    // Widths 4, 8 and 3 give lines of 15 characters. Nothing is quoted or separated in this
    // layout, so the quote inside the name is written once, as it is.
    query->FieldByName("ORTE_ID").setDisplayWidth(4);
    query->FieldByName("BEZEICHNUNG").setDisplayWidth(8);
    TAsciiFile a;
    a.FileType = TFileType::Fixed;
    a.FileName = file;
    a.DataSource = query.get();
    a.Execute();
    // Labels and values take the field's alignment (numbers right, texts left) and are cut; NATION is
    // VARCHAR(3).
    EXPECT_EQ(readAll(file), QByteArray(" Nr.BEZEICHNNAT\r\n   7Linz \"Ur\xd6  \r\n"));
}

// Names from abroad, and values with line breaks or a NUL from an import:
// each record stays one line of printable Windows-1252 text in both layouts.
TEST_F(AsciiFileTest, ForeignLettersAndControlCharactersStayReadableOnOneLine) {
    struct Row {
        int id;
        QString name;
        QByteArray fixed; // the name as the fixed-width line holds it (width 12)
    };
    // Letters the code page lacks become their base letter (Ł to L) or one question mark each. CR
    // LF together turns into one space, the other control characters into one each, and the
    // ligature becomes two letters, so the last name cut at 12 is "fischer Stra". The literal is
    // split after \xf3 because the following d would be read as another hex digit.
    const QList<Row> rows = {
        {8, QStringLiteral("Łódź Ωμέγα"), "L\xf3" "dz ?????  "},
        {9, QStringLiteral("Ober-\r\nhaus"), "Ober- haus  "},
        {10, QString("a\nb\rc") + QChar(0) + "d\te", "a b c d e   "},
        {11, QStringLiteral("ﬁscher Straße"), "fischer Stra"},
    };
    for (const Row& r : rows)
        DM1->IBODatabase.execute("insert into orte (orte_id, bezeichnung) values (:I, :B)",
                                 {{"I", r.id}, {"B", r.name}});
    // Leaves out the row from SetUp and sorts by id, so that lines[i] belongs to rows[i].
    auto q = data::Dataset::query(DM1->IBODatabase,
                                  "select orte_id, bezeichnung from orte where orte_id > 7 order by orte_id");
    q->Open();
    q->FieldByName("ORTE_ID").setDisplayWidth(3);
    q->FieldByName("BEZEICHNUNG").setDisplayWidth(12);
    ASSERT_EQ(q->RecordCount(), rows.size());
    // CSV comes last, because the check after the loop reads the file it leaves behind.
    for (TFileType type : {TFileType::Fixed, TFileType::CSV}) {
        TAsciiFile a;
        a.FileType = type;
        a.Headers = false;
        a.FileName = file;
        a.DataSource = q.get();
        a.Execute();
        const QByteArray bytes = readAll(file);
        const QList<QByteArray> lines = bytes.split('\n');
        // One more than the rows, for the empty piece after the last line end; a line break left
        // in a name would raise the count.
        ASSERT_EQ(lines.size(), rows.size() + 1) << bytes.toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            const QByteArray line = lines[i].chopped(1);
            ASSERT_TRUE(lines[i].endsWith('\r'));
            for (char c : line) {
                // char may be signed, and \xf3 would then compare as negative without the cast.
                EXPECT_GE(static_cast<unsigned char>(c), 0x20) << line.toStdString();
            }
            const QByteArray id = QByteArray::number(rows[i].id);
            if (type == TFileType::Fixed) {
                EXPECT_EQ(line, QByteArray(3 - id.size(), ' ') + id + rows[i].fixed);
            }
        }
    }
    // The CSV file keeps the whole text; the accented letters the code page has stay.
    const QList<QStringList> csv = readWithCsvModule(file);
    ASSERT_EQ(csv.size(), rows.size());
    EXPECT_EQ(csv[0][1], QStringLiteral("Ló" "dz ?????"));
    EXPECT_EQ(csv[3][1], QStringLiteral("fischer Straße"));
}

TEST(AsciiFilePad, PadString) {
    struct Case {
        QString s;
        Qt::Alignment align;
        int size;
        QString want;
    };
    // Centring ab in 5 splits the three spaces into one left and two right. Size 260 pads only to
    // 4, which is 260 modulo 256.
    const QList<Case> cases = {
        {"ab", Qt::AlignHCenter, 5, " ab  "}, {"ab", Qt::AlignLeft, 4, "ab  "},
        {"ab", Qt::AlignRight, 4, "  ab"},    {"abcdef", Qt::AlignLeft, 3, "abc"},
        {"abc", Qt::AlignRight, 3, "abc"},    {"ab", Qt::AlignLeft, 260, "ab  "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TAsciiFile::PadString(c.s, c.align, c.size), c.want) << c.s.toStdString() << " " << c.size;
}

TEST_F(AsciiFileTest, AFileThatCannotBeWrittenThrows) {
    TAsciiFile a;
    // The folder does not exist, so the file cannot be created.
    a.FileName = dir.filePath("fehlt/export.csv");
    a.DataSource = query.get();
    EXPECT_THROW(a.Execute(), std::runtime_error);
}
