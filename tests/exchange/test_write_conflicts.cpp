// Every write path against another station's write of its rows, in one
// table: path × what the other station does while ours waits (changes the
// rows and commits, holds them past the lock time-out, deletes them and
// commits). Each case checks the words the user sees (German, naming the
// row or whose data it was, no engine text, no SQL), the wait box while the
// rows are held (a user's write of a few rows), and that nothing was lost or
// half-written. A path is a row of `paths` in the test below; the import's
// writers are rows of it too (the imports' own steps and dialogs
// meet the same in the tables of their tests).
#include "AskedYes.h"
#include "ExchangeFixture.h"
#include "OtherStation.h"

#include "competitions/championship/FrameMeisterMannschaft.h"
#include "competitions/festival/FestEintrag.h"
#include "competitions/festival/FestTeilnehmerDialoge.h"
#include "competitions/pistol/PistolenDialoge.h"
#include "core/datamodule/dm.h"
#include "core/mainwindow/FrameBewerbe.h"
#include "core/masterdata/Doppelte.h"
#include "core/widgets/DBControls.h"
#include "data/Contention.h"
#include "data/LockWait.h"
#include "exchange/MemberWriter.h"
#include "exchange/RowWriter.h"
#include "exchange/StammdatenLoeschen.h"
#include "platform/Messages.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QThread>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

using testsupport::Meanwhile;

class WriteConflicts : public ExchangeDb {
protected:
    WriteConflicts() { ueberServer = true; }

    // A championship "Kreismeisterschaft" with Huber Anna (Schützen Nr. 2),
    // her result (rings 9), its correction audit, her honour-target shot and
    // ranking rows; the data module on her row. Besides her two members
    // who never took part: Alt Otto, and Anna's copy (4) with an event.
    // Every case starts from it.
    void fill() {
        for (const char* t : {"durchgang", "handeingabe", "ehrenschuss", "ehrenergebnis", "gesamt", "teilnehmer",
                              "turnierklassen", "schuetzen_ereignis", "schuetzen", "vereine", "bewerb"})
            conn().execute(QString("delete from %1").arg(t));
        bewerb(1, 1, "Kreismeisterschaft");
        row("VEREINE", {{"VEREIN_ID", 30}, {"BEZEICHNUNG", "SV Musterdorf"}});
        row("TURNIERKLASSEN", {{"BEWERB_ID", 1}, {"TURNIERKLASSEN_ID", 1}, {"KLASSEN_ID", 1}, {"SCHUSS", 40}});
        const QDateTime born(QDate(1980, 5, 4), QTime());
        for (const int id : {2, 4})
            row("SCHUETZEN", {{"SCHUETZEN_ID", id}, {"ZUNAME", "Huber"}, {"VORNAME", "Anna"}, {"GEB_DATUM", born},
                              {"VEREIN_ID", 30}, {"STATUS", "A"}});
        row("SCHUETZEN", {{"SCHUETZEN_ID", 3}, {"ZUNAME", "Alt"}, {"VORNAME", "Otto"}, {"VEREIN_ID", 30},
                          {"STATUS", "A"}});
        row("SCHUETZEN_EREIGNIS", {{"SCHUETZEN_ID", 4}, {"EREIGNIS_ID", 1}});
        row("TEILNEHMER", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 2}, {"SCHUETZEN_ID", 2}, {"SCHUETZEN_NR", 2},
                           {"TURNIERKLASSEN_ID", 1}, {"VEREIN_ID", 30}});
        row("DURCHGANG", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 2}, {"R1", 9}, {"SUMME1", 9}, {"SUMME60", 9}});
        row("HANDEINGABE", {{"BEWERB_ID", 1}, {"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 2}, {"SERIEN_ID", 1},
                            {"SCHUSS_NR", 1}, {"R_ALT", "8"}, {"R_NEU", "9"}, {"PC_NAME", "PC-2"}});
        row("EHRENSCHUSS", {{"BEWERB_ID", 1}, {"EHRENBEWERB_ID", 1}, {"TEILNEHMER_ID", 2}, {"SCHUSS_NR", 1}});
        row("EHRENERGEBNIS", {{"BEWERB_ID", 1}, {"EHRENBEWERB_ID", 1}, {"TEILNEHMER_ID", 2}});
        row("GESAMT", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 2}});
        DM1->TBewerb.Refresh();
        select(1);
        DM1->OpenBewerb(1);
        DM1->SetStandardFilter();
        for (data::Dataset* d : {&DM1->TTeilnehmer, &DM1->TTurnierklassen, &DM1->TDurchgang}) {
            if (!d->Active()) d->Open();
            d->Refresh();
        }
        ASSERT_TRUE(DM1->LocateTeilnehmer(1, 2));
        ASSERT_TRUE(DM1->LocateDurchgang(1, 2));
        // As the result dialog names it.
        DM1->TDurchgang.setRowDescription(TeilnehmerWessen(DM1->TTeilnehmer));
    }
    int n(const QString& sql) { return conn().selectValue(sql).toInt(); }
    int result() { return n("select count(*) from durchgang where bewerb_id = 1 and teilnehmer_id = 2"); }
    // The import's writers: Anna's result with rings 5, her street "Hier".
    void importHerResult() {
        DM1->RunInTransaction([&] {
            RowWriter w(conn(), "DURCHGANG", {"BEWERB_ID", "TEILNEHMER_ID", "R1"},
                        {"BEWERB_ID", "TEILNEHMER_ID"}, true);
            w.known("BEWERB_ID = :B", {{"B", 1}});
            w.write({1, 2, 5});
        });
    }
    void importHerStreet() {
        DM1->RunInTransaction([&] {
            TMemberWriter members(*DM1, {"importiert gerade Stammdaten", "Nichts importiert."});
            members.Update(2, {{"STRASSE", "Hier"}, {"VEREIN_ID", 30}},
                           {{"ZUNAME", "Huber"},
                            {"VORNAME", "Anna"},
                            {"GEB_DATUM", QDateTime(QDate(1980, 5, 4), QTime())}});
        });
    }
    double r1() { return conn().selectValue("select r1 from durchgang where teilnehmer_id = 2").toDouble(); }
    // Huber Anna's rows that a delete of her, or of the competition, takes
    // first: a failed delete leaves them all.
    bool herRowsStay() {
        return n("select count(*) from teilnehmer where teilnehmer_id = 2") == 1 &&
               n("select count(*) from gesamt where teilnehmer_id = 2") == 1 &&
               n("select count(*) from ehrenergebnis where teilnehmer_id = 2") == 1 &&
               n("select count(*) from ehrenschuss where teilnehmer_id = 2") == 1 &&
               n("select count(*) from bewerb where bewerb_id = 1") == 1;
    }
    int member(int id) { return n(QString("select count(*) from schuetzen where schuetzen_id = %1").arg(id)); }
    // The copy's event link, which the clean-up and the merge take first.
    int linkOf4() { return n("select count(*) from schuetzen_ereignis where schuetzen_id = 4"); }
    data::Dataset& d() { return DM1->TDurchgang; }
};

