#include "CoreFixture.h"

#include "core/widgets/DBControls.h"
#include "core/widgets/FrameStandardEdit.h"
#include "core/widgets/GridTools.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QFontMetrics>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using platform::Answer;
using platform::MessageKind;

namespace {

// An editing frame over its own KLASSEN dataset: a check box first, then two edits.
class KlassenFrame : public TfrmFrameStandardEdit {
public:
    // Binds the controls to one dataset, which the frame doesn't own and which must outlive it.
    // The check box is created first on purpose: the focus test can then tell "first data-aware
    // edit" from "first control". The navigator and grid come from the base class and use the same
    // dataset, so a navigator click changes what the edits show.
    explicit KlassenFrame(data::Dataset& ds) {
        auto* l = new QVBoxLayout(TabSheetDETAIL);
        uit = new TDBCheckBox("UIT", TabSheetDETAIL);
        uit->setDataSource(&ds);
        uit->setDataField("UIT");
        l->addWidget(uit);
        bezeichnung = new TDBEdit(TabSheetDETAIL);
        bezeichnung->setDataSource(&ds);
        bezeichnung->setDataField("BEZEICHNUNG");
        l->addWidget(bezeichnung);
        geschlecht = new TDBEdit(TabSheetDETAIL);
        geschlecht->setDataSource(&ds);
        geschlecht->setDataField("GESCHLECHT");
        l->addWidget(geschlecht);
        alterBis = new TDBEdit(TabSheetDETAIL);
        alterBis->setDataSource(&ds);
        alterBis->setDataField("ALTER_BIS");
        l->addWidget(alterBis);
        alterVon = new TDBSpinEdit(TabSheetDETAIL);
        alterVon->setMaxValue(99);
        alterVon->setDataSource(&ds);
        alterVon->setDataField("ALTER_VON");
        l->addWidget(alterVon);
        DBNavigatorSTAMMDATEN->setDataSource(&ds);
        DBGridSTAMMDATEN->setDataSource(&ds);
    }
    TDBCheckBox* uit;
    TDBEdit* bezeichnung;
    TDBEdit* geschlecht;
    TDBEdit* alterBis;
    TDBSpinEdit* alterVon;
};

// Shows the frame in an active window, so that focus moves as a user moves it.
void showActive(QWidget& w) {
    // Controls get real focus events just in an active window, and several tests rely on the event
    // of losing the focus. If activation fails, the ASSERT ends this helper but not the calling
    // test.
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

// keyClick with a char handles ASCII alone, so other characters go as a key event that carries
// their text. In "Jugend Ü21" the Ü (code 220) takes the second path. The loop runs over UTF-16
// units, so a character outside the Basic Multilingual Plane would arrive as two events.
void typeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// Gives each test the two classes and an open dataset on them. The dataset works on the data
// module's connection, so it is created after openDm() and released before the base class tears
// down.
class UiTest : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        openDm();
        conn().execute("delete from klassen"); // the shipped classes
        // The two rows differ in every column the tests look at. Order by key and order by name
        // are opposite (Schüler has key 1, Allgemein key 2), so a sort that does nothing can't
        // pass for one that works.
        conn().execute(
            "insert into klassen (klassen_id, bezeichnung, geschlecht, uit) values (1, 'Schüler', 'M', 'J')");
        conn().execute("insert into klassen (klassen_id, bezeichnung, geschlecht, uit) values (2, "
                       "'Allgemein', 'W', 'N')");
        klassen = std::make_unique<data::Dataset>(conn(), "KLASSEN");
        // The key rule supplies KLASSEN_ID for new rows, so tests insert without typing a key.
        // After 1 and 2 the next row gets 3.
        klassen->setKeyRule({"KLASSEN_ID", {}});
        klassen->Open();
    }
    void TearDown() override {
        klassen.reset();
        CoreDb::TearDown();
    }
    data::Connection& conn() { return DM1->IBODatabase; }
    int count(const QString& table) { return conn().selectValue("select count(*) from " + table).toInt(); }
    std::unique_ptr<data::Dataset> klassen;
};

TEST_F(UiTest, EditingFrameOpensItsDetailPageOnlyBetweenInsertOrEditAndTheNextButton) {
    KlassenFrame frame(*klassen);
    frame.show();
    frame.InitStatus(nullptr);
    EXPECT_FALSE(frame.TabSheetDETAIL->isEnabled());
    EXPECT_EQ(frame.PageControlSTAMMDATEN->currentWidget(), frame.TabSheetDETAIL);
    EXPECT_TRUE(frame.DBNavigatorSTAMMDATEN->button(TNavigateBtn::nbEdit)->isEnabled());

    struct Step {
        TNavigateBtn button;
        bool detailEnabled;
    };
    // The steps build on one another: each cancel ends the edit or insert before it, and next and
    // refresh run in browse state, where the detail page must stay closed.
    const QList<Step> steps = {{TNavigateBtn::nbEdit, true},    {TNavigateBtn::nbCancel, false},
                               {TNavigateBtn::nbNext, false},   {TNavigateBtn::nbInsert, true},
                               {TNavigateBtn::nbCancel, false}, {TNavigateBtn::nbRefresh, false}};
    for (const Step& s : steps) {
        // Going back to the overview page first makes the later check meaningful: the detail page
        // can be current just because the click brought it forward.
        frame.PageControlSTAMMDATEN->setCurrentWidget(frame.TabSheetUEBERSICHT);
        frame.DBNavigatorSTAMMDATEN->BtnClick(s.button);
        EXPECT_EQ(frame.TabSheetDETAIL->isEnabled(), s.detailEnabled) << int(s.button);
        if (s.detailEnabled) {
            EXPECT_EQ(frame.PageControlSTAMMDATEN->currentWidget(), frame.TabSheetDETAIL);
            // The first data-aware edit, not the check box before it.
            EXPECT_EQ(frame.focusWidget(), frame.bezeichnung) << int(s.button);
        }
    }
}

