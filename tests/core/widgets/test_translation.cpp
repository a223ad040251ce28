/*
 * Runs the translation functions against a database opened per test and checks what they store as
 * well as what they return. Captions of a form, report or frame become rows of uebersetzung, keyed
 * by mask and control, while message texts go to uebersetzung_text. The tests follow one cycle:
 * recording stores a caption as both wordings, an editor or dataset changes the second, and a
 * later call shows it. Recording depends on the global ZelvoConfig and its setting, so the fixture
 * installs a settings object after opening the data module and removes the pointer before
 * destroying it.
 */
#include "CoreFixture.h"

#include "core/datamodule/config.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/TranslateForm.h"
#include "platform/Messages.h"
#include "report/Band.h"
#include "report/Elements.h"
#include "report/Report.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A form with every kind of captioned control, translated ones and others.
struct Form {
    // Adding a control to the layout makes it a child of w, so w destroys the controls with the
    // form. The pointers below own nothing and are valid as long as the Form.
    QWidget w;
    QLabel* label;
    QLabel* emptyLabel;
    QCheckBox* check;
    QPushButton* button;
    Form() {
        w.setObjectName("frmProbe");
        auto* l = new QVBoxLayout(&w);
        auto add = [&](QWidget* c, const char* name) {
            c->setObjectName(name);
            l->addWidget(c);
        };
        add(label = new QLabel("Zuname:"), "LabelZUNAME");
        add(emptyLabel = new QLabel(""), "LabelLEER");
        add(check = new QCheckBox("Mit Finale"), "CheckBoxFINALE");
        auto* group = new QGroupBox("Gruppe");
        add(group, "GroupBox1");
        add(button = new QPushButton("Schließen"), "ButtonCLOSE");
        add(new QRadioButton("Einzel"), "RadioButton1");
        auto* tool = new QToolButton;
        tool->setText("Werkzeug");
        add(tool, "ToolButton1");
        // With an empty object name this label has no key for a row. None is recorded for it,
        // which the expected row lists confirm.
        add(new QLabel("ohne Namen"), "");
    }
};

} // namespace

class TranslationTest : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        openDm();
        // The settings object is built on the data module's database, so openDm() has to come
        // first. The global pointer borrows what cfg owns.
        cfg = std::make_unique<TZelvoConfig>(DM1->IBODatabase);
        ZelvoConfig = cfg.get();
    }
    void TearDown() override {
        // The global is cleared before its object dies, and the object goes before the base class
        // tears down the database it was built on.
        ZelvoConfig = nullptr;
        cfg.reset();
        CoreDb::TearDown();
    }
    int count(const QString& table) {
        return DM1->IBODatabase.selectValue("select count(*) from " + table).toInt();
    }
    // Sorting by both key columns gives a fixed order, so tests can compare whole lists. A row
    // reads like "frmProbe|LabelZUNAME|Zuname:|Nom:".
    QStringList rows() {
        QStringList out;
        auto q = data::Dataset::query(DM1->IBODatabase,
                                      "select maske, control, text_sprache1, text_sprache2 from uebersetzung "
                                      "order by maske, control");
        q->Open();
        for (q->First(); !q->Eof(); q->Next())
            out << QStringList{q->Fields(0).AsString(), q->Fields(1).AsString(), q->Fields(2).AsString(),
                               q->Fields(3).AsString()}
                       .join("|");
        return out;
    }
    // The second wording of one caption, set as the mask editor does it.
    void setSecondWording(const QString& control, const QString& text) {
        TfrmUebersetzung editor;
        editor.show();
        editor.ComboBoxMASKE->setCurrentText("frmProbe");
        data::Dataset* t = editor.TUebersetzung();
        // An ASSERT in a helper ends just the helper. The calling test runs on with the old
        // wording, and its later expectations fail as well.
        ASSERT_TRUE(t->Locate("CONTROL", control));
        t->Edit();
        t->FieldByName("TEXT_SPRACHE2").SetAsString(text);
        t->Post();
        // The row must be posted before this: the editor refuses to close while its table is being
        // edited.
        editor.close();
    }
    std::unique_ptr<TZelvoConfig> cfg;
};

