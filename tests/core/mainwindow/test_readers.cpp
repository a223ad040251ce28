/*
 * Checks how a reader dialog is chosen by its TYP number and run. The first test compares the
 * argument list built for each TYP; the second registers a recording dialog, runs it and reads
 * back what it was given. The dialog writes into a struct owned by the test, because it is already
 * freed when the checks run.
 */
#include "TestSupport.h"

#include "core/mainwindow/readers.h"

namespace {
// Records what a reader got, so the launcher's contract shows.
struct Recorded {
    QVariantList args;
    QWidget* owner = nullptr;
    bool shown = false;
    bool freed = false;
};

class RecordingReader : public TReaderDialog {
public:
    RecordingReader(QWidget* owner, Recorded& r) : TReaderDialog(owner), r_(r) { r_.owner = owner; }
    ~RecordingReader() override { r_.freed = true; }
    void ShowModalParam(const QVariantList& args) override {
        r_.args = args;
        r_.shown = true;
    }

private:
    Recorded& r_;
};
} // namespace

TEST(Readers, ArgumentsFollowTheReaderOfEachTyp) {
    // TYP 2 takes the two numbers at the end, while 3 and 4 put a 0 first and leave the 3 out. A
    // TYP outside 0 to 4 gives an empty list.
    struct Case {
        int typ;
        QVariantList expected;
    } cases[] = {
        {0, {40, true}},
        {1, {40, true}},
        {2, {40, true, 2, 3}},
        {3, {0, 40, 2, true}},
        {4, {0, 40, 2, true}},
        {5, {}},
        {-1, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReaderArgs(c.typ, 40, true, 2, 3), c.expected) << "TYP " << c.typ;
}

TEST(Readers, RunCreatesWithTheOwnerShowsWithTheArgumentsAndFrees) {
    Recorded rec;
    QWidget owner;
    RegisterReader(2, [&](QWidget* o) { return new RecordingReader(o, rec); });
    EXPECT_TRUE(ReaderRegistered(2));
    EXPECT_TRUE(RunReader(2, &owner, {60, false, 1, 0}, false));
    EXPECT_EQ(rec.owner, &owner);
    EXPECT_TRUE(rec.shown);
    EXPECT_TRUE(rec.freed);
    EXPECT_EQ(rec.args, (QVariantList{60, false, 1, 0}));

    // A null factory takes the entry out again. The old one captured rec by reference and must not
    // outlive this test.
    RegisterReader(2, nullptr);
    EXPECT_FALSE(ReaderRegistered(2));
    EXPECT_FALSE(RunReader(2, &owner, {}, false));
    EXPECT_FALSE(RunReader(7, &owner, {}, true));
}