TEST_F(UiTest, LeavingTheFrameWhileInsertingPostsTheTypedRow) {
    KlassenFrame frame(*klassen);
    frame.show();
    frame.InitStatus(nullptr);
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    typeText(frame.bezeichnung, "Jugend Ü21");
    // A check box hands its value to the field at once, while the text typed before it still waits
    // in the edit. The resulting refresh of the controls must not wipe that text.
    frame.uit->click();
    EXPECT_EQ(frame.bezeichnung->text(), "Jugend Ü21");
    EXPECT_TRUE(klassen->FieldByName("BEZEICHNUNG").IsNull()) << "typed, stored with the post";
    // This check box was given no value pair, and it stores "T" when checked. Another test sets
    // the pair "J" and "N".
    EXPECT_EQ(klassen->FieldByName("UIT").AsString(), "T");
    // Exit collects the waiting text, then posts. Were the order reversed, BEZEICHNUNG would still
    // be null and the post would be refused.
    frame.Exit();
    EXPECT_EQ(klassen->State(), data::DatasetState::Browse);
    EXPECT_EQ(klassen->FieldByName("KLASSEN_ID").AsInteger(), 3);
    EXPECT_EQ(
        conn().selectValue("select bezeichnung || '/' || uit from klassen where klassen_id = 3").toString(),
        "Jugend Ü21/T");
}

// An edit of a text column takes the column's characters, one outside the
// Basic Multilingual Plane as one (two UTF-16 units): a stored text shows
// whole, and what is typed or pasted beyond the column stops there, never
// inside a character; the data-aware edit and a plain edit held to a column.
TEST_F(UiTest, AnEditTakesItsColumnsCharactersAndNeverHalfOfOne) {
    const QString smile = QString::fromUcs4(U"\U0001F600");
    const QString full = "a" + smile.repeated(29); // 30 characters, 59 units
    conn().execute("update klassen set bezeichnung = :B where klassen_id = 1", {{"B", full}});
    klassen->Refresh();
    ASSERT_TRUE(klassen->Locate("KLASSEN_ID", 1));
    KlassenFrame frame(*klassen);
    frame.show();
    QLineEdit plain;
    // The plain edit is held to the same 30 characters as the column, so both edits go through
    // identical steps.
    limitToCharacters(&plain, 30);
    plain.setText(full);
    for (QLineEdit* e : {static_cast<QLineEdit*>(frame.bezeichnung), &plain}) {
        SCOPED_TRACE(e == &plain ? "plain" : "data-aware");
        EXPECT_EQ(e->text(), full);
        e->end(false);
        // At 30 characters the edit is full, and one more key changes nothing. A limit counted in
        // UTF-16 units would already have cut the stored text, which has 59.
        typeText(e, "x");
        EXPECT_EQ(e->text(), full);
        const QString almost = "a" + QString(27, u'b');
        e->setText(almost);
        e->end(false);
        // "a" and 27 times "b" make 28 characters, leaving room for two of the three pasted ones.
        // In units that is 28 + 4 = 32, so a limit of 30 units would have stopped after the first.
        e->insert(smile.repeated(3));
        EXPECT_EQ(e->text(), almost + smile.repeated(2));
        // The selected text is replaced, so its room counts as free: of 300 pasted characters, 30
        // stay.
        e->selectAll();
        e->insert(QString(300, u'x'));
        EXPECT_EQ(e->text(), QString(30, u'x'));
    }
    // Drops the edit state the data-aware edit may have caused, so the test's texts aren't posted.
    klassen->Cancel();
}

// A new row's proposed name, selected by the focus, is still selected after
// the program fills other fields, so typing replaces it.
TEST_F(UiTest, FillingOtherFieldsKeepsAnEditsSelection) {
    KlassenFrame frame(*klassen);
    frame.show();
    frame.InitStatus(nullptr);
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    klassen->FieldByName("BEZEICHNUNG").SetAsString("Neu");
    frame.bezeichnung->setFocus();
    frame.bezeichnung->selectAll();
    // Setting another field makes the controls read the row again. An edit that reset its text
    // here would lose the selection, and "Damen" would be added to "Neu" instead of replacing it.
    klassen->FieldByName("GESCHLECHT").SetAsString("W");
    klassen->FieldByName("UIT").SetAsString("T");
    EXPECT_EQ(frame.geschlecht->text(), "W");
    typeText(frame.bezeichnung, "Damen");
    // Typed text reaches the field on Enter, so the key press is needed before the field can be
    // checked.
    QTest::keyClick(frame.bezeichnung, Qt::Key_Return);
    EXPECT_EQ(klassen->FieldByName("BEZEICHNUNG").AsString(), "Damen");
}

TEST_F(UiTest, APostRefusedOnLeavingIsShownAndTheRowCancelled) {
    KlassenFrame frame(*klassen);
    frame.show();
    frame.InitStatus(nullptr);
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    typeText(frame.geschlecht, "M"); // BEZEICHNUNG is required and stays empty
    platform::ScriptedMessages msgs;
    // On leaving there is nobody left to correct the row, so a refused post shows its error and
    // cancels the insert.
    frame.Exit();
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(msgs.shown()[0].text.contains("BEZEICHNUNG")) << msgs.shown()[0].text.toStdString();
    EXPECT_EQ(klassen->State(), data::DatasetState::Browse);
    // The dataset's own count and the table's count are both checked: the refused row must vanish
    // from memory as well as stay out of the database.
    EXPECT_EQ(klassen->RecordCount(), 2);
    EXPECT_EQ(count("klassen"), 2);
}

