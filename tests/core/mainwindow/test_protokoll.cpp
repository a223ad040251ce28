/*
 * Checks the Windows-1252 conversion, the text files written for shots, and the dialog that lists
 * hand corrections. The conversion tests need no fixture. The file tests pass bare file names to
 * the writers, so their fixture makes a temporary folder the current directory and compares the
 * raw bytes written there. The dialog tests insert rows into the database and read them back
 * through the grid's model. Current directory and default locale belong to the whole process, so
 * both are set again after use.
 */
#include "CoreFixture.h"

#include "core/tools/CodePage.h"
#include "core/widgets/DBControls.h"
#include "core/mainwindow/Schussprotokoll.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/global.h"
#include "data/DatasetModel.h"

#include <QDir>
#include <QLabel>

namespace {

// A file that cannot be opened also gives an empty array, so an expected empty file needs its own
// check that it exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the German default locale for one scope, also when an ASSERT leaves the test early. The
// end sets the C locale, not whichever was there before.
struct GermanNumbers {
    GermanNumbers() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanNumbers() { QLocale::setDefault(QLocale::c()); }
};

// The protocol files go to the working folder; each test gets its own.
class ProtokollFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Must be read before the switch. TearDown goes back there before the member dir deletes
        // the folder.
        previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override { QDir::setCurrent(previous); }
    QTemporaryDir dir;
    QString previous;
};

} // namespace

TEST(CodePage, EveryByteComesBackUnchanged) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all += char(b);
    const QString text = cp1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    // 0x80 to 0x9F is where Windows-1252 differs from Latin-1; 0xE4 lies outside it and keeps its
    // number.
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x81], QChar(0x0081)); // unassigned: kept as the control of the same number
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    EXPECT_EQ(text[0xE4], QChar(0x00E4));
    EXPECT_EQ(cp1252::encode(text), all);
}

TEST(CodePage, EncodeAndNearestText) {
    EXPECT_EQ(cp1252::encode(u"€ä Œ"), QByteArray("\x80\xe4 \x8c"));
    // No byte: one "?" per character, also for one outside the 16-bit range.
    EXPECT_EQ(cp1252::encode(QString::fromUtf8("Łx😀")), QByteArray("?x?"));
    struct Case {
        QString in, want;
    };
    // Unlike encode, which turns Ł into "?", nearest looks for a similar spelling first.
    // Characters with a byte of their own, such as Æ, € and ½, stay as they are.
    const QList<Case> cases = {
        {"Łódź", "Lódz"},     {"Ωμέγα", "?????"},  {"Ștefan Đorđević", "Stefan Dordevic"},
        {"ﬁ", "fi"},          {"Ærø € ß", "Ærø € ß"}, {"−5 ½", "-5 ½"},
        {"Ａｂ", "Ab"},       {"😀", "?"},
    };
    for (const Case& c : cases) {
        const QString got = cp1252::nearest(c.in);
        EXPECT_EQ(got, c.want) << c.in.toStdString();
        // A character left without a byte would come back as "?" and differ.
        EXPECT_EQ(cp1252::decode(cp1252::encode(got)), got) << c.in.toStdString();
    }
}

TEST_F(ProtokollFiles, ShotTableInTheLocalesNumbers) {
    GermanNumbers german;
    SchussArray buffer;
    buffer[1] = schuss{10.4, 123, -45, 46.2};
    // Covers the formatting limits: 0.5 is padded to " 0,50", 1234.567 is rounded to "1234,57"
    // without a thousands separator, and KeinTeiler is printed as 9999,9.
    buffer[2] = schuss{9.0, 0.5, 1234.567, KeinTeiler};
    WriteProtokoll("PROTO2.TXT", 2, buffer);
    EXPECT_EQ(readAll(dir.filePath("PROTO2.TXT")),
              QByteArray("Schuss:   1, Ring: 10,4, x: 123,00, y: -45,00 Teiler: 46,2\r\n"
                         "Schuss:   2, Ring: 9,0, x:  0,50, y: 1234,57 Teiler: 9999,9\r\n"));
    // No shots still replaces the earlier table with an empty file.
    WriteProtokoll("PROTO2.TXT", 0, buffer);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("PROTO2.TXT")));
    EXPECT_EQ(readAll(dir.filePath("PROTO2.TXT")), QByteArray());
}