TEST_F(TranslationTest, OffRecordsNothingAndChangesNothing) {
    {
        // Before the settings object exists texts pass unchanged, whatever the setting.
        cfg->SetUebersetzen(true);
        ZelvoConfig = nullptr;
        Form f;
        TranslateForm(&f.w);
        EXPECT_EQ(TranslateString("Fehler!"), "Fehler!");
        // Counts can't be negative, so a sum of 0 proves both tables empty.
        EXPECT_EQ(count("uebersetzung") + count("uebersetzung_text"), 0);
        // With the pointer back in place, the second half tests the setting itself rather than the
        // missing object.
        ZelvoConfig = cfg.get();
    }
    cfg->SetUebersetzen(false);
    Form f;
    TranslateForm(&f.w);
    EXPECT_EQ(TranslateString("Fehler!"), "Fehler!");
    EXPECT_EQ(count("uebersetzung") + count("uebersetzung_text"), 0);
    EXPECT_EQ(f.label->text(), "Zuname:");
}

TEST_F(TranslationTest, OnRecordsEachCaptionedLabelCheckBoxAndButtonThenShowsTheSecondWording) {
    cfg->SetUebersetzen(true);
    {
        Form f;
        TranslateForm(&f.w);
        EXPECT_EQ(f.label->text(), "Zuname:");
        EXPECT_EQ(f.button->text(), "Schließen");
    }
    // A new row gets the caption as both wordings, so the display stays unchanged until someone
    // edits the second. The empty label, the unnamed one, the group box, the radio button and the
    // tool button leave no row.
    const QStringList first = {"frmProbe|ButtonCLOSE|Schließen|Schließen",
                               "frmProbe|CheckBoxFINALE|Mit Finale|Mit Finale",
                               "frmProbe|LabelZUNAME|Zuname:|Zuname:"};
    EXPECT_EQ(rows(), first);

    // A second show finds the rows and adds none.
    {
        Form f;
        TranslateForm(&f.w);
    }
    EXPECT_EQ(rows(), first);

    setSecondWording("LabelZUNAME", "Nom:");
    setSecondWording("ButtonCLOSE", "Fermer");
    {
        // Translating overwrites the captions, so a fresh Form is needed to start again from the
        // original texts that the code would set.
        Form f;
        TranslateForm(&f.w);
        EXPECT_EQ(f.label->text(), "Nom:");
        EXPECT_EQ(f.button->text(), "Fermer");
        EXPECT_EQ(f.check->text(), "Mit Finale");
    }
    // An emptied second wording falls back to the original caption instead of blanking the label.
    // The button keeps "Fermer", so the fallback works per row.
    setSecondWording("LabelZUNAME", "");
    {
        Form f;
        TranslateForm(&f.w);
        EXPECT_EQ(f.label->text(), "Zuname:");
        EXPECT_EQ(f.button->text(), "Fermer");
    }
}

TEST_F(TranslationTest, MessageTextsAreRecordedOnceAndLookedUpExactly) {
    cfg->SetUebersetzen(true);
    EXPECT_EQ(TranslateString("Bitte warten"), "Bitte warten");
    EXPECT_EQ(TranslateString("Bitte warten"), "Bitte warten");
    EXPECT_EQ(TranslateString("bitte warten"), "bitte warten");
    EXPECT_EQ(TranslateString(TranslationCreditCaption), TranslationCreditCaption);
    // Four calls leave two rows: the repeated "Bitte warten" finds its first row, "bitte warten"
    // differs in case and gets its own, and TranslationCreditCaption is returned unrecorded.
    EXPECT_EQ(count("uebersetzung_text"), 2);

    data::Dataset& t = DM1->TUebersetzung_Text;
    ASSERT_TRUE(t.Locate("TEXT_SPRACHE1", "Bitte warten"));
    // The change goes through the data module's own dataset. A row written by plain SQL would not
    // be known to it at once, as the next test shows.
    t.Edit();
    t.FieldByName("TEXT_SPRACHE2").SetAsString("Please wait");
    t.Post();
    EXPECT_EQ(TranslateString("Bitte warten"), "Please wait");
    EXPECT_EQ(TranslateString("bitte warten"), "bitte warten");
}

