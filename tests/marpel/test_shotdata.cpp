/*
 * Checks the saved shot file, which holds 60 records of 40 bytes: ring, x, y and Teiler as
 * eight-byte doubles, then the team mark, the valid flag and six padding bytes. Tests build such
 * files as raw bytes, load them into a shot array and compare, or save an array and compare the
 * bytes. A load either takes over the whole records it finds or throws and leaves the array as it
 * was. Padding read by a load is kept outside the array and written again by the next save, so it
 * has to be reset between tests.
 */
#include "TestSupport.h"

#include "core/datamodule/global.h"
#include "marpel/ShotDataFile.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <limits>

using marpel::LoadSchussDaten;
using marpel::SaveSchussDaten;
using marpel::ShotDataError;

namespace {

class ShotData : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Padding kept from an earlier load would otherwise turn up in the next saved file and
        // spoil the golden bytes.
        marpel::ResetSchussPadding();
        buffer = std::make_unique<SchussArray>();
        // Values that differ from those in recordsOf(), so that an entry the load did not touch
        // can be told from a loaded one.
        for (int n = 1; n <= 60; ++n)
            (*buffer)[n] = schuss{1.5, double(n), -double(n), 50.0 + n, false, true};
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) {
        QFile f(path(name));
        // A file that cannot be opened reads as empty, which then fails the comparison in the
        // test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A file of `records` records, ring 10, x 100 + n, y 200 + n, team mark set, valid flag clear.
    static QByteArray recordsOf(int records) {
        auto src = std::make_unique<SchussArray>();
        for (int n = 1; n <= 60; ++n)
            (*src)[n] = schuss{10.0, 100.0 + n, 200.0 + n, 9.0 + n, true, false};
        QByteArray all = marpel::EncodeSchussDaten(*src);
        QByteArray out;
        // One encoding gives only 60 records. For 100 it is appended twice and cut to 4000 bytes,
        // so record 61 repeats shot 1.
        while (out.size() < records * 40)
            out += all;
        return out.left(records * 40);
    }
    static void putDouble(QByteArray& b, int offset, double v) { std::memcpy(b.data() + offset, &v, 8); }

    QTemporaryDir dir;
    std::unique_ptr<SchussArray> buffer;
};

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

bool same(const SchussArray& a, const SchussArray& b) {
    // Goes past the 60 shots a file can hold, so that a load writing too far is noticed as well.
    for (int n = 1; n <= 120; ++n)
        if (a[n].ring != b[n].ring || a[n].x != b[n].x || a[n].y != b[n].y || a[n].teiler != b[n].teiler ||
            a[n].gueltig != b[n].gueltig || a[n].markiert_mannschaft != b[n].markiert_mannschaft)
            return false;
    return true;
}

} // namespace

TEST_F(ShotData, TheGoldenBytesOfASavedFile) {
    auto gold = std::make_unique<SchussArray>();
    SchussArray& b = *gold;
    // The last two values are the team mark and the valid flag, in the order in which they are
    // stored at bytes 32 and 33.
    b[1] = schuss{10.4, 12, -34, 123.5, false, true};
    b[2].teiler = 9999.9;
    SaveSchussDaten(path("gold.mrp"), b);
    const QByteArray f = read("gold.mrp");
    ASSERT_EQ(f.size(), 2400);
    // Doubles are stored lowest byte first: 10.4 is 4024CCCCCCCCCCCD and so begins with CD.
    EXPECT_EQ(f.mid(0, 8), hex("CDCCCCCCCCCC2440"));
    EXPECT_EQ(f.mid(8, 8), hex("0000000000002840"));
    EXPECT_EQ(f.mid(16, 8), hex("00000000000041C0"));
    EXPECT_EQ(f.mid(24, 8), hex("0000000000E05E40"));
    EXPECT_EQ(f.mid(32, 8), hex("0001000000000000"));
    // Record 2 starts at byte 40 and its Teiler lies 24 further on, at 64. It ends at 72, where
    // the zeros begin.
    EXPECT_EQ(f.mid(64, 8), hex("33333333F387C340"));
    EXPECT_EQ(f.mid(72), QByteArray(2400 - 72, '\0')) << "the rest is zero";
}