// A required text the user empties is no value, as one never typed into:
// the post names the field and stores nothing.
TEST_F(UiTest, AnEmptiedRequiredTextIsRefusedWithTheFieldsMessage) {
    KlassenFrame frame(*klassen);
    showActive(frame);
    frame.InitStatus(nullptr);
    klassen->Locate("KLASSEN_ID", 1);
    // Unlike the insert case before, the field starts with a stored value, so emptying it has to
    // be treated as null rather than as an empty text that would satisfy the column.
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    frame.bezeichnung->selectAll();
    QTest::keyClick(frame.bezeichnung, Qt::Key_Backspace);
    platform::ScriptedMessages msgs;
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_TRUE(msgs.shown()[0].text.startsWith("Feld 'BEZEICHNUNG' muss einen Wert haben."))
        << msgs.shown()[0].text.toStdString();
    // A refused post from the navigator keeps the row in edit so the user can correct it, whereas
    // leaving the frame cancels it.
    EXPECT_EQ(klassen->State(), data::DatasetState::Edit);
    EXPECT_EQ(conn().selectValue("select bezeichnung from klassen where klassen_id = 1").toString(), "Schüler");
    klassen->Cancel();
}

// What is typed stays in the edit until it is left, Enter is pressed or the
// row is posted or left (a scroll): the field never sees half a text.
TEST_F(UiTest, ATypedTextReachesTheFieldWhenTheEditIsLeftOnEnterOrWhenTheRowIsPosted) {
    enum class Way { Leave, Enter, NavigatorPost, Scroll, FrameExit };
    const std::pair<Way, const char*> ways[] = {{Way::Leave, "leave"},
                                                {Way::Enter, "Enter"},
                                                {Way::NavigatorPost, "navigator post"},
                                                {Way::Scroll, "scroll"},
                                                {Way::FrameExit, "frame exit"}};
    for (const auto& [way, name] : ways) {
        SCOPED_TRACE(name);
        // A new frame per round starts without typed text or focus left over from the way tried
        // before.
        KlassenFrame frame(*klassen);
        showActive(frame);
        frame.InitStatus(nullptr);
        klassen->Locate("KLASSEN_ID", 1);
        frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
        ASSERT_TRUE(frame.bezeichnung->hasFocus());
        // Edit puts the focus on this control with its text selected, so typing replaces "Schüler"
        // rather than extending it.
        typeText(frame.bezeichnung, "Jugend");
        EXPECT_EQ(klassen->FieldByName("BEZEICHNUNG").AsString(), "Schüler");
        switch (way) {
        case Way::Leave:
            frame.geschlecht->setFocus();
            EXPECT_EQ(klassen->FieldByName("BEZEICHNUNG").AsString(), "Jugend");
            frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
            break;
        case Way::Enter:
            QTest::keyClick(frame.bezeichnung, Qt::Key_Return);
            EXPECT_EQ(klassen->FieldByName("BEZEICHNUNG").AsString(), "Jugend");
            // Enter hands the text over without moving the focus, so the user can go on in the
            // same edit.
            EXPECT_TRUE(frame.bezeichnung->hasFocus());
            frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
            break;
        case Way::NavigatorPost:
            // Nothing has reached the field yet. The post itself must ask the controls for waiting
            // text before it stores the row.
            frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
            break;
        case Way::Scroll:
            klassen->Next(); // posts a modified row; the typed text makes it modified
            break;
        case Way::FrameExit:
            frame.Exit();
            break;
        }
        EXPECT_EQ(klassen->State(), data::DatasetState::Browse);
        EXPECT_EQ(conn().selectValue("select bezeichnung from klassen where klassen_id = 1").toString(), "Jugend");
        // Restores the row by SQL and rereads it, because the next round expects "Schüler" both in
        // the field and as the text being replaced.
        conn().execute("update klassen set bezeichnung = 'Schüler' where klassen_id = 1");
        klassen->Refresh();
    }
}

// A number typed key by key is checked whole: "15" is not refused for its
// "1", and a refused text leaves the field, shows one message and keeps the
// focus until Escape shows the field's value again.
TEST_F(UiTest, ARefusedTextKeepsTheFieldsValueAndTheFocusAndShowsOneMessage) {
    KlassenFrame frame(*klassen);
    showActive(frame);
    frame.InitStatus(nullptr);
    klassen->Locate("KLASSEN_ID", 1);
    data::Field& bis = klassen->FieldByName("ALTER_BIS");
    // The range 10 to 20 makes the cases differ: "abc" is no number, "25" is too large, and "15"
    // is fine although its first key alone, "1", would be too small. The start value 12 lies
    // inside the range, so it can be recognised after a refusal.
    bis.setMinValue(10);
    bis.setMaxValue(20);
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    bis.SetAsInteger(12);
    struct Case {
        const char* typed;
        int stored; // 0: refused, the field keeps 12
    } cases[] = {{"abc", 0}, {"25", 0}, {"15", 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Created anew per case, so the message counts below start at 0.
        platform::ScriptedMessages msgs;
        frame.alterBis->setFocus();
        frame.alterBis->selectAll();
        typeText(frame.alterBis, c.typed);
        EXPECT_TRUE(msgs.shown().isEmpty()) << "typing alone checks nothing";
        // Moving the focus is what triggers the check. On a refusal the focus comes back and the
        // wrong text stays visible for correction.
        frame.geschlecht->setFocus();
        if (c.stored) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(bis.AsInteger(), c.stored);
            continue;
        }
        EXPECT_EQ(msgs.shown().size(), 1);
        EXPECT_TRUE(frame.alterBis->hasFocus());
        EXPECT_EQ(frame.alterBis->text(), c.typed);
        EXPECT_EQ(bis.AsInteger(), 12);
        // Posting with the refused text pending fails with its message; the row stays in edit.
        frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
        EXPECT_EQ(msgs.shown().size(), 2);
        EXPECT_EQ(klassen->State(), data::DatasetState::Edit);
        // Escape discards the waiting text and shows 12 again. Without text to check, leaving is
        // then silent, and the count stays at 2: one message from leaving, one from the post.
        QTest::keyClick(frame.alterBis, Qt::Key_Escape);
        EXPECT_EQ(frame.alterBis->text(), "12");
        frame.geschlecht->setFocus();
        EXPECT_EQ(msgs.shown().size(), 2);
    }
    // The accepted case has to be the last in the list, because its 15 is what this post stores.
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(conn().selectValue("select alter_bis from klassen where klassen_id = 1").toInt(), 15);
}