// What the user saw of one write: the message of the error it ended in (a
// silent stop gives none) and the boxes it showed.
struct Seen {
    QString error;
    QStringList boxes;
    QString all() const { return (error.isEmpty() ? boxes : QStringList{error} + boxes).join("\n"); }
};

// What an action tells the user: the error it ends with and the boxes it
// shows, but the question "wirklich löschen?" (answered yes).
Seen seenOf(const std::function<void()>& action) {
    Seen seen;
    platform::ScriptedMessages boxes;
    boxes.answer(platform::Answer::Yes);
    try {
        action();
    } catch (const data::Refused& e) {
        seen.error = e.text();
    } catch (const data::Abort&) {
    } catch (const std::exception& e) {
        seen.error = data::errorText(e);
    }
    for (const auto& b : boxes.shown())
        if (b.kind != platform::MessageKind::Question) seen.boxes << b.text;
    return seen;
}

// The engine's words and SQL that must never reach the user.
const char* const kEngineWords[] = {"update", "delete", "deadlock", "conflict", "erased", "concurrent",
                                    "transaction", "DURCHGANG", "HANDEINGABE", "TEILNEHMER", "SCHUETZEN", "where"};

} // namespace

TEST_F(WriteConflicts, EveryWritePathMeetsAnotherStationsWriteInGermanWordsAndLosesNothing) {
    const QString anna = QString::fromUtf8("Huber Anna (Schützen Nr. 2)");
    const QString kreis = QString::fromUtf8("„Kreismeisterschaft“");
    const QStringList itsResult{"update durchgang set r1 = 7 where bewerb_id = 1 and teilnehmer_id = 2"};
    const QStringList itsResultGone{"delete from durchgang where bewerb_id = 1 and teilnehmer_id = 2"};
    struct Path {
        const char* name;
        QStringList change, remove; // what the other station does to the rows
        std::function<void()> write;
        // The start of the words shown, by what the other station did (in
        // the order of kEveryMeanwhile); empty: the write went through.
        QString words[3];
        std::function<void(Meanwhile)> stays; // what is stored and shown afterwards
    };
    std::unique_ptr<TfrmFrameBewerbe> frame;
    int dialogResult = -1;
    const Path paths[] = {
        {"a result's post",
         itsResult,
         itsResultGone,
         [&] {
             d().Edit();
             d().FieldByName("R1").SetAsFloat(5);
             d().Post();
         },
         {"Der Datensatz von " + anna + " wurde inzwischen von einer anderen Station geändert oder gelöscht.\n\n"
                                        "Angezeigt wird jetzt, was gespeichert ist",
          "Der Datensatz von " + anna + " wird gerade an einer anderen Station geändert; Ihre Änderung ist noch "
                                        "nicht gespeichert. Bitte speichern Sie gleich noch einmal.",
          "Der Datensatz von " + anna + " wurde inzwischen von einer anderen Station geändert oder gelöscht.\n\n"
                                        "Er ist nicht mehr vorhanden."},
         [&](Meanwhile m) {
             // No correction audit of this station's refused change.
             EXPECT_EQ(n("select count(*) from handeingabe"), 1);
             if (m == Meanwhile::DeletesAndCommits) {
                 EXPECT_EQ(result(), 0);
                 EXPECT_FALSE(d().Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{1, 2}));
                 return;
             }
             EXPECT_DOUBLE_EQ(r1(), m == Meanwhile::ChangesAndCommits ? 7 : 9);
             // The stored row is shown, or the change waits for the next save.
             EXPECT_EQ(d().State(), data::DatasetState::Edit);
             EXPECT_DOUBLE_EQ(d().FieldByName("R1").AsFloat(), m == Meanwhile::ChangesAndCommits ? 7 : 5);
         }},
        {"a result's delete",
         itsResult,
         itsResultGone,
         [&] { d().Delete(); },
         {"Der Datensatz von " + anna + " wurde inzwischen von einer anderen Station geändert; er ist nicht "
                                        "gelöscht.\n\nAngezeigt wird jetzt, was gespeichert ist",
          "Der Datensatz von " + anna + " wird gerade an einer anderen Station geändert; er ist noch nicht "
                                        "gelöscht. Bitte löschen Sie ihn gleich noch einmal.",
          {}},
         [&](Meanwhile m) {
             const bool gone = m == Meanwhile::DeletesAndCommits;
             EXPECT_EQ(result(), gone ? 0 : 1);
             EXPECT_EQ(d().Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{1, 2}), !gone);
             if (gone) return;
             EXPECT_DOUBLE_EQ(r1(), m == Meanwhile::ChangesAndCommits ? 7 : 9);
             EXPECT_DOUBLE_EQ(d().FieldByName("R1").AsFloat(), r1());
         }},
        {"a participant's delete with its cascade",
         itsResult,
         itsResultGone,
         [&] { DM1->TTeilnehmer.Delete(); },
         {QString::fromUtf8("Der Teilnehmer konnte nicht gelöscht werden!\n\nDie Daten von ") + anna +
              " wurden inzwischen von einer anderen Station geändert oder gelöscht; es wurde nichts gelöscht.",
          QString::fromUtf8("Der Teilnehmer konnte nicht gelöscht werden!\n\nDie Daten von ") + anna +
              " werden gerade an einer anderen Station geändert; es wurde nichts gelöscht. Bitte löschen Sie "
              "gleich noch einmal.",
          QString::fromUtf8("Der Teilnehmer konnte nicht gelöscht werden!\n\nDie Daten von ") + anna +
              " wurden inzwischen von einer anderen Station geändert oder gelöscht; es wurde nichts gelöscht."},
         [&](Meanwhile m) {
             EXPECT_TRUE(herRowsStay());
             EXPECT_EQ(result(), m == Meanwhile::DeletesAndCommits ? 0 : 1);
             EXPECT_TRUE(DM1->TTeilnehmer.Locate("BEWERB_ID;TEILNEHMER_ID", QVariantList{1, 2}));
         }},
        {"the competition's delete (\"Lösche Handeingaben\")",
         {"update handeingabe set r_neu = '7' where bewerb_id = 1"},
         {"delete from handeingabe where bewerb_id = 1"},
         [&] { frame->Bewerb_Loeschen(); },
         {QString::fromUtf8("Schwerer Fehler - Löschen des Bewerbs nicht möglich!\r\rDie Daten von ") + kreis +
              " wurden inzwischen von einer anderen Station geändert oder gelöscht; es wurde nichts gelöscht.",
          QString::fromUtf8("Schwerer Fehler - Löschen des Bewerbs nicht möglich!\r\rDie Daten von ") + kreis +
              " werden gerade an einer anderen Station geändert; es wurde nichts gelöscht.",
          QString::fromUtf8("Schwerer Fehler - Löschen des Bewerbs nicht möglich!\r\rDie Daten von ") + kreis +
              " wurden inzwischen von einer anderen Station geändert oder gelöscht; es wurde nichts gelöscht."},
         [&](Meanwhile m) {
             EXPECT_TRUE(herRowsStay());
             EXPECT_EQ(result(), 1);
             EXPECT_EQ(n("select count(*) from handeingabe"), m == Meanwhile::DeletesAndCommits ? 0 : 1);
             EXPECT_FALSE(conn().inTransaction());
         }},
        {"the competition's shot data delete",
         itsResult,
         itsResultGone,
         [&] { frame->Schussdaten_Loeschen(); },
         {QString::fromUtf8("Schwerer Fehler - Loschen der Schußdaten nicht möglich!\r\rDie Daten von ") + kreis +
              " wurden inzwischen von einer anderen Station geändert oder gelöscht; es wurde nichts gelöscht.",
          QString::fromUtf8("Schwerer Fehler - Loschen der Schußdaten nicht möglich!\r\rDie Daten von ") + kreis +
              " werden gerade an einer anderen Station geändert; es wurde nichts gelöscht.",
          QString::fromUtf8("Schwerer Fehler - Loschen der Schußdaten nicht möglich!\r\rDie Daten von ") + kreis +
              " wurden inzwischen von einer anderen Station geändert oder gelöscht; es wurde nichts gelöscht."},
         [&](Meanwhile m) {
             EXPECT_TRUE(herRowsStay());
             EXPECT_EQ(result(), m == Meanwhile::DeletesAndCommits ? 0 : 1);
             EXPECT_FALSE(conn().inTransaction());
         }},
        {"the master data clean-up of members",
         {"update schuetzen set email = 'andere' where schuetzen_id = 3"},
         {"delete from schuetzen where schuetzen_id = 3"},
         [&] {
             TfrmStammdatenLoeschen dlg;
             dlg.CheckListBox->item(0)->setCheckState(Qt::Checked); // "Mitglieder"
             dlg.ButtonLOESCHENClick();
             dialogResult = dlg.result();
         },
         {QString::fromUtf8("Die Daten wurden inzwischen von einer anderen Station geändert oder gelöscht; es "
                            "wurde nichts gelöscht."),
          QString::fromUtf8("Die Daten werden gerade an einer anderen Station geändert; es wurde nichts gelöscht. "
                            "Bitte löschen Sie gleich noch einmal."),
          QString::fromUtf8("Die Daten wurden inzwischen von einer anderen Station geändert oder gelöscht; es "
                            "wurde nichts gelöscht.")},
         [&](Meanwhile m) {
             EXPECT_NE(dialogResult, QDialog::Accepted);
             EXPECT_EQ(member(3), m == Meanwhile::DeletesAndCommits ? 0 : 1);
             EXPECT_EQ(member(4), 1);
             EXPECT_EQ(linkOf4(), 1);
             EXPECT_FALSE(conn().inTransaction());
         }},
        {"the merge of a member's copies",
         {"update schuetzen set email = 'andere' where schuetzen_id = 4"},
         {"delete from schuetzen where schuetzen_id = 4"},
         [&] {
             TfrmDoppelte dlg;
             dlg.show();
             ASSERT_TRUE(dlg.QDoppelte->Locate("SCHUETZEN_ID", 2));
             dlg.SpeedButtonCOMBINEClick();
         },
         {QString::fromUtf8("Die Daten wurden inzwischen von einer anderen Station geändert oder gelöscht; es "
                            "wurde nichts geändert."),
          QString::fromUtf8("Die Daten werden gerade an einer anderen Station geändert; es wurde nichts geändert. "
                            "Bitte versuchen Sie es gleich noch einmal."),
          QString::fromUtf8("Die Daten wurden inzwischen von einer anderen Station geändert oder gelöscht; es "
                            "wurde nichts geändert.")},
         [&](Meanwhile m) {
             EXPECT_EQ(member(2), 1);
             EXPECT_EQ(member(4), m == Meanwhile::DeletesAndCommits ? 0 : 1);
             EXPECT_EQ(linkOf4(), 1);
             EXPECT_EQ(n("select count(*) from schuetzen_ereignis where schuetzen_id = 2"), 0);
             EXPECT_FALSE(conn().inTransaction());
         }},
        {"the import writer's upsert of a result",
         itsResult,
         itsResultGone,
         [&] { importHerResult(); },
         {{},
          QString::fromUtf8("Die Daten werden gerade an einer anderen Station geändert; es wurde nichts geändert. "
                            "Bitte versuchen Sie es gleich noch einmal."),
          {}},
         [&](Meanwhile m) {
             EXPECT_EQ(result(), 1);
             EXPECT_DOUBLE_EQ(r1(), m == Meanwhile::HoldsPastTimeOut ? 9 : 5);
         }},
        {"the member writer's update of a member",
         {"update schuetzen set strasse = 'andere' where schuetzen_id = 2"},
         {"delete from schuetzen where schuetzen_id = 2"},
         [&] { importHerStreet(); },
         {{},
          QString::fromUtf8("Die Daten von Huber Anna werden gerade an einer anderen Station geändert; es wurde "
                            "nichts geändert. Bitte versuchen Sie es gleich noch einmal."),
          {}},
         [&](Meanwhile m) {
             EXPECT_EQ(conn().selectValue("select strasse from schuetzen where schuetzen_id = 2").toString(),
                       m == Meanwhile::HoldsPastTimeOut ? QString() : QString("Hier"));
         }},
    };
    const QSet<QString> waitsOnce{
        QString::fromUtf8("the competition's delete (\"Lösche Handeingaben\")"),
        "the competition's shot data delete",
        "the master data clean-up of members",
        "the merge of a member's copies",
        "the import writer's upsert of a result",
        "the member writer's update of a member",
    };
    for (const Path& path : paths) {
        for (int i = 0; i < 3; ++i) {
            const Meanwhile m = testsupport::kEveryMeanwhile[i];
            SCOPED_TRACE(std::string(path.name) + ", " + testsupport::describe(m));
            conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
            fill();
            frame = std::make_unique<TfrmFrameBewerbe>();
            testsupport::ScriptedWait wait;
            testsupport::OtherStation other(andereStation());
            other.meanwhile(m, path.change, path.remove);
            const Seen seen = seenOf(path.write);
            other.finish();
            // Rows let go within a second are waited for without the box;
            // held longer, a user's write of a few rows shows it. Work on a
            // competition's or a member list's rows and the imports' writes
            // wait once: a try would end them as well while they work.
            const bool once = waitsOnce.contains(QString::fromUtf8(path.name));
            EXPECT_EQ(wait.texts.isEmpty(), once || m != Meanwhile::HoldsPastTimeOut)
                << wait.texts.join('|').toStdString();
            if (path.words[i].isEmpty()) {
                EXPECT_TRUE(seen.all().isEmpty()) << seen.all().toStdString();
            } else {
                EXPECT_EQ(seen.boxes.size() + (seen.error.isEmpty() ? 0 : 1), 1) << seen.all().toStdString();
                EXPECT_TRUE(seen.all().startsWith(path.words[i])) << seen.all().toStdString();
            }
            for (const char* word : kEngineWords)
                EXPECT_FALSE(seen.all().contains(QLatin1String(word))) << word << ": " << seen.all().toStdString();
            path.stays(m);
            frame.reset();
            if (d().State() != data::DatasetState::Browse) d().Cancel();
        }
    }
}