TEST_F(ProtokollFiles, LinesAreWindows1252AndReplaceTheFile) {
    WriteProtokollString("PROTO2.TXT", QStringLiteral("erste"));
    WriteProtokollString("PROTO2.TXT", QStringLiteral("€ und ä"));
    EXPECT_EQ(readAll(dir.filePath("PROTO2.TXT")), QByteArray("\x80 und \xe4\r\n"));

    // A raw telegram, decoded as the readers decode it, is written back byte for byte.
    QByteArray telegram;
    for (int b = 0; b < 256; ++b) telegram += char(b);
    // The 256 bytes include CR and LF, so any translation of line ends would show here.
    WriteProtokollString("PROTO2.TXT", cp1252::decode(telegram));
    EXPECT_EQ(readAll(dir.filePath("PROTO2.TXT")), telegram + "\r\n");
}

TEST_F(ProtokollFiles, AFileThatCannotBeCreatedIsSkippedSilently) {
    // The folder "fehlt" does not exist, and the writers must not create it either.
    EXPECT_NO_THROW(WriteProtokollString("fehlt/PROTO2.TXT", "x"));
    EXPECT_NO_THROW(WriteProtokoll("fehlt/PROTO2.TXT", 3));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fehlt")));
}

// Hand corrections of one series, as the viewer lists them.
class SchussprotokollDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (1, 'Bewerb', 1, 'T', 0, 'N', 'N')");
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (5, 'Huber', 'Anna', '1970-01-01', 1, 'A')");
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, zuschlag) values (1, 3, 5, 17, 1, 1, 0)");
    }
    // Only series, shot, time and new value vary; competition 1 and participant 3 match the rows
    // from SetUp.
    void correction(int serie, int schuss, const QDateTime& when, const QString& neu) {
        conn().execute("insert into handeingabe (bewerb_id, teilnehmer_id, unterbewerb_id, serien_id, schuss_nr, "
                       "datum, r_alt, r_neu, pc_name) values (1, 3, 1, :S, :NR, :D, '9', :NEU, 'PC1')",
                       {{"S", serie}, {"NR", schuss}, {"D", when}, {"NEU", neu}});
    }
};

TEST_F(SchussprotokollDb, NewestCorrectionsFirstThenByShotOnlyOfThatSeries) {
    const QDateTime early(QDate(2024, 5, 1), QTime(9, 5, 7));
    const QDateTime late(QDate(2024, 5, 2), QTime(14, 30, 0));
    // Two corrections share this time, so the shot number decides: 2 comes before 4, although 4 is
    // inserted first.
    correction(1, 7, early, "10");
    correction(1, 4, late, "8");
    correction(1, 2, late, "7");
    correction(2, 1, late, "6"); // another series

    TfrmSchussprotokoll dlg(nullptr, 1, 1, 3, 1);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Schussprotokoll"));
    EXPECT_EQ(dlg.LabelNAME->text(), QStringLiteral("Anna Huber"));
    QAbstractItemModel* m = dlg.DBGrid1->model();
    ASSERT_EQ(m->rowCount(), 3);
    ASSERT_EQ(m->columnCount(), 11);
    QStringList rows;
    for (int r = 0; r < 3; ++r)
        rows << m->index(r, 0).data().toString() + " " + m->index(r, 1).data().toString() + " " +
                    m->index(r, 3).data().toString();
    // Column 0 holds date and time in one cell, column 1 the shot, column 3 the new value.
    EXPECT_EQ(rows, (QStringList{"02.05.2024 14.30.00 2 7", "02.05.2024 14.30.00 4 8", "01.05.2024 09.05.07 7 10"}));
    EXPECT_EQ(m->headerData(10, Qt::Horizontal).toString(), QStringLiteral("PC_NAME"));
    dlg.close();
    // Closing the dialog must close its queries too; dlg itself still exists, so they can be
    // asked.
    EXPECT_FALSE(dlg.QHandeingabe->Active());
    EXPECT_FALSE(dlg.QTeilnehmer->Active());
}

TEST_F(SchussprotokollDb, TheLauncherShowsTheViewerForItsFourIds) {
    correction(1, 1, QDateTime::currentDateTime(), "10");
    // No row count is -1, so a viewer that never opened fails the test.
    int rows = -1;
    // Has to be set up before the launcher runs, because the viewer is modal and is closed from
    // this callback.
    testsupport::whenModal<TfrmSchussprotokoll>([&](TfrmSchussprotokoll* d) {
        rows = d->DBGrid1->model()->rowCount();
        d->close();
    });
    Call_SchussProtokoll(1, 1, 3, 1);
    EXPECT_EQ(rows, 1);
}