// While a text is typed the program may change the row: a change of another
// field leaves the typed text; a change of the edit's own field wins over it.
TEST_F(UiTest, TheProgramChangingTheRowWhileTypingKeepsTheTextUnlessItSetsTheSameField) {
    KlassenFrame frame(*klassen);
    showActive(frame);
    frame.InitStatus(nullptr);
    klassen->Locate("KLASSEN_ID", 1);
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    typeText(frame.bezeichnung, "Jugend");
    klassen->FieldByName("GESCHLECHT").SetAsString("W");
    EXPECT_EQ(frame.bezeichnung->text(), "Jugend");
    EXPECT_EQ(frame.geschlecht->text(), "W");
    // Leaving the edit still delivers "Jugend": the program's change to GESCHLECHT neither showed
    // the old name again nor dropped the waiting text.
    frame.geschlecht->setFocus();
    EXPECT_EQ(klassen->FieldByName("BEZEICHNUNG").AsString(), "Jugend");

    frame.bezeichnung->setFocus();
    typeText(frame.bezeichnung, "Damen");
    // The same field is set while "Damen" waits in its edit. The program's value replaces the text
    // on screen and the waiting text is given up; otherwise the post would write "Damen" over
    // "Herren".
    klassen->FieldByName("BEZEICHNUNG").SetAsString("Herren");
    EXPECT_EQ(frame.bezeichnung->text(), "Herren");
    frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(conn().selectValue("select bezeichnung || '/' || geschlecht from klassen where klassen_id = 1")
                  .toString(),
              "Herren/W");
}

// The post button leaves the focus in the spin edit; after the post the
// frame closes its detail page and the spin edit loses the focus: that must
// not put the row into edit again.
TEST_F(UiTest, OnePostClickAfterTypingIntoASpinEditPostsTheTypedValue) {
    KlassenFrame frame(*klassen);
    showActive(frame);
    frame.InitStatus(nullptr);
    // The first round edits an existing row, the second inserts one, so the final count is 2 + 1 =
    // 3.
    for (TNavigateBtn start : {TNavigateBtn::nbEdit, TNavigateBtn::nbInsert}) {
        SCOPED_TRACE(int(start));
        frame.DBNavigatorSTAMMDATEN->BtnClick(start);
        // BEZEICHNUNG is required, so without a name the insert would be refused for a reason
        // unrelated to the spin edit.
        if (start == TNavigateBtn::nbInsert) typeText(frame.bezeichnung, "Neu");
        frame.alterVon->setFocus();
        frame.alterVon->selectAll();
        QTest::keyClicks(frame.alterVon, "17");
        EXPECT_EQ(frame.alterVon->value(), 17);
        frame.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
        // Browse here is the point of the test. Closing the detail page takes the focus from the
        // spin edit, and a value written at that moment would reopen the row just posted.
        EXPECT_EQ(klassen->State(), data::DatasetState::Browse);
        EXPECT_FALSE(frame.TabSheetDETAIL->isEnabled());
        // Looks the row up by the dataset's current key, because the inserted row's key isn't
        // known beforehand.
        EXPECT_EQ(conn().selectValue("select alter_von from klassen where klassen_id = :K",
                                     {{"K", klassen->FieldByName("KLASSEN_ID").Value()}})
                      .toInt(),
                  17);
    }
    EXPECT_EQ(count("klassen"), 3);
}