// Every write the user starts that meets rows another station holds shows
// the wait box from the first second on, through the data layer's one wait:
// a dataset's insert (a result's row made as its dialog opens, a shooter's
// entry in a pistol event), a statement's insert (his entry in a festival
// class) and the statements of a team assignment, of a team's delete (with
// the team's row in one unit) and of an entry's class change. The other
// station lets go after the box has shown, committing its write or rolling
// it back, or holds past the lock time-out: the outcome is what it was
// without the box (a key it stored is taken as done, its change is the
// engine's answer in German words; let go, ours is stored; held, the busy
// message), and a unit of work is stored whole or not at all.
TEST_F(WriteConflicts, EveryWriteThatWaitsForAnotherStationShowsTheWaitBoxAndEndsAsWithout) {
    using testsupport::LetsGo;
    const QString anna = QString::fromUtf8("Huber Anna (Schützen Nr. 2)");
    // Statements no caller words: the general words for another station's write.
    const QString general = data::contentionText();
    auto entries = [&](const char* table) { return n(QString("select count(*) from %1").arg(table)); };
    // Huber Anna takes part in competition b too.
    auto takesPart = [&](int b) {
        row("TEILNEHMER", {{"BEWERB_ID", b},
                           {"TEILNEHMER_ID", 2},
                           {"SCHUETZEN_ID", 2},
                           {"SCHUETZEN_NR", 2},
                           {"TURNIERKLASSEN_ID", 1},
                           {"VEREIN_ID", 30}});
    };
    // A festival (6) with her: "Luftgewehr 10" and its classes.
    auto festival = [&](const QList<int>& klassen) {
        bewerb(6, 10, QString::fromUtf8("Schützenfest"));
        row("UNTERBEWERB", {{"BEWERB_ID", 6},
                            {"UNTERBEWERB_ID", 1},
                            {"BEZEICHNUNG", "Luftgewehr 10"},
                            {"SCHUSS_PRO_SERIE", 10}});
        for (int k : klassen)
            row("FESTKLASSEN",
                {{"BEWERB_ID", 6}, {"UNTERBEWERB_ID", 1}, {"FESTKLASSEN_ID", k}, {"KLASSEN_ID", 1}});
        takesPart(6);
    };
    std::unique_ptr<TfrmFrameMeisterMannschaft> teams;
    bool entered = false; // an entry dialog reports a change
    struct Path {
        const char* name;
        std::function<void()> prepare; // after fill()
        QString theirs;                // what the other station holds
        std::function<void()> write;
        QString busy;                    // the words shown while held past the time-out
        QString committed;               // ... after its commit (empty: none)
        std::function<void(LetsGo)> stays; // what is stored afterwards
    };
    const Path paths[] = {
        {"a result's row made as its dialog opens",
         [&] {
             conn().execute("delete from durchgang where teilnehmer_id = 2");
             d().Refresh();
         },
         "insert into durchgang (bewerb_id, teilnehmer_id, r1) values (1, 2, 7)",
         [&] {
             DM1->ErgebnisZeileAnlegen(d(), "BEWERB_ID;TEILNEHMER_ID", {1, 2}, [&] {
                 d().FieldByName("BEWERB_ID").SetAsInteger(1);
                 d().FieldByName("TEILNEHMER_ID").SetAsInteger(2);
                 d().FieldByName("R1").SetAsFloat(0);
             });
         },
         ErgebnisInArbeit(anna).message(),
         {},
         [&](LetsGo e) {
             EXPECT_EQ(result(), e == LetsGo::HoldsPastTimeOut ? 0 : 1);
             if (e == LetsGo::HoldsPastTimeOut) return;
             // The dialog edits the row that is stored.
             EXPECT_DOUBLE_EQ(r1(), e == LetsGo::Commits ? 7 : 0);
             EXPECT_EQ(d().FieldByName("TEILNEHMER_ID").AsInteger(), 2);
             EXPECT_DOUBLE_EQ(d().FieldByName("R1").AsFloat(), r1());
         }},
        {"a shooter's entry in a pistol event",
         [&] {
             bewerb(5, 13, "Pistolenpokal");
             row("PISTOLENBEWERB", {{"BEWERB_ID", 5},
                                    {"PISTOLENBEWERB_ID", 1},
                                    {"BEZEICHNUNG", "Pokal SGKP"},
                                    {"ART", "SGKP"}});
             row("PISTOLENKLASSEN", {{"BEWERB_ID", 5},
                                     {"PISTOLENBEWERB_ID", 1},
                                     {"PISTOLENKLASSEN_ID", 1},
                                     {"KLASSEN_ID", 1},
                                     {"SCHUSS", 60}});
             for (int u : {1, 2})
                 row("UNTERBEWERB", {{"BEWERB_ID", 5}, {"UNTERBEWERB_ID", u}, {"BEZEICHNUNG", "Runde"}});
             takesPart(5);
             DM1->TBewerb.Refresh();
             select(5);
             DM1->OpenBewerb(5);
             DM1->SetStandardFilter();
         },
         "insert into pistolen_teilnehmer_bewerb (bewerb_id, pistolenbewerb_id, teilnehmer_id, "
         "pistolenklassen_id) values (5, 1, 2, 1)",
         [&] {
             TfrmPistolenbewerbZuordnen dlg;
             dlg.SetParam(5, 2);
             ASSERT_TRUE(dlg.QKlassen()->Locate("PISTOLENBEWERB_ID;PISTOLENKLASSEN_ID", QVariantList{1, 1}));
             dlg.ButtonZUORDNENClick();
             dlg.ButtonSCHLIESSEN->click();
             entered = dlg.result() == QDialog::Accepted;
         },
         anna + QString::fromUtf8(" wird gerade an einer anderen Station in „Pokal SGKP“ eingetragen"),
         {},
         [&](LetsGo e) {
             EXPECT_EQ(entries("pistolen_teilnehmer_bewerb"), e == LetsGo::HoldsPastTimeOut ? 0 : 1);
             EXPECT_EQ(entered, e != LetsGo::HoldsPastTimeOut);
             // Ours with its round entries, or nothing of it.
             EXPECT_EQ(entries("pistolenmannschaftteilnehmer"), e == LetsGo::RollsBack ? 2 : 0);
         }},
        {"a shooter's entry in a festival class",
         [&] { festival({1}); },
         "insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
         "mannschaft, ist_kombiniert) values (6, 1, 2, 1, 'F', 'F')",
         [&] {
             TfrmFestBewerbZuordnen dlg;
             dlg.Prepare(6, 2);
             ASSERT_TRUE(dlg.QKlassen->Locate("UNTERBEWERB_ID;FESTKLASSEN_ID", QVariantList{1, 1}));
             dlg.Zuordnen();
             entered = dlg.Ergebnis;
         },
         anna + QString::fromUtf8(" wird gerade an einer anderen Station in „Luftgewehr 10“ eingetragen"),
         {},
         [&](LetsGo e) {
             EXPECT_EQ(entries("festteilnehmerklassen"), e == LetsGo::HoldsPastTimeOut ? 0 : 1);
             EXPECT_EQ(entered, e != LetsGo::HoldsPastTimeOut);
         }},
        {"a team assignment",
         [&] {
             row("MANNSCHAFT", {{"BEWERB_ID", 1},
                                {"MANNSCHAFT_ID", 1},
                                {"BEZEICHNUNG", "Team A"},
                                {"TURNIERKLASSEN_ID", 1}});
             DM1->TMannschaft.Refresh();
             ASSERT_TRUE(DM1->TMannschaft.Locate("MANNSCHAFT_ID", 1));
             teams = std::make_unique<TfrmFrameMeisterMannschaft>();
             teams->InitStatus(nullptr);
         },
         "update teilnehmer set scheibe_von = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         [&] {
             ASSERT_TRUE(teams->QNichtmitglieder->Locate("TEILNEHMER_ID", 2));
             teams->Plus();
         },
         general, general,
         [&](LetsGo e) {
             EXPECT_EQ(n("select count(*) from teilnehmer where mannschaft_id = 1"),
                       e == LetsGo::RollsBack ? 1 : 0);
         }},
        {"a team's delete with the release of its members",
         [&] {
             row("MANNSCHAFT", {{"BEWERB_ID", 1},
                                {"MANNSCHAFT_ID", 2},
                                {"BEZEICHNUNG", "Team B"},
                                {"TURNIERKLASSEN_ID", 1}});
             conn().execute("update teilnehmer set mannschaft_id = 2 where teilnehmer_id = 2");
             DM1->TMannschaft.Refresh();
             ASSERT_TRUE(DM1->TMannschaft.Locate("MANNSCHAFT_ID", 2));
             teams = std::make_unique<TfrmFrameMeisterMannschaft>();
             teams->InitStatus(nullptr);
         },
         "update teilnehmer set scheibe_von = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         [&] { teams->DBNavigator->BtnClick(TNavigateBtn::nbDelete); }, general, general,
         [&](LetsGo e) {
             const bool done = e == LetsGo::RollsBack;
             EXPECT_EQ(n("select count(*) from mannschaft where mannschaft_id = 2"), done ? 0 : 1);
             EXPECT_EQ(n("select count(*) from teilnehmer where mannschaft_id = 2"), done ? 0 : 1);
         }},
        {"an entry's class change",
         [&] {
             festival({1, 2});
             row("FESTTEILNEHMERKLASSEN", {{"BEWERB_ID", 6},
                                           {"UNTERBEWERB_ID", 1},
                                           {"TEILNEHMER_ID", 2},
                                           {"FESTKLASSEN_ID", 1},
                                           {"MANNSCHAFT", "F"},
                                           {"IST_KOMBINIERT", "F"}});
         },
         "update festteilnehmerklassen set rang = 3 where bewerb_id = 6 and teilnehmer_id = 2",
         [&] { festeintrag::KlasseAendern(*DM1, 6, 1, 2, 1, 2); }, general, general,
         [&](LetsGo e) {
             EXPECT_EQ(n("select festklassen_id from festteilnehmerklassen where teilnehmer_id = 2"),
                       e == LetsGo::RollsBack ? 2 : 1);
         }},
    };
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const Path& path : paths)
        for (const LetsGo e : testsupport::kEveryLetGo) {
            SCOPED_TRACE(std::string(path.name) + ", " + testsupport::describe(e));
            for (const char* t :
                 {"pistolenmannschaftteilnehmer", "pistolen_teilnehmer_bewerb", "pistolenklassen",
                  "pistolenbewerb", "festteilnehmerklassen", "festklassen", "unterbewerb"})
                conn().execute(QString("delete from %1").arg(t));
            conn().execute("update teilnehmer set mannschaft_id = null");
            conn().execute("delete from mannschaft");
            fill();
            path.prepare();
            entered = false;
            testsupport::ScriptedWait wait;
            testsupport::OtherStation other(andereStation());
            other.letsGo(e, {path.theirs});
            const Seen seen = seenOf(path.write);
            other.finish();
            const QString words = e == LetsGo::RollsBack ? QString()
                                  : e == LetsGo::Commits ? path.committed
                                                         : path.busy;
            if (words.isEmpty())
                EXPECT_TRUE(seen.all().isEmpty()) << seen.all().toStdString();
            else
                EXPECT_TRUE(seen.all().startsWith(words)) << seen.all().toStdString();
            for (const char* word : kEngineWords)
                EXPECT_FALSE(seen.all().contains(QLatin1String(word)))
                    << word << ": " << seen.all().toStdString();
            path.stays(e);
            EXPECT_FALSE(conn().inTransaction());
            EXPECT_FALSE(wait.texts.isEmpty());
            EXPECT_TRUE(wait.texts.value(0).startsWith("Ein anderer Arbeitsplatz "))
                << wait.texts.value(0).toStdString();
            for (const char* word : kEngineWords)
                EXPECT_FALSE(wait.texts.value(0).contains(QLatin1String(word)))
                    << wait.texts.value(0).toStdString();
            EXPECT_GE(wait.firstAfterMs, 900);
            EXPECT_EQ(wait.ends, 1);
            teams.reset();
            if (d().State() != data::DatasetState::Browse) d().Cancel();
        }
}

