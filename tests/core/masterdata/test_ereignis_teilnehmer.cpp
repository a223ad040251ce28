// The event participant list: ticked events in memory, the members linked
// to them (once each, without "V", "I" and empty status), the current event
// kept, the CSV copy only where the export folder exists.
#include "CoreFixture.h"

#include "core/datamodule/config.h"
#include "core/masterdata/FrameEreignisTeilnehmer.h"
#include "data/Dataset.h"
#include "platform/Messages.h"
#include "report/PreviewDialog.h"

#include <QFile>

#include <memory>

// Sets up one club, three events and a frame that is ready to print. Tests add members and tick
// events, then read the CSV file to see who was listed.
class EreignisTeilnehmer : public ListDb {
protected:
    void SetUp() override {
        ListDb::SetUp();
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV')");
        for (int e = 1; e <= 3; ++e)
            conn().execute("insert into ereignis (ereignis_id, bezeichnung) values (:E, :B)",
                           {{"E", e}, {"B", QString("Ereignis %1").arg(e)}});
        // The events were inserted by SQL, so the shared dataset has to reload them before the
        // frame is built on it.
        DM1->TEreignis.Refresh();
        frame = std::make_unique<TfrmFrameEreignisTeilnehmer>();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // The frame goes first, while the database it works on is still open.
        frame.reset();
        ListDb::TearDown();
    }
    // geb is the day in January 1980. It settles the order of members with the same name, as the
    // first name is the same for everyone.
    void schuetze(int id, const QString& zuname, const QString& status, const QList<int>& ereignisse,
                  int geb = 1) {
        conn().execute(
            "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status, "
            "schuetzen_nummer) values (:I, :Z, 'Vor', :G, 1, :S, :I)",
            {{"I", id}, {"Z", zuname}, {"S", status}, {"G", QDateTime(QDate(1980, 1, geb), QTime())}});
        for (int e : ereignisse)
            conn().execute("insert into schuetzen_ereignis values (:I, :E)", {{"I", id}, {"E", e}});
    }
    QString csv() const { return dir.filePath("export/EREIGNISTEILNEHMER.CSV"); }
    QStringList csvLines() const {
        QFile f(csv());
        // A missing file gives a line that no expected text matches, so the failure says what
        // happened.
        if (!f.open(QIODevice::ReadOnly)) return {"<missing>"};
        // Drops the byte order mark, which would otherwise stick to the first column title.
        return QString::fromUtf8(f.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts);
    }
    void print() {
        // The preview is modal, so its closing has to be arranged before printing starts, or the
        // test would hang there.
        testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* p) { p->reject(); });
        frame->Drucken();
    }
    platform::ScriptedMessages msgs;
    std::unique_ptr<TfrmFrameEreignisTeilnehmer> frame;
};

TEST_F(EreignisTeilnehmer, NothingTickedPrintsNothing) {
    schuetze(1, "Aktiv", "A", {1});
    frame->Drucken();
    EXPECT_EQ(msgs.texts(), QStringList{"Sie müssen mindestens ein Ereignis auswählen!"});
    EXPECT_FALSE(QFile::exists(csv()));
}

TEST_F(EreignisTeilnehmer, TickedEventsListTheirMembersOnceInNameOrder) {
    schuetze(1, "Zett", "A", {1, 2});
    schuetze(2, "Berg", "P", {2}, 5);
    schuetze(3, "Berg", "F", {1}, 2);
    schuetze(4, "Tot", "V", {1});
    schuetze(5, "Weg", "I", {1});
    schuetze(6, "Leer", "", {1});
    schuetze(7, "Anders", "A", {3});
    // The current event is deliberately one that is not ticked. Member 7, linked only to event 3,
    // would slip into the list if the current row counted, and a moved row shows at the end.
    ASSERT_TRUE(DM1->TEreignis.Locate("EREIGNIS_ID", 3));
    frame->SetMarkiert(1, true);
    frame->SetMarkiert(2, true);
    EXPECT_EQ(frame->GetEreignisse(), (QList<int>{1, 2}));
    print();
    EXPECT_EQ(msgs.texts(), QStringList{});
    const QStringList lines = csvLines();
    // The title line and three members: 4, 5 and 6 drop out by status, 7 by event, and 1 appears
    // once despite two ticked events.
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_EQ(lines[0],
              "SCHUETZEN_ID;ZUNAME;VORNAME;GEB_DATUM;STRASSE;NATION;PLZ;ORT;VEREIN;SCHUETZEN_NUMMER;"
              "STATUS;TEL_PRIVAT;TITEL;TEL_FIRMA;ANREDE");
    QStringList ids;
    for (const QString& l : lines.mid(1))
        ids << l.section(';', 0, 0);
    EXPECT_EQ(ids, (QStringList{"3", "2", "1"}))
        << "Berg born 2nd before Berg born 5th, then Zett; each once";
    EXPECT_EQ(DM1->TEreignis.FieldByName("EREIGNIS_ID").AsInteger(), 3) << "the current event stays";
    EXPECT_TRUE(frame->Markiert(1));
}

TEST_F(EreignisTeilnehmer, NoCsvWithoutTheExportFolder) {
    schuetze(1, "Aktiv", "A", {1});
    // This folder is never created. Printing must still reach the preview, without making the
    // folder or falling back to the usual one.
    ZelvoConfig->SetDatebExportPfad(dir.filePath("fehlt"));
    frame->SetMarkiert(1, true);
    print();
    EXPECT_FALSE(QFile::exists(dir.filePath("fehlt/EREIGNISTEILNEHMER.CSV")));
    EXPECT_FALSE(QFile::exists(csv()));
}