// Enter on a grid: its own handler when it has one (a typed-value box), on
// to the dialog's default button from a read-only grid, and from an
// editable grid nowhere but into the cell.
TEST_F(UiTest, EnterOnAGridRunsItsHandlerAndAnEditableGridKeepsItFromTheDefaultButton) {
    QDialog dlg;
    auto* l = new QVBoxLayout(&dlg);
    auto* grid = new TDBGrid(&dlg);
    grid->setColumns({"BEZEICHNUNG", "GESCHLECHT"});
    grid->setDataSource(klassen.get());
    grid->setReadOnly(true);
    auto* ok = new QPushButton("OK", &dlg);
    ok->setDefault(true);
    // Counts clicks on the default button, which is how the dialog's reaction to Enter becomes
    // visible.
    int defaults = 0;
    QObject::connect(ok, &QPushButton::clicked, [&defaults] { ++defaults; });
    l->addWidget(grid);
    l->addWidget(ok);
    showActive(dlg);
    grid->setFocus();

    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(defaults, 1) << "a read-only grid leaves Enter to the dialog";
    int handled = 0;
    grid->OnEnterKey = [&handled] { ++handled; };
    // Qt::Key_Enter is the keypad key and Qt::Key_Return the main one. Both must run the handler,
    // and neither may go on to the dialog, so defaults stays 1.
    QTest::keyClick(grid, Qt::Key_Enter);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(handled, 2);
    EXPECT_EQ(defaults, 1);

    // The handler would take the key first, so it is removed before the editable grid is tested.
    grid->OnEnterKey = nullptr;
    grid->setReadOnly(false);
    // With this set, finishing a cell leaves the row in edit, as the state check below expects.
    // The empty-number test doesn't set it and finds the value in the database right after the
    // commit.
    grid->setPostOnNavigator(true);
    klassen->Locate("KLASSEN_ID", 2);
    klassen->Edit();
    // Column 1 is GESCHLECHT, counted in the grid's own column list and not in the table's fields.
    const QModelIndex cell = grid->model()->index(klassen->currentRow(), 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    auto* line = qobject_cast<QLineEdit*>(grid->cellEditor());
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClicks(line, "X");
    QTest::keyClick(line, Qt::Key_Return);
    // Qt's standard delegates finish a cell on Enter through a queued call, so the event loop has
    // to run before the field and the button count are checked.
    QApplication::processEvents();
    EXPECT_EQ(defaults, 1) << "Enter ends the cell's editing only";
    EXPECT_EQ(klassen->FieldByName("GESCHLECHT").AsString(), "X");
    EXPECT_EQ(klassen->State(), data::DatasetState::Edit);
    klassen->Cancel();
}

TEST_F(UiTest, TitleClicksSortAscendingDescendingAscendingAndLeavingRestoresTheOrder) {
    KlassenFrame frame(*klassen);
    // Sets a known order first, so that Exit has something other than an empty order to restore.
    klassen->setIndexFieldNames("KLASSEN_ID");
    frame.show();
    frame.InitStatus(nullptr);
    const int column = klassen->FieldByName("BEZEICHNUNG").Index();
    QHeaderView* header = frame.DBGridSTAMMDATEN->horizontalHeader();
    for (const QString& want : QStringList{"BEZEICHNUNG", "BEZEICHNUNG DESC", "BEZEICHNUNG"}) {
        // The click lands on the title 5 pixels right of the section's left edge, at half height.
        // It goes to the viewport because that is the part of a header that receives mouse events.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        EXPECT_EQ(klassen->IndexFieldNames(), want);
        // The order is checked by its effect too: ascending puts "Allgemein" first, descending
        // "Schüler".
        klassen->First();
        EXPECT_EQ(klassen->FieldByName("BEZEICHNUNG").AsString(),
                  want.endsWith("DESC") ? "Schüler" : "Allgemein");
    }
    frame.Exit();
    EXPECT_EQ(klassen->IndexFieldNames(), "KLASSEN_ID");
}

TEST_F(UiTest, SortingADetailTableKeepsTheMasterFieldsFirstAndNeverDescends) {
    data::Dataset bewerb(conn(), "BEWERB");
    bewerb.Open();
    data::Dataset klassenDetail(conn(), "TURNIERKLASSEN");
    // A detail table finds its rows through the master field, so BEWERB_ID has to stay at the
    // front of the sort order.
    klassenDetail.setMaster(&bewerb, {{"BEWERB_ID", "BEWERB_ID"}});
    klassenDetail.Open();
    TDBGrid grid;
    grid.setDataSource(&klassenDetail);
    const int column = klassenDetail.FieldByName("DISZIPLIN").Index();
    // On a plain table the second click would turn the order round. Here three clicks give the
    // same order, so the DESC that would also apply to the master field doesn't appear.
    for (int click = 0; click < 3; ++click) {
        SortGridByColumn(&grid, column);
        EXPECT_EQ(klassenDetail.IndexFieldNames(), "BEWERB_ID;DISZIPLIN") << click;
    }
    // A query keeps its order.
    auto q = data::Dataset::query(conn(), "select klassen_id, bezeichnung from klassen order by klassen_id");
    q->Open();
    grid.setDataSource(q.get());
    SortGridByColumn(&grid, 1);
    EXPECT_EQ(q->IndexFieldNames(), "");
    // The query is declared after the grid and therefore destroyed before it. Detaching it first
    // keeps the grid from being bound to a dataset that is gone.
    grid.setDataSource(nullptr);
}

TEST_F(UiTest, ValueComboBoxShowsTextsAndStoresCodes) {
    TDBValueComboBox combo;
    // Texts and codes belong together by position: "weiblich" is second, so it stands for "W".
    // Both lists need the same length and order.
    combo.setItems({"männlich", "weiblich"});
    combo.setValues({"M", "W"});
    combo.setDataSource(klassen.get());
    combo.setDataField("GESCHLECHT");
    klassen->Locate("KLASSEN_ID", 2);
    EXPECT_EQ(combo.currentText(), "weiblich");

    conn().execute("update klassen set geschlecht = 'X' where klassen_id = 1");
    klassen->Refresh();
    klassen->Locate("KLASSEN_ID", 1);
    // A stored code outside the list shows as no choice. It isn't mapped to some item, and merely
    // showing the row doesn't change it.
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.currentText(), "");

    // From index -1 the Down key moves to item 0. That counts as a choice by the user: the row
    // goes into edit and the code is in the field without leaving the control.
    QTest::keyClick(&combo, Qt::Key_Down); // chooses the first item
    EXPECT_EQ(combo.currentText(), "männlich");
    EXPECT_EQ(klassen->State(), data::DatasetState::Edit);
    EXPECT_EQ(klassen->FieldByName("GESCHLECHT").AsString(), "M");
    klassen->Post();
    EXPECT_EQ(conn().selectValue("select geschlecht from klassen where klassen_id = 1").toString(), "M");

    // With an edit part, a text that is no item stores the empty text.
    combo.setStyle(TComboBoxStyle::csDropDown);
    typeText(combo.lineEdit(), "x");
    // Makes the controls hand over waiting text without posting, so the field can be checked while
    // the row is still in edit.
    TDataLink::UpdateRecords(*klassen);
    EXPECT_EQ(klassen->FieldByName("GESCHLECHT").AsString(), "");
    klassen->Cancel();
    // Cancel brings back the posted "M", and the combo must show its text again in place of the
    // typed "x".
    EXPECT_EQ(combo.currentText(), "männlich");
}