// Every delete of a row a form shows against another station's change of
// it that the form does not show yet: committed before the delete, or held
// through it (the busy message, within the lock time-out and a second) and
// committed before the delete is asked again. Either way the conflict's
// message, nothing deleted, the row shown as stored; the next delete, of
// the row as it is shown now, deletes it with what goes with it.
TEST_F(WriteConflicts, EveryDeleteOfAShownRowMeetsAChangeItDidNotShowAndTheNextDeleteDeletes) {
    const QString anna = QString::fromUtf8("Huber Anna (Schützen Nr. 2)");
    TDBNavigator navigator;
    std::unique_ptr<TfrmFrameBewerbe> frame;
    struct Path {
        const char* name;
        std::function<void()> shows; // the form shows the row (before the other station's change)
        QString change;              // the other station's change of the row
        std::function<void()> remove;
        QString who, before; // how the messages name the row; what comes before them
        std::function<QVariant()> shown;
        QVariant changed;                      // what the form shows after the conflict
        std::function<bool()> stored, deleted; // the row with what goes with it
    };
    const Path paths[] = {
        {"a result",
         [] {},
         "update durchgang set r1 = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         [&] { d().Delete(); },
         anna,
         {},
         [&] { return d().FieldByName("R1").Value(); },
         7.0,
         [&] { return result() == 1; },
         [&] { return result() == 0 && herRowsStay(); }},
        {"a participant with its cascade",
         [] {},
         "update teilnehmer set scheibe_von = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         [] { DM1->TTeilnehmer.Delete(); },
         anna,
         {},
         [] { return DM1->TTeilnehmer.FieldByName("SCHEIBE_VON").Value(); },
         7,
         [&] { return herRowsStay() && result() == 1; },
         [&] {
             return n("select count(*) from teilnehmer") + n("select count(*) from gesamt") + result() == 0;
         }},
        {"a team, in the caller's transaction",
         [&] {
             row("MANNSCHAFT", {{"BEWERB_ID", 1},
                                {"MANNSCHAFT_ID", 1},
                                {"BEZEICHNUNG", "Team A"},
                                {"TURNIERKLASSEN_ID", 1},
                                {"HEIM_GAST", "H"}});
             DM1->TMannschaft.Refresh();
             ASSERT_TRUE(DM1->TMannschaft.Locate("MANNSCHAFT_ID", 1));
         },
         "update mannschaft set heim_gast = 'G' where bewerb_id = 1 and mannschaft_id = 1",
         [] { DM1->RunInTransaction([] { DM1->TMannschaft.Delete(); }); },
         QString::fromUtf8("„Team A“"),
         {},
         [] { return DM1->TMannschaft.FieldByName("HEIM_GAST").Value(); },
         "G",
         [&] { return n("select count(*) from mannschaft") == 1; },
         [&] { return n("select count(*) from mannschaft") == 0; }},
        {"the competition with its rows", [&] { frame = std::make_unique<TfrmFrameBewerbe>(); },
         "update bewerb set veranstalter = 'andere' where bewerb_id = 1", [&] { frame->Bewerb_Loeschen(); },
         QString::fromUtf8("„Kreismeisterschaft“"),
         QString::fromUtf8("Schwerer Fehler - Löschen des Bewerbs nicht möglich!\r\r"),
         [] { return DM1->TBewerb.FieldByName("VERANSTALTER").Value(); }, "andere",
         [&] { return herRowsStay() && result() == 1; },
         [&] {
             return n("select count(*) from bewerb") + n("select count(*) from teilnehmer") + result() == 0;
         }},
        {"a member with his event rows",
         [] {
             DM1->TSchuetzen.Refresh();
             ASSERT_TRUE(DM1->TSchuetzen.Locate("SCHUETZEN_ID", 3));
         },
         "update schuetzen set strasse = 'andere' where schuetzen_id = 3",
         [] { DM1->TSchuetzen.Delete(); },
         "Alt Otto",
         {},
         [] { return DM1->TSchuetzen.FieldByName("STRASSE").Value(); },
         "andere",
         [&] { return member(3) == 1; },
         [&] { return member(3) == 0 && member(2) == 1; }},
        {"a club, by the navigator",
         [&] {
             row("VEREINE", {{"VEREIN_ID", 31}, {"BEZEICHNUNG", "SV Nachbardorf"}});
             DM1->TVereine.Refresh();
             ASSERT_TRUE(DM1->TVereine.Locate("VEREIN_ID", 31));
             navigator.setDataSource(&DM1->TVereine);
         },
         "update vereine set bezeichnung = 'SV Nachbarort' where verein_id = 31",
         [&] { navigator.BtnClick(TNavigateBtn::nbDelete); },
         QString::fromUtf8("„SV Nachbardorf“"),
         {},
         [] { return DM1->TVereine.FieldByName("BEZEICHNUNG").Value(); },
         "SV Nachbarort",
         [&] { return n("select count(*) from vereine where verein_id = 31") == 1; },
         [&] { return n("select count(*) from vereine") == 1; }},
    };
    auto attempt = [&](const Path& path) {
        const Seen seen = seenOf(path.remove);
        for (const char* word : kEngineWords)
            EXPECT_FALSE(seen.all().contains(QLatin1String(word)))
                << word << ": " << seen.all().toStdString();
        return seen.all();
    };
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const Path& path : paths)
        for (const bool afterBusy : {false, true}) {
            SCOPED_TRACE(std::string(path.name) +
                         (afterBusy ? ", after the busy message" : ", changed before"));
            fill();
            path.shows();
            if (afterBusy) {
                testsupport::OtherStation other(andereStation());
                other.takeAndHold({path.change});
                QElapsedTimer waited;
                waited.start();
                EXPECT_EQ(attempt(path),
                          path.before + data::contentionMessage(data::Contention::Held,
                                                                data::WriteKind::Delete, path.who));
                EXPECT_LE(waited.elapsed(), 1000 * (testsupport::kShortLockTimeoutSeconds + 1));
                EXPECT_TRUE(path.stored());
                other.connection().commit();
            } else {
                andereStation()->execute(path.change);
            }
            EXPECT_EQ(attempt(path),
                      path.before + data::contentionMessage(data::Contention::Changed,
                                                            data::WriteKind::Delete, path.who));
            EXPECT_TRUE(path.stored());
            EXPECT_EQ(path.shown(), path.changed);
            EXPECT_EQ(attempt(path), QString());
            EXPECT_TRUE(path.deleted());
            EXPECT_FALSE(conn().inTransaction());
            navigator.setDataSource(nullptr);
            frame.reset();
        }
}