TEST_F(ShotData, LoadingTakesAsManyRecordsAsTheFileHoldsUpToSixty) {
    struct Case {
        int bytes;
        int loaded;
    } cases[] = {{800, 20}, {2420, 60}, {4000, 60}, {39, 0}, {79, 1}};
    for (const Case& c : cases) {
        // Refill the array by hand, because the case before has overwritten part of it.
        SetUp();
        write("f.mrp", recordsOf(100).left(c.bytes));
        LoadSchussDaten(path("f.mrp"), *buffer);
        for (int n = 1; n <= 60; ++n) {
            const schuss& s = (*buffer)[n];
            if (n <= c.loaded) {
                EXPECT_EQ(s.ring, 10.0) << c.bytes << " " << n;
                EXPECT_EQ(s.x, 100.0 + n) << c.bytes << " " << n;
                EXPECT_TRUE(s.markiert_mannschaft);
                EXPECT_FALSE(s.gueltig);
            } else {
                EXPECT_EQ(s.ring, 1.5) << c.bytes << " " << n;
                EXPECT_EQ(s.x, double(n)) << c.bytes << " " << n;
            }
        }
    }
}

TEST_F(ShotData, FlagsReadAsNotZeroAndPaddingSurvivesLoadAndSave) {
    QByteArray f = recordsOf(60);
    // Record 5 starts at 4 * 40 = 160. Byte 33 of it is the valid flag, where any value but zero
    // means true; bytes 34 to 39 are padding.
    f[4 * 40 + 33] = char(7);
    f.replace(4 * 40 + 34, 6, QByteArray(6, char(0xAA)));
    write("pad.mrp", f);
    LoadSchussDaten(path("pad.mrp"), *buffer);
    EXPECT_TRUE((*buffer)[5].gueltig);
    SaveSchussDaten(path("again.mrp"), *buffer);
    QByteArray expected = f;
    expected[4 * 40 + 33] = char(1); // written as 0/1
    EXPECT_EQ(read("again.mrp"), expected);
}

TEST_F(ShotData, DamagedFilesAreRefusedAndTheBufferStays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        int offset;
        double value;
    } cases[] = {{"NaN ring", 0, nan},          {"infinite x", 8, inf}, {"NaN y", 16, nan},
                 {"infinite Teiler", 24, -inf}, {"ring -1", 0, -1.0},   {"ring 12.5 in record 3", 80, 12.5},
                 {"ring 10.91", 0, 10.91}};
    const auto keep = std::make_unique<SchussArray>(*buffer);
    const SchussArray& before = *keep;
    for (const Case& c : cases) {
        QByteArray f = recordsOf(60);
        putDouble(f, c.offset, c.value);
        write("bad.mrp", f);
        // Caught by hand rather than with EXPECT_THROW, since the message has to be read as well.
        try {
            LoadSchussDaten(path("bad.mrp"), *buffer);
            ADD_FAILURE() << c.what << " was taken";
        } catch (const ShotDataError& e) {
            EXPECT_EQ(e.message(), "Die Datei " + path("bad.mrp") + " ist keine gültige Marpel-Schussdatei.");
        }
        // For the ring in record 3 this also shows that the good records 1 and 2 were not taken
        // over before the error was found.
        EXPECT_TRUE(same(before, *buffer)) << c.what;
    }
    QByteArray noise(2400, '\0');
    // The fixed seed gives the same noise on every run, so the result cannot change from run to
    // run.
    QRandomGenerator random(42);
    for (char& ch : noise)
        ch = char(random.bounded(256));
    write("noise.mrp", noise);
    EXPECT_THROW(LoadSchussDaten(path("noise.mrp"), *buffer), ShotDataError);
    EXPECT_TRUE(same(before, *buffer));
}

TEST_F(ShotData, AFileThatCannotBeReadOrWrittenChangesNothing) {
    const auto keep = std::make_unique<SchussArray>(*buffer);
    const SchussArray& before = *keep;
    EXPECT_THROW(LoadSchussDaten(path("fehlt.mrp"), *buffer), ShotDataError);
    EXPECT_TRUE(same(before, *buffer));

    write("alt.mrp", "alt");
    // The folder does not exist and is not created for the caller, so saving has to throw; the
    // other file must stay as it was.
    EXPECT_THROW(SaveSchussDaten(path("kein/ordner/x.mrp"), *buffer), ShotDataError);
    EXPECT_EQ(read("alt.mrp"), "alt");
}