TEST_F(UiTest, NumEditKeepsItsTextANumber) {
    TNumEdit e;
    QTest::keyClicks(&e, "12");
    EXPECT_TRUE(e.HasValidNumber);
    EXPECT_EQ(e.RealValue, 12.0);
    // A key that would make the text no number is swallowed, so text and RealValue both keep 12.
    QTest::keyClicks(&e, "a");
    EXPECT_EQ(e.text(), "12");
    EXPECT_EQ(e.RealValue, 12.0);

    TNumEdit minus;
    // A lone minus is accepted as the start of a number, or negative values couldn't be typed.
    // Until a digit follows, HasValidNumber is false and RealValue is 0; callers must check the
    // flag to tell this from a real 0.
    QTest::keyClicks(&minus, "-");
    EXPECT_EQ(minus.text(), "-");
    EXPECT_FALSE(minus.HasValidNumber);
    EXPECT_EQ(minus.RealValue, 0.0);
    QTest::keyClicks(&minus, "3");
    EXPECT_TRUE(minus.HasValidNumber);
    EXPECT_EQ(minus.RealValue, -3.0);
}

TEST_F(UiTest, CheckBoxStoresTheColumnsFlagPair) {
    TDBCheckBox box;
    box.setValues("J", "N");
    box.setDataSource(klassen.get());
    box.setDataField("UIT");
    klassen->Locate("KLASSEN_ID", 1);
    EXPECT_TRUE(box.isChecked());
    klassen->Locate("KLASSEN_ID", 2);
    EXPECT_FALSE(box.isChecked());
    // The click itself puts the row into edit and writes the flag. Clicking back writes "N", not
    // null, so both halves of the pair are stored.
    box.click();
    EXPECT_EQ(klassen->FieldByName("UIT").AsString(), "J");
    box.click();
    EXPECT_EQ(klassen->FieldByName("UIT").AsString(), "N");
}

TEST_F(UiTest, LookupComboAndSpinEditWriteTheirField) {
    data::Dataset teil(conn(), "TURNIERKLASSEN");
    teil.Open();
    teil.Insert();
    TDBLookupComboBox lookup;
    lookup.setListSource(klassen.get());
    lookup.setKeyField("KLASSEN_ID");
    lookup.setListField("BEZEICHNUNG");
    lookup.setDataSource(&teil);
    lookup.setDataField("KLASSEN_ID");
    ASSERT_EQ(lookup.count(), 2);
    // The new row has no KLASSEN_ID yet, so the lookup shows no choice rather than its first
    // entry.
    EXPECT_EQ(lookup.currentIndex(), -1);
    lookup.setCurrentIndex(1);
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so the test sends
    // the signal itself. The control writes the key of the chosen row: index 1 is the class with
    // key 2.
    emit lookup.activated(1);
    EXPECT_EQ(teil.FieldByName("KLASSEN_ID").AsInteger(), 2);

    TDBSpinEdit spin;
    spin.setMinValue(1);
    spin.setMaxValue(12);
    spin.setDataSource(&teil);
    spin.setDataField("SCHUSS");
    spin.setEditorEnabled(false);
    // The null field counts as the minimum 1, so three steps give 4. The next 20 would give 24 and
    // stop at the maximum 12. Disabling the editor blocks typing, not stepping.
    spin.stepBy(3);
    EXPECT_EQ(teil.FieldByName("SCHUSS").AsInteger(), 4);
    spin.stepBy(20);
    EXPECT_EQ(teil.FieldByName("SCHUSS").AsInteger(), 12);
    teil.Cancel();
}

TEST_F(UiTest, NavigatorHooksAndDeleteConfirmation) {
    TDBNavigator nav;
    nav.setDataSource(klassen.get());
    QStringList log;
    nav.BeforeAction = [&](TNavigateBtn b) {
        log << QString("before %1").arg(int(b));
        // Abort is the hook's way to refuse an action. The navigator absorbs the exception, leaves
        // the record where it is and skips OnClick.
        if (b == TNavigateBtn::nbLast) throw data::Abort();
    };
    nav.OnClick = [&](TNavigateBtn b) { log << QString("after %1").arg(int(b)); };
    nav.BtnClick(TNavigateBtn::nbLast);
    EXPECT_EQ(klassen->RecNo(), 1);
    nav.BtnClick(TNavigateBtn::nbNext);
    EXPECT_EQ(klassen->RecNo(), 2);
    // The numbers are the buttons' enum values. "before 3" has no "after 3" because the hook
    // refused it, while the next button ran through both hooks.
    EXPECT_EQ(log, (QStringList{"before 3", "before 2", "after 2"}));

    platform::ScriptedMessages msgs;
    // An answer has to be queued before the click that asks the question. No keeps both rows, Yes
    // leaves one.
    msgs.answer(Answer::No);
    nav.BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("klassen"), 2);
    msgs.answer(Answer::Yes);
    nav.BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("klassen"), 1);

    nav.BtnClick(TNavigateBtn::nbEdit);
    EXPECT_FALSE(nav.button(TNavigateBtn::nbEdit)->isEnabled());
    EXPECT_TRUE(nav.button(TNavigateBtn::nbPost)->isEnabled());
    nav.BtnClick(TNavigateBtn::nbCancel);
    // Deleting through the dataset asks nothing and takes the last row. With an empty table there
    // is nothing to edit, so the helper must turn the edit button off.
    klassen->Delete();
    CheckNavigatorEditButton(&nav);
    EXPECT_FALSE(nav.button(TNavigateBtn::nbEdit)->isEnabled());
}