// A conflict names the row by what is stored, in the user's words, never by
// its table: a data-module row no form describes by whose row it is (what
// the user typed into it is no name yet), any other row as "the row".
TEST_F(WriteConflicts, AConflictNamesTheRowAsStoredNeverByItsTable) {
    fill();
    data::Dataset plain(conn(), "DURCHGANG");
    plain.Open();
    const struct {
        const char* name;
        data::Dataset* ds;
        const char* field;
        QVariant typed;
        QString change, who;
    } cases[] = {
        {"a result no form describes", &DM1->TDurchgang, "R1", 5.0,
         "update durchgang set r1 = 7 where teilnehmer_id = 2",
         QString::fromUtf8("Huber Anna (Schützen Nr. 2)")},
        {"a participant whose number is typed", &DM1->TTeilnehmer, "SCHUETZEN_NR", 44,
         "update teilnehmer set schuetzen_nr = 5 where teilnehmer_id = 2",
         QString::fromUtf8("Huber Anna (Schützen Nr. 2)")},
        {"a member whose name is typed", &DM1->TSchuetzen, "ZUNAME", "Hubert",
         "update schuetzen set zuname = 'Hubar' where schuetzen_id = 2", "Huber Anna"},
        {"a row of no data module", &plain, "R1", 5.0, "update durchgang set r1 = 6 where teilnehmer_id = 2",
         ""},
    };
    DM1->TDurchgang.setRowDescription({});
    DM1->TSchuetzen.Refresh();
    ASSERT_TRUE(DM1->TSchuetzen.Locate("SCHUETZEN_ID", 2));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.ds->Edit();
        c.ds->FieldByName(c.field).setValue(c.typed);
        andereStation()->execute(c.change);
        const Seen seen = seenOf([&] { c.ds->Post(); });
        EXPECT_EQ(seen.all(),
                  data::contentionMessage(data::Contention::Changed, data::WriteKind::Save, c.who));
        for (const char* table : {"DURCHGANG", "TEILNEHMER", "SCHUETZEN"})
            EXPECT_FALSE(seen.all().contains(QLatin1String(table)));
        c.ds->Cancel();
    }
}

