/*
 * Checks the print page for championship lists: which choice boxes go with which list, what is
 * remembered, and how a print run starts and ends. zeige stores a competition with results and
 * must run before anything touches the frame, which it builds; the tests then choose a list by
 * radio button and press the print button. A successful run ends in a modal preview, so a handler
 * that closes it has to be waiting before the click. The menus list records each call of
 * EnableMenu: false then true means that the menu was locked for the run and released again.
 */
#include "ChampionshipFixture.h"

#include "competitions/championship/FrameMeisterDrucken.h"
#include "competitions/championship/SuchBox.h"
#include "report/PreviewDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

using platform::MessageKind;

namespace {

// Competition 1 with the classes 1 "Schüler LG 40" and 2 "Jugend männlich
// LG 60", one participant in each, and two honour targets.
class FrameMeisterDrucken : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        ZelvoConfig->SetDatebExportPfad("/nonexistent/zelvo-export");
    }
    void TearDown() override {
        // Exit comes before the delete and before the base class tears down, while the database
        // that the page's queries use is still there. The pointer is null if a test ended before
        // zeige built the frame.
        if (frame) frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }
    void zeige(const QString& wertungsart = "A", int art = 1) {
        bewerb(1, wertungsart, 0, "F", art);
        klasse(1, 1, 40);
        klasse(1, 2, 60);
        conn().execute("update turnierklassen set klassen_id = 3 where turnierklassen_id = 2");
        teilnehmer(1, 5, 1, "Adler");
        teilnehmer(1, 6, 2, "Berger");
        ergebnis(1, 5, 40, 9);
        ergebnis(1, 6, 60, 9);
        for (int id : {2, 1})
            conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                           "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                           "ehren_anzahl_gesamt, faktor_pistole) values (1, :ID, :N, 3, 1, 0, 1, 'A', 1, 1, 1)",
                           {{"ID", id}, {"N", QString("Ehrenscheibe %1").arg(id)}});
        oeffne(1, 5);
        frame = std::make_unique<TfrmFrameMeisterDrucken>();
        frame->EnableMenu = [this](bool on) { menus << on; };
        frame->show();
        frame->InitStatus(nullptr);
    }
    // Enabled: class box, team class box, honour box, "Klassen gruppieren", sort box.
    QString enabled() {
        // One digit per widget in the order above, 1 for enabled: 10010 means the class box and
        // the grouping check box.
        QString s;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 frame->JvDBSearchComboBoxTURNIERKLASSEN, frame->JvDBSearchComboBoxTURNIERKLASSEN2,
                 frame->JvDBSearchComboBoxEHRENBEWERB, frame->CheckBoxKLASSEN, frame->ComboBoxTEILNEHMER_SORT})
            s += w->isEnabled() ? '1' : '0';
        return s;
    }
    QString vorschau(const QString& pc) {
        return conn().selectValue("select wert from konfig where pc = :PC and var = 'VORSCHAU'", {{"PC", pc}}).toString();
    }

    std::unique_ptr<TfrmFrameMeisterDrucken> frame;
    QList<bool> menus;
};

} // namespace

TEST_F(FrameMeisterDrucken, ShowingSetsTheDefaultsAndOpensTheChoices) {
    ZelvoConfig->SetVorschau(false);
    zeige();
    EXPECT_EQ(frame->ItemIndex(), 0);
    EXPECT_TRUE(frame->CheckBoxKLASSEN->isChecked());
    EXPECT_EQ(enabled(), "00010");
    EXPECT_EQ(frame->ComboBoxTEILNEHMER_SORT->currentText(), QString::fromUtf8("Schützennummer"));
    EXPECT_FALSE(frame->CheckBoxVorschau->isChecked());
    EXPECT_TRUE(frame->ProgressBar->isHidden());

    auto texts = [](QComboBox* box) {
        QStringList t;
        for (int i = 0; i < box->count(); ++i) t << box->itemText(i);
        return t;
    };
    const QString jugend = QString::fromUtf8("Jugend männlich LG 60"), schueler = QString::fromUtf8("Schüler LG 40");
    EXPECT_EQ(texts(frame->JvDBSearchComboBoxTURNIERKLASSEN), QStringList({jugend, schueler}));
    EXPECT_EQ(texts(frame->JvDBSearchComboBoxTURNIERKLASSEN2), QStringList({"Alle", jugend, schueler}));
    // The entry "Alle" is a row of the query with id -1, put before the real classes, whose ids
    // are 1 and 2.
    EXPECT_EQ(frame->QTurnierklassen2()->FieldByName("TURNIERKLASSEN_ID").AsInteger(), -1);
    EXPECT_EQ(texts(frame->JvDBSearchComboBoxEHRENBEWERB), QStringList({"Ehrenscheibe 1", "Ehrenscheibe 2"}));

    // Choices stay when the page is shown again; the list goes back to the first.
    frame->RadioItems[4]->click();
    // Index 1 is class 1, because the boxes sort by name and "Jugend", class 2, comes first.
    emit frame->JvDBSearchComboBoxTURNIERKLASSEN->activated(1);
    emit frame->JvDBSearchComboBoxEHRENBEWERB->activated(1);
    frame->Exit();
    // Exit drops the query, so the EHRENBEWERB_ID checked below is read from a new one and proves
    // that the page itself restored the choice.
    EXPECT_EQ(frame->QEhrenbewerb(), nullptr);
    frame->InitStatus(nullptr);
    EXPECT_EQ(frame->ItemIndex(), 0);
    EXPECT_EQ(enabled(), "00010");
    EXPECT_EQ(frame->JvDBSearchComboBoxTURNIERKLASSEN->currentText(), schueler);
    EXPECT_EQ(frame->QEhrenbewerb()->FieldByName("EHRENBEWERB_ID").AsInteger(), 2);
}

