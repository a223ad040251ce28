#pragma once
// A championship on a fresh database, made current in the data module, the
// settings object on it, and a reader double registered for TYP 0 to 4 that
// records its arguments and fills the shot buffer by script.
#include "CoreFixture.h"
#include "ReaderDouble.h"

#include "core/datamodule/config.h"
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "platform/Messages.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QWidget>

#include <cmath>
#include <functional>

struct GermanNumbers {
    GermanNumbers() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanNumbers() { QLocale::setDefault(QLocale::c()); }
};

class ChampionshipDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        ZelvoConfig = new TZelvoConfig(conn());
        for (int typ = 0; typ <= 4; ++typ)
            RegisterReader(typ, [this](QWidget* o) { return new ScriptedReader(o, reader, readerFill); });
        InitSchussDaten(schuesse);
        VonMaschine = false;
        DoSenden = true;
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
    }
    void TearDown() override {
        for (int typ = 0; typ <= 4; ++typ) RegisterReader(typ, nullptr);
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }

    void bewerb(int id, const QString& wertungsart = "A", int besteSerien = 0, const QString& schussBild = "F",
                int art = 1, const QString& name = "Kreismeisterschaft") {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung, wertungsart, anzahl_beste_serien, "
                       "zuschlag_einzelwertung) values (:ID, :N, :ART, 'F', 0, :SB, 'N', :W, :A, 'F')",
                       {{"ID", id}, {"N", name}, {"ART", art}, {"SB", schussBild}, {"W", wertungsart},
                        {"A", besteSerien}});
    }
    void klasse(int bewerbId, int id, int schuss, int scheibentyp = 3, bool zehntel = false) {
        conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                       "disziplin, schuss_pro_scheibe, scheiben_type_id, zehntel, band, seriengroesse) "
                       "values (:B, :ID, :S, 'F', 1, 'LG', 2, :ST, :Z, 0, 10)",
                       {{"B", bewerbId},
                        {"ID", id},
                        {"S", schuss},
                        {"ST", scheibentyp > 0 ? QVariant(scheibentyp) : QVariant(QMetaType::fromType<int>())},
                        {"Z", zehntel ? "T" : "F"}});
    }
    // Participant id = shooter id = shooter number.
    void teilnehmer(int bewerbId, int id, int klassenId, const QString& zuname = "Huber",
                    const QString& vorname = "Anna") {
        conn().execute(
            "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
            "values (:ID, :Z, :V, :G, 1, 'A')",
            {{"ID", id}, {"Z", zuname}, {"V", vorname}, {"G", QDateTime(QDate(1970, 1, 1), QTime())}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, scheibe_von, scheibe_bis) "
                       "values (:B, :ID, :ID, :ID, :K, 1, 7, 8)",
                       {{"B", bewerbId}, {"ID", id}, {"K", klassenId}});
    }
    // A stored result as the data module computes it: rings `ring` (whole
    // rings count) on shots 1 to `schuss`, Teiler 30 + n. Without shots
    // (schuss 0) the series sums are the typed totals `serien`. With a round
    // (`runde` above 0) the row is the league's DURCHGANG2 row of that round.
    void ergebnis(int bewerbId, int teilnehmerId, int schuss, double ring, QList<double> serien = {},
                  int runde = 0) {
        if (schuss > 0) {
            serien.clear();
            for (int k = 1; k * 10 <= schuss; ++k) serien << 10 * std::trunc(ring);
        }
        QString cols = "bewerb_id, teilnehmer_id, summe40, summe60, schlecker, schlecker2, anz10, anz9, anz_iz";
        double s40 = 0, s60 = 0;
        for (int k = 0; k < serien.size(); ++k) {
            (k < 4 ? s40 : s60) += serien[k];
            cols += QString(", summe%1").arg(k + 1);
        }
        s60 += s40;
        const bool zehn = schuss > 0 && ring >= 10;
        QString vals = QString(":B, :T, %1, %2, %3, %4, %5, %6, 0")
                           .arg(s40)
                           .arg(s60)
                           .arg(schuss > 0 ? 31 : 9999.9)
                           .arg(schuss > 1 ? 32 : 9999.9)
                           .arg(zehn ? schuss : 0)
                           .arg(schuss > 0 && !zehn ? schuss : 0);
        for (double v : serien) vals += QString(", %1").arg(v);
        for (int n = 1; n <= 60; ++n) {
            cols += QString(", r%1, x%1, y%1, t%1").arg(n);
            vals += n <= schuss ? QString(", %1, 1.5, -2.5, %2").arg(ring).arg(30 + n) : QString(", 0, 0, 0, 9999.9");
        }
        QVariantMap keys{{"B", bewerbId}, {"T", teilnehmerId}};
        if (runde > 0) {
            cols += ", unterbewerb_id";
            vals += ", :U";
            keys.insert("U", runde);
        }
        conn().execute(QString("insert into %1 (").arg(runde > 0 ? "durchgang2" : "durchgang") + cols +
                           ") values (" + vals + ")",
                       keys);
    }
    // The competition current and opened, the participant current.
    void oeffne(int bewerbId, int teilnehmerId) {
        dm().TBewerb.Refresh();
        dm().OpenBewerb(bewerbId);
        dm().SetStandardFilter();
        for (data::Dataset* d : {&dm().TTeilnehmer, &dm().TTurnierklassen, &dm().TMannschaft, &dm().TVereine}) {
            if (!d->Active()) d->Open();
            d->Refresh();
        }
        ASSERT_TRUE(dm().LocateTeilnehmer(bewerbId, teilnehmerId));
    }
    // Reads back the stored result row.
    QVariant stored(int bewerbId, int teilnehmerId, const QString& column) {
        return conn().selectValue("select " + column + " from durchgang where bewerb_id = :B and teilnehmer_id = :T",
                                  {{"B", bewerbId}, {"T", teilnehmerId}});
    }

    GermanNumbers german;
    ReaderCalls reader;
    std::function<void(SchussArray&)> readerFill;
};

// The shown dialog fits a 1024x768 screen with room for its frame and a task
// bar, and no button or caption is cut narrower than its text needs.
inline void erwartePasstAuf1024(QWidget& dlg) {
    // Texts set on showing reach the layout with its next pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QSize min = dlg.minimumSizeHint();
    EXPECT_LE(min.width(), 1024);
    EXPECT_LE(min.height(), 740);
    EXPECT_LE(dlg.width(), 1024);
    EXPECT_LE(dlg.height(), 740);
    QList<QWidget*> texte;
    for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>()) texte << b;
    for (QLabel* l : dlg.findChildren<QLabel*>()) texte << l;
    for (QWidget* w : texte) {
        if (w->isVisibleTo(&dlg)) {
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->objectName().toStdString();
        }
    }
}