// A delete that takes other rows with it removes none that another station
// stored or changed after the user was asked, nor one it still holds: the
// box names whose rows and what was stored, nothing is deleted, and the next
// delete deletes it all. Each path × (a row changed and committed while the
// question is open; a row stored new then; a row held past the lock
// time-out; held and changed while the delete waits).
TEST_F(WriteConflicts, ADeleteTakesNoRowAnotherStationStoredOrChangedSinceTheQuestion) {
    const QString anna = QString::fromUtf8("Huber Anna (Schützen Nr. 2)");
    TDBNavigator navigator;
    std::unique_ptr<TfrmFrameBewerbe> frame;
    struct Path {
        const char* name;
        std::function<data::Dataset&()> shows; // the row the navigator deletes
        QString change, insert;                // of the rows that go with it
        QString changed, inserted;             // what the message says was stored
        QString who, lead;
        std::function<bool()> stored, deleted; // the row with what goes with it
        std::function<void()> press;           // the delete, when not the navigator's
        QString done;                          // the box of a delete that deleted
    };
    const Path paths[] = {
        {"a participant with his results",
         [&]() -> data::Dataset& { return DM1->TTeilnehmer; },
         "update durchgang set r1 = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         "insert into handeingabe (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, schuss_nr, r_alt, "
         "r_neu, "
         "pc_name, datum) values (1, 1, 2, 1, 2, '8', '9', 'PC-2', current_timestamp)",
         "ein Ergebnis",
         "eine Handeingabe",
         anna,
         QString::fromUtf8("Der Teilnehmer konnte nicht gelöscht werden!\n\n"),
         [&] { return herRowsStay() && result() == 1; },
         [&] {
             return n("select count(*) from teilnehmer") + result() + n("select count(*) from handeingabe") +
                        n("select count(*) from ehrenschuss") ==
                    0;
         },
         {},
         {}},
        {"a member with his events",
         [&]() -> data::Dataset& {
             DM1->TSchuetzen.Refresh();
             EXPECT_TRUE(DM1->TSchuetzen.Locate("SCHUETZEN_ID", 4));
             return DM1->TSchuetzen;
         },
         "update schuetzen_ereignis set ereignis_id = 2 where schuetzen_id = 4",
         "insert into schuetzen_ereignis (schuetzen_id, ereignis_id) values (4, 3)",
         "eine Veranstaltung",
         "eine Veranstaltung",
         "Huber Anna",
         QString::fromUtf8("Der Schütze konnte nicht gelöscht werden!\n\n"),
         [&] { return member(4) == 1 && linkOf4() >= 1; },
         [&] { return member(4) + linkOf4() == 0; },
         {},
         {}},
        {"an honour target with its results",
         [&]() -> data::Dataset& {
             conn().execute("delete from ehrenbewerb");
             row("EHRENBEWERB", {{"BEWERB_ID", 1},
                                 {"EHRENBEWERB_ID", 1},
                                 {"BEZEICHNUNG", "Ehrenscheibe Rot"},
                                 {"SCHEIBEN_TYPE_ID", 1},
                                 {"SCHUSS_PRO_SCHEIBE", 1},
                                 {"BAND", 1}});
             data::Dataset& e = DM1->TEhrenbewerb;
             if (!e.Active()) e.Open();
             e.Refresh();
             EXPECT_TRUE(e.Locate("EHRENBEWERB_ID", 1));
             return e;
         },
         "update ehrenergebnis set rang = 1 where bewerb_id = 1 and ehrenbewerb_id = 1",
         "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr) values (1, 1, 2, 2)",
         "ein Ehrenscheibenergebnis",
         "ein Ehrenschuss",
         QString::fromUtf8("„Ehrenscheibe Rot“"),
         QString::fromUtf8("Die Ehrenscheibe konnte nicht gelöscht werden!\n\n"),
         [&] {
             return n("select count(*) from ehrenbewerb") == 1 &&
                    n("select count(*) from ehrenergebnis") == 1 &&
                    n("select count(*) from ehrenschuss") >= 1;
         },
         [&] {
             return n("select count(*) from ehrenbewerb") + n("select count(*) from ehrenergebnis") +
                        n("select count(*) from ehrenschuss") ==
                    0;
         },
         {},
         {}},
        {"the competition with its rows",
         [&]() -> data::Dataset& {
             frame = std::make_unique<TfrmFrameBewerbe>();
             return DM1->TBewerb;
         },
         "update durchgang set r1 = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         "insert into handeingabe (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, schuss_nr, r_alt, "
         "r_neu, "
         "pc_name, datum) values (1, 1, 2, 1, 2, '8', '9', 'PC-2', current_timestamp)",
         "ein Ergebnis",
         "eine Handeingabe",
         QString::fromUtf8("„Kreismeisterschaft“"),
         QString::fromUtf8("Schwerer Fehler - Löschen des Bewerbs nicht möglich!\r\r"),
         [&] { return herRowsStay() && result() == 1; },
         [&] {
             return n("select count(*) from bewerb") + n("select count(*) from teilnehmer") + result() +
                        n("select count(*) from handeingabe") ==
                    0;
         },
         [&] { frame->Bewerb_Loeschen(); },
         {}},
        {"the competition's shot data",
         [&]() -> data::Dataset& {
             frame = std::make_unique<TfrmFrameBewerbe>();
             return DM1->TBewerb;
         },
         "update durchgang set r1 = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr) values (1, 1, 2, 2)",
         "ein Ergebnis", "ein Ehrenschuss", QString::fromUtf8("„Kreismeisterschaft“"),
         QString::fromUtf8("Schwerer Fehler - Loschen der Schußdaten nicht möglich!\r\r"),
         [&] { return result() == 1 && n("select count(*) from ehrenschuss") >= 1; },
         [&] {
             return result() + n("select count(*) from ehrenschuss") == 0 &&
                    n("select count(*) from teilnehmer") == 1;
         },
         [&] { frame->Schussdaten_Loeschen(); }, QString::fromUtf8("Die Schußdaten wurden gelöscht!")},
    };
    enum class Case { ChangedAtTheQuestion, StoredAtTheQuestion, HeldPastTheTimeOut, ChangedWhileItWaits };
    auto remove = [&](const Path& path, const std::function<void()>& meanwhile) {
        testsupport::AskedYes asked;
        asked.meanwhile = meanwhile;
        path.press ? path.press() : navigator.BtnClick(TNavigateBtn::nbDelete);
        EXPECT_FALSE(conn().inTransaction());
        return asked.told.join("\n");
    };
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const Path& path : paths)
        for (const Case c : {Case::ChangedAtTheQuestion, Case::StoredAtTheQuestion, Case::HeldPastTheTimeOut,
                             Case::ChangedWhileItWaits}) {
            SCOPED_TRACE(std::string(path.name) + ", case " + std::to_string(int(c)));
            fill();
            navigator.setDataSource(&path.shows());
            QString expected;
            {
                testsupport::OtherStation other(andereStation());
                std::function<void()> meanwhile;
                switch (c) {
                case Case::ChangedAtTheQuestion:
                    meanwhile = [&] { other.connection().execute(path.change); };
                    expected = path.lead + testsupport::storedMeanwhile(path.changed + " von " + path.who +
                                                                        QString::fromUtf8(" geändert"));
                    break;
                case Case::StoredAtTheQuestion:
                    meanwhile = [&] { other.connection().execute(path.insert); };
                    expected = path.lead + testsupport::storedMeanwhile(path.inserted + " von " + path.who +
                                                                        " gespeichert");
                    break;
                case Case::HeldPastTheTimeOut:
                    other.takeAndHold({path.change});
                    expected = path.lead + data::contentionMessage(data::Contention::Held,
                                                                   data::WriteKind::DeleteRows, path.who);
                    break;
                case Case::ChangedWhileItWaits:
                    other.letsGo(testsupport::LetsGo::Commits, {path.change});
                    expected = path.lead + data::contentionMessage(data::Contention::Changed,
                                                                   data::WriteKind::DeleteRows, path.who);
                    break;
                }
                EXPECT_EQ(remove(path, meanwhile), expected);
                EXPECT_TRUE(path.stored());
            }
            EXPECT_EQ(remove(path, {}), path.done);
            EXPECT_TRUE(path.deleted());
            navigator.setDataSource(nullptr);
            frame.reset();
        }
}

// A list printed at another station while the question is open rewrites
// the competition's rows of its work tables: no change of what the delete
// takes, and the delete deletes.
TEST_F(WriteConflicts, AListPrintedAtAnotherStationDuringTheQuestionLetsTheDeleteDelete) {
    TDBNavigator navigator;
    std::unique_ptr<TfrmFrameBewerbe> frame;
    const struct {
        const char* name;
        std::function<void()> press;
        std::function<bool()> deleted;
    } paths[] = {
        {"a participant",
         [&] {
             navigator.setDataSource(&DM1->TTeilnehmer);
             navigator.BtnClick(TNavigateBtn::nbDelete);
         },
         [&] { return n("select count(*) from teilnehmer") + result() == 0; }},
        {"the competition",
         [&] {
             frame = std::make_unique<TfrmFrameBewerbe>();
             frame->Bewerb_Loeschen();
         },
         [&] { return n("select count(*) from bewerb") + n("select count(*) from teilnehmer") == 0; }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        fill();
        {
            testsupport::OtherStation other(andereStation());
            testsupport::AskedYes asked;
            asked.meanwhile = [&] {
                other.connection().execute("delete from gesamt where bewerb_id = 1");
                other.connection().execute("insert into gesamt (bewerb_id, teilnehmer_id, rang) values (1, 2, 1)");
            };
            path.press();
            EXPECT_FALSE(conn().inTransaction());
            EXPECT_FALSE(asked.told.join("\n").contains("inzwischen")) << asked.told.join("\n").toStdString();
        }
        EXPECT_TRUE(path.deleted());
        EXPECT_EQ(n("select count(*) from gesamt"), 0);
        navigator.setDataSource(nullptr);
        frame.reset();
    }
}

// A write that meets a row another station holds past the lock time-out
// says so within the lock time-out and a second, also while other stations
// keep the server busy: a result's save and delete, and the import's and
// the member import's writers.
TEST_F(WriteConflicts, AWriteMeetingARowHeldPastTheLockTimeOutSaysSoWithinItAndASecondAtLoad) {
    const struct {
        const char* name;
        const char* hold;
        std::function<void()> write;
    } paths[] = {
        {"a result's save", "update durchgang set r1 = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         [&] {
             d().Edit();
             d().FieldByName("R1").SetAsFloat(5);
             d().Post();
         }},
        {"a result's delete", "update durchgang set r1 = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         [&] { d().Delete(); }},
        {"the import writer's upsert of a result",
         "update durchgang set r1 = 7 where bewerb_id = 1 and teilnehmer_id = 2",
         [&] { importHerResult(); }},
        {"the member writer's update of a member",
         "update schuetzen set strasse = 'andere' where schuetzen_id = 2",
         [&] { importHerStreet(); }},
    };
    // Other stations' work: statements that keep the server's processors
    // busy, on connections of their own, each with the statements it keeps
    // prepared as a program does (every look into the monitoring tables
    // copies them all).
    std::atomic<bool> stop{false}, busy{false};
    std::vector<std::thread> load;
    for (int i = 0; i < 8; ++i)
        load.emplace_back([&stop, &busy, c = std::shared_ptr<data::Connection>(andereStation())] {
            for (int k = 0; k < 64; ++k)
                c->selectValue(QString("select %1 from rdb$database").arg(k));
            while (!stop) {
                if (!busy) {
                    QThread::msleep(5);
                    continue;
                }
                c->selectValue("select count(*) from rdb$relations a cross join rdb$relation_fields b "
                               "where a.rdb$relation_id <> b.rdb$field_position");
            }
        });
    struct Stop {
        std::atomic<bool>& stop;
        std::vector<std::thread>& load;
        ~Stop() {
            stop = true;
            for (std::thread& t : load)
                t.join();
        }
    } stopLoad{stop, load};
    const int timeoutSeconds = testsupport::kShortLockTimeoutSeconds;
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        conn().setLockTimeout(timeoutSeconds);
        fill();
        testsupport::OtherStation other(andereStation());
        other.takeAndHold({path.hold});
        busy = true;
        QThread::msleep(200);
        QElapsedTimer waited;
        waited.start();
        QString told;
        try {
            path.write();
        } catch (const std::exception& e) {
            told = data::errorText(e);
        }
        const qint64 ms = waited.elapsed();
        busy = false;
        EXPECT_TRUE(told.contains("gerade an einer anderen Station") && told.contains("gleich noch einmal"))
            << told.toStdString();
        EXPECT_LE(ms, 1000 * (timeoutSeconds + 1));
        EXPECT_GE(ms, 1000 * timeoutSeconds - 1000) << "it waited for the other station";
        if (d().State() != data::DatasetState::Browse) d().Cancel();
    }
}