TEST_F(TranslationTest, AKeyAnotherWorkstationAddedIsCancelledSilently) {
    cfg->SetUebersetzen(true);
    // Plain SQL plays the other workstation: the key is in the table, but the open dataset doesn't
    // hold it.
    DM1->IBODatabase.execute("insert into uebersetzung (maske, control, text_sprache1, text_sprache2) "
                             "values ('frmProbe', 'LabelZUNAME', 'Zuname:', 'Name:')");
    platform::ScriptedMessages msgs;
    Form f;
    TranslateForm(&f.w); // the data module has not read the new row yet: its append fails
    EXPECT_EQ(f.label->text(), "Zuname:");
    EXPECT_TRUE(msgs.shown().isEmpty());
    // Back in Browse, the failed append has been cancelled; a dataset left in Insert would disturb
    // the next caption.
    EXPECT_EQ(DM1->TUebersetzung.State(), data::DatasetState::Browse);
    // One row from the SQL insert plus the button and the check box. The label's failure didn't
    // stop the others, and "Name:" below shows that the foreign row was not overwritten.
    EXPECT_EQ(count("uebersetzung"), 3);
    // The other rows were recorded all the same.
    EXPECT_EQ(
        DM1->IBODatabase.selectValue("select text_sprache2 from uebersetzung where control = 'LabelZUNAME'"),
        "Name:");
}

TEST_F(TranslationTest, ReportLabelsAndFramesAreTranslatedUnderTheirName) {
    cfg->SetUebersetzen(true);
    report::Report r;
    report::Band& b = r.addBand(report::BandType::Title, 20);
    b.addLabel({0, 0, 100, 10}, "Stammdatenliste:").setName("QRLabelTITEL");
    b.addLabel({0, 10, 100, 10}, "unbenannt");
    // A report is recorded under the name passed in, a frame under its widget's object name. The
    // label without setName gets no row, hence one row for two labels.
    TranslateReport("frmOrteListe", r);
    QWidget frame;
    frame.setObjectName("frmFrameProbe");
    auto* l = new QLabel("Titel:", &frame);
    l->setObjectName("Label1");
    TranslateFrame(&frame);
    EXPECT_EQ(rows(), (QStringList{"frmFrameProbe|Label1|Titel:|Titel:",
                                   "frmOrteListe|QRLabelTITEL|Stammdatenliste:|Stammdatenliste:"}));
}

TEST_F(TranslationTest, MaskEditorStaysOpenWhileARowIsEdited) {
    cfg->SetUebersetzen(true);
    {
        Form f;
        TranslateForm(&f.w);
    }
    platform::ScriptedMessages msgs;
    TfrmUebersetzung editor;
    editor.show();
    EXPECT_EQ(editor.ComboBoxMASKE->count(), 1);
    EXPECT_EQ(editor.TUebersetzung()->RecordCount(), 3);
    // Edit alone, without a changed value, is enough to block closing.
    editor.TUebersetzung()->Edit();
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(msgs.texts(), QStringList{"Die Datenbank ist noch in Bearbeitung!"});
    // The message itself is recorded for translation.
    EXPECT_EQ(count("uebersetzung_text"), 1);
    // Leaving the edit state clears the way: the second close hides the editor and closes its
    // table too.
    editor.TUebersetzung()->Cancel();
    editor.close();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_FALSE(editor.TUebersetzung()->Active());
}