TEST_F(UiTest, StandardQuestionsAndMessages) {
    platform::ScriptedMessages msgs;
    EXPECT_NO_THROW(Zuerst_Speichern(false));
    EXPECT_THROW(Zuerst_Speichern(true), data::Abort);
    // Both calls show the message, so the argument decides just whether Abort follows to stop the
    // caller's action.
    EXPECT_EQ(msgs.shown().size(), 2);
    EXPECT_TRUE(msgs.contains(MessageKind::Information, "Sie müssen die geänderten Daten zuerst speichern!"));
    msgs.answer(Answer::No);
    EXPECT_FALSE(DatenLoeschen());
    msgs.answer(Answer::Yes);
    EXPECT_TRUE(DatenLoeschen());
    EXPECT_TRUE(msgs.contains(MessageKind::Question, "Möchten Sie die bereits eingelesenen Daten löschen?"));
}

TEST_F(UiTest, EmptyTableTakesOnlyTheCompetitionsRowsOfTablesTheDatabaseKnows) {
    // Two competitions with one row each: the surviving row must be the one of competition 2.
    conn().execute("insert into ehrenaus (bewerb_id, teilnehmer_id) values (1, 1)");
    conn().execute("insert into ehrenaus (bewerb_id, teilnehmer_id) values (2, 1)");
    EmptyTable("EHRENAUS", 1);
    EXPECT_EQ(count("ehrenaus"), 1);
    EXPECT_EQ(conn().selectValue("select bewerb_id from ehrenaus").toInt(), 2);
    // The name goes into a statement as text, so it must match a table the database knows. This
    // one would carry a second statement; the exception, and the two classes still there at the
    // end, show that nothing of it ran.
    EXPECT_THROW(EmptyTable("EHRENAUS; delete from klassen", 1), data::DbError);
    EXPECT_THROW(EmptyTable("TEILNEHMER_V1", 1), data::DbError);
    EXPECT_EQ(count("klassen"), 2);
}

TEST_F(UiTest, ShotChangesCompareTheEditedRowWithItsStoredValues) {
    conn().execute(
        "insert into finale (bewerb_id, teilnehmer_id, r1, t1, x1, y1) values (1, 1, 10.5, 20, 1, 2)");
    data::Dataset finale(conn(), "FINALE");
    finale.Open();
    finale.Edit();
    EXPECT_FALSE(HasSchussChanges(finale, 1));
    // A field name the table doesn't have yields true, the same result as equal values, instead of
    // an exception.
    EXPECT_TRUE(CompareFieldValue(finale, "KEIN_FELD"));
    // Writing the value that is already stored is no change. The comparison looks at old and new
    // values, not at whether the field was set.
    finale.FieldByName("Y1").SetAsFloat(2.0);
    EXPECT_FALSE(HasSchussChanges(finale, 1));
    finale.FieldByName("Y1").SetAsFloat(-3.5);
    EXPECT_TRUE(HasSchussChanges(finale, 1));
    // The shot number picks the column group, so the changed Y1 has no effect on shot 2. Null
    // against null counts as equal.
    EXPECT_FALSE(HasSchussChanges(finale, 2)); // R2 .. Y2 stay null
    finale.Cancel();
}