TEST_F(FrameMeisterDrucken, EachListEnablesItsOwnChoices) {
    const char* const kind1[] = {"00010", "10010", "01000", "00000", "00100", "00000", "00001", "00000"};
    zeige();
    // Counting down makes the click on item 0, which InitStatus preselects, a real change of the
    // list; counting up it would already be checked.
    for (int item = 7; item >= 0; --item) {
        frame->RadioItems[size_t(item)]->click();
        EXPECT_EQ(enabled(), kind1[item]) << "item " << item;
    }
    // Kind 3 has no team class.
    conn().execute("update bewerb set bew_art_id = 3 where bewerb_id = 1");
    dm().TBewerb.Refresh();
    frame->RadioItems[2]->click();
    EXPECT_EQ(enabled(), "00000");
}

TEST_F(FrameMeisterDrucken, TheFinalListNeedsScoringOverAllSeriesAndKindOne) {
    zeige("B");
    EXPECT_FALSE(frame->RadioItems[3]->isEnabled());
    // Swaps the two conditions: scoring A now allows the list, kind 3 forbids it. The scoring
    // greys out the radio button, whereas the kind is refused only when printing starts, with a
    // message.
    conn().execute("update bewerb set wertungsart = 'A', bew_art_id = 3 where bewerb_id = 1");
    dm().TBewerb.Refresh();
    frame->Exit();
    frame->InitStatus(nullptr);
    EXPECT_TRUE(frame->RadioItems[3]->isEnabled());
    platform::ScriptedMessages messages;
    frame->RadioItems[3]->click();
    frame->BitBtnDRUCKEN->click();
    EXPECT_EQ(messages.texts(), QStringList({"Diese Liste ist bei dieser Bewerbsart nicht möglich!"}));
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(menus, QList<bool>({false, true}));
    EXPECT_TRUE(frame->BitBtnDRUCKEN->isEnabled());
}

TEST_F(FrameMeisterDrucken, VorschauIsStoredForThisComputerOnly) {
    conn().execute("insert into konfig (pc, var, wert) values ('ANDERER-PC', 'VORSCHAU', 'J')");
    zeige();
    EXPECT_TRUE(frame->CheckBoxVorschau->isChecked());
    frame->CheckBoxVorschau->click();
    // This computer has its own row, so N goes there; the other computer keeps its J, and nothing
    // is stored under the Global key.
    EXPECT_EQ(vorschau(ZelvoConfig->pcName()), "N");
    EXPECT_EQ(vorschau("ANDERER-PC"), "J");
    EXPECT_EQ(vorschau(TZelvoConfig::Global), "");
    EXPECT_FALSE(ZelvoConfig->GetVorschau());
}

TEST_F(FrameMeisterDrucken, TheClassListPrintsTheChosenClass) {
    zeige();
    frame->RadioItems[1]->click();
    frame->CheckBoxKLASSEN->click(); // ungrouped
    emit frame->JvDBSearchComboBoxTURNIERKLASSEN->activated(1); // "Schüler LG 40": class 1
    bool previewed = false;
    testsupport::whenModal<report::PreviewDialog>([&](report::PreviewDialog* p) {
        previewed = true;
        // Runs while the click below is still waiting for the preview, the moment at which the
        // print button must be disabled.
        EXPECT_FALSE(frame->BitBtnDRUCKEN->isEnabled());
        p->reject();
    });
    frame->BitBtnDRUCKEN->click();
    EXPECT_TRUE(previewed);
    // gesamt holds just participant 5, the only one in class 1; a run over both classes would give
    // 6 as well.
    EXPECT_EQ(conn().selectValue("select list(teilnehmer_id) from gesamt").toString(), "5");
    EXPECT_EQ(menus, QList<bool>({false, true}));
    EXPECT_TRUE(frame->BitBtnDRUCKEN->isEnabled());
    EXPECT_TRUE(frame->ProgressBar->isHidden());
}

TEST_F(FrameMeisterDrucken, ADatabaseErrorInAListRestoresTheFrameAndIsShown) {
    zeige();
    conn().execute("update turnierklassen set teilerwertung = 'T'");
    // The division by zero makes an insert into ehrenaus fail, so the list breaks off while it is
    // being written.
    conn().execute("create trigger ehrenaus_fehler for ehrenaus before insert as begin new.rang = 1 / 0; end");
    platform::ScriptedMessages messages;
    frame->RadioItems[5]->click();
    frame->BitBtnDRUCKEN->click();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, MessageKind::Error);
    // After the failure the page must be usable again: menu and button released, no override
    // cursor left and no transaction open.
    EXPECT_EQ(menus, QList<bool>({false, true}));
    EXPECT_TRUE(frame->BitBtnDRUCKEN->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(conn().inTransaction());
}

TEST_F(FrameMeisterDrucken, EveryListOfKindOneReachesItsPreview) {
    zeige();
    conn().execute("update bewerb set mannschaftswertung = 'S' where bewerb_id = 1");
    conn().execute("update turnierklassen set teilerwertung = 'T'");
    dm().TBewerb.Refresh();
    platform::ScriptedMessages messages;
    // Item 1, the class list, has its own test above.
    for (int item : {0, 2, 3, 4, 5, 6, 7}) {
        bool previewed = false;
        testsupport::whenModal<report::PreviewDialog>([&](report::PreviewDialog* p) {
            previewed = true;
            p->reject();
        });
        frame->RadioItems[size_t(item)]->click();
        frame->BitBtnDRUCKEN->click();
        EXPECT_TRUE(previewed) << "item " << item;
        EXPECT_TRUE(frame->BitBtnDRUCKEN->isEnabled());
    }
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
}