TEST_F(UiTest, SetGridFocusOpensTheEditorOnTheFirstVisibleColumn) {
    TDBGrid grid;
    grid.setDataSource(klassen.get());
    // With column 0 hidden the first visible one is 1, so the test would notice a fixed column 0.
    grid.setColumnHidden(0, true);
    grid.show();
    klassen->Locate("KLASSEN_ID", 2);
    SetGridFocus(&grid);
    EXPECT_NE(grid.viewport()->findChild<QLineEdit*>(), nullptr); // the cell editor is open
    EXPECT_EQ(grid.currentIndex().column(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    // A null grid is accepted and ignored; the call must simply return.
    SetGridFocus(nullptr);
}

TEST_F(UiTest, AnEmptyNumberCellLeftEmptyStaysEmptyWithoutAnError) {
    platform::ScriptedMessages msgs;
    // Starts from a real null, which the cell shows as an empty text.
    conn().execute("update scheibentyp set iz_grenze = null where scheibentyp_id = 3");
    data::Dataset typen(conn(), "SCHEIBENTYP");
    typen.setKeyRule({"SCHEIBENTYP_ID", {}});
    typen.Open();
    ASSERT_TRUE(typen.Locate("SCHEIBENTYP_ID", 3));
    TDBGrid grid;
    grid.setDataSource(&typen);
    grid.setColumns({"BEZEICHNUNG", "IZ_GRENZE"});
    grid.setReadOnly(false);
    grid.show();
    // Tabbed into and left, as happens when a shot row is typed from cell to cell.
    grid.setCurrentIndex(grid.model()->index(typen.currentRow(), 1));
    grid.edit(grid.currentIndex());
    auto* line = qobject_cast<QLineEdit*>(grid.cellEditor());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "");
    // Committing the empty text must not try to read it as a number, since that would raise an
    // error message. The column stays null and doesn't become 0.
    grid.commitCellEditor();
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_TRUE(conn().selectValue("select iz_grenze from scheibentyp where scheibentyp_id = 3").isNull());

    grid.edit(grid.currentIndex());
    line = qobject_cast<QLineEdit*>(grid.cellEditor());
    ASSERT_NE(line, nullptr);
    line->setText("10.3");
    grid.commitCellEditor();
    // The value is in the database without a separate post, so committing the cell stored the row.
    // The small tolerance allows for 10.3 having no exact binary form.
    EXPECT_NEAR(conn().selectValue("select iz_grenze from scheibentyp where scheibentyp_id = 3").toDouble(), 10.3, 1e-9);
}

TEST_F(UiTest, NavigatorFollowsAPlainEditAtOnce) {
    TDBNavigator nav;
    nav.setDataSource(klassen.get());
    klassen->First();
    ASSERT_FALSE(klassen->IsEmpty());
    EXPECT_FALSE(nav.button(TNavigateBtn::nbPost)->isEnabled());
    klassen->Edit(); // by code, no row changes
    // Edit changes the dataset's state but no row, so a navigator that listened for row changes
    // alone would still have post disabled here.
    EXPECT_TRUE(nav.button(TNavigateBtn::nbPost)->isEnabled());
    EXPECT_FALSE(nav.button(TNavigateBtn::nbInsert)->isEnabled());
    klassen->Cancel();
    EXPECT_FALSE(nav.button(TNavigateBtn::nbPost)->isEnabled());
    EXPECT_TRUE(nav.button(TNavigateBtn::nbInsert)->isEnabled());
}

TEST_F(UiTest, GridColumnsAreNeverNarrowerThanTheirTitles) {
    TDBGrid grid;
    grid.setColumns({"BEZEICHNUNG", "GESCHLECHT"});
    grid.setDataSource(klassen.get());
    // The long label needs far more than the 20 pixels set below, so the column has to grow for
    // its title.
    klassen->FieldByName("GESCHLECHT").setDisplayLabel("Geschlecht der Altersklasse");
    grid.setColumnWidth(0, 300);
    grid.setColumnWidth(1, 20);
    grid.show();
    QApplication::processEvents();
    QHeaderView* h = grid.horizontalHeader();
    // The title is a lower bound and no fixed size: a column set wider than its title keeps its
    // 300 pixels.
    EXPECT_EQ(h->sectionSize(0), 300);
    EXPECT_GE(h->sectionSize(1), h->sectionSizeHint(1));
    // Guards the test itself: if the hint didn't reflect the long title, the comparison above
    // could pass without any widening.
    EXPECT_GT(h->sectionSizeHint(1), 100);
    // A refresh of the data keeps the titles whole.
    h->resizeSection(1, 20);
    // Refreshing makes the grid lay out its columns again, and the width of 20 set just before
    // must not survive it.
    klassen->Refresh();
    QApplication::processEvents();
    EXPECT_GE(h->sectionSize(1), h->sectionSizeHint(1));
}

TEST_F(UiTest, TypingReplacesATextTheProgramFocused) {
    klassen->Locate("KLASSEN_ID", 1);
    QWidget window;
    auto* l = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    auto* name = new TDBEdit(&window);
    name->setDataSource(klassen.get());
    name->setDataField("BEZEICHNUNG");
    l->addWidget(other);
    l->addWidget(name);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, testsupport::kHangLimitMs));

    // A handler moves the focus to the proposed name: typing replaces it.
    other->setFocus();
    // Focus set by code doesn't select a plain QLineEdit's text the way the Tab key does. The
    // control must do that itself, or "Jugend" would be added to "Schüler".
    name->setFocus();
    ASSERT_TRUE(name->hasFocus());
    typeText(name, "Jugend");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(klassen->FieldByName("BEZEICHNUNG").AsString(), "Jugend");
    klassen->Cancel();
}

TEST_F(UiTest, AnEmptyDateTakesATypedDate) {
    data::Dataset bewerb(conn(), "BEWERB");
    bewerb.Open();
    // An unposted new row supplies the null date without touching stored competitions; the Cancel
    // at the end discards it.
    bewerb.Insert();
    ASSERT_TRUE(bewerb.FieldByName("DATUM_VON").IsNull());
    TDBDateEdit von;
    von.setDataSource(&bewerb);
    von.setDataField("DATUM_VON");
    von.show();
    // Both spellings, with and without points, must be read day first and give 3 May 1970.
    for (const QString& typed : {QStringLiteral("03.05.1970"), QStringLiteral("03051970")}) {
        // Emptied before each round, so the second spelling also starts from no date and can't
        // pass on the first one's result.
        bewerb.FieldByName("DATUM_VON").Clear();
        QTest::keyClicks(&von, typed);
        QTest::keyClick(&von, Qt::Key_Return);
        EXPECT_EQ(bewerb.FieldByName("DATUM_VON").AsDate(), QDate(1970, 5, 3)) << typed.toStdString();
    }
    bewerb.Cancel();
}

// A text column takes the width of its longest value (a long class name),
// but no more than the grid's window.
TEST_F(UiTest, GridTextColumnsWidenToTheirLongestValueUpToTheWindow) {
    klassen->First();
    klassen->Edit();
    // Far wider than the 40 pixels set below, so the column must grow for its value and not merely
    // for its title.
    const QString lang = QString::fromUtf8("Schützengesellschaft Großgmain");
    klassen->FieldByName("BEZEICHNUNG").setValue(lang);
    klassen->Post();
    TDBGrid grid;
    grid.setColumns({"BEZEICHNUNG", "GESCHLECHT"});
    grid.setDataSource(klassen.get());
    grid.resize(900, 300);
    grid.setColumnWidth(0, 40);
    grid.show();
    QApplication::processEvents();
    QHeaderView* h = grid.horizontalHeader();
    // Measured in the grid's own font, because the needed width depends on the font in use and
    // can't be a fixed number.
    EXPECT_GE(h->sectionSize(0), QFontMetrics(grid.font()).horizontalAdvance(lang));
    grid.resize(120, 300);
    grid.setColumnWidth(0, 40);
    // Calls the fitting directly, so the check doesn't depend on pending events. At 120 pixels the
    // window is the tighter limit and overrides the width of the longest value.
    grid.fitTitles();
    EXPECT_LE(h->sectionSize(0), grid.viewport()->width());
}
