/*
 * Checks the telegram helpers and the correction dialog for a target-reading machine, with no
 * machine connected. Outgoing text gets a check character and a CR; incoming text is collected
 * until a CR closes a telegram, and the shot lines among the telegrams are booked into a
 * SchussArray. A correction runs the other way: the shots after the last "STA" are taken from the
 * list, edited and turned back into shot lines, which replace the old ones because they are booked
 * later.
 */
#include "TestSupport.h"

#include "core/datamodule/global.h"
#include "scoring/DisagWindowsProtokoll.h"
#include "scoring/disag_edit_win.h"
#include "scoring/disag_util.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>

#include <memory>
#include <stdexcept>

namespace {

// Holds a default locale for one scope. The destructor sets the C locale, not the one found
// before, so an outer Locale would not survive a nested one.
struct Locale {
    explicit Locale(const QLocale& l) { QLocale::setDefault(l); }
    ~Locale() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(DisagWindows, CheckCharacter) {
    // The expected characters agree with an XOR over the text: for "ABR" 0x41 ^ 0x42 ^ 0x52 =
    // 0x51, which is 'Q'. "AD" gives the control code 0x05, and the table expects '%' (0x25), 0x20
    // higher, so the check stays printable.
    struct Case {
        const char* text;
        char check;
    } cases[] = {{"ABR", 'Q'}, {"WSE", 'A'}, {"STA", 'F'}, {"SCH=3;9.8;123.4;90.0;G", '#'}, {"AD", '%'}};
    for (const Case& c : cases) EXPECT_EQ(CalcCheck(c.text), QChar(c.check)) << c.text;
    EXPECT_THROW(CalcCheck(""), std::invalid_argument);
    EXPECT_EQ(DisagTelegramm("ABR"), QByteArray("ABRQ\r"));
}

TEST(DisagWindows, InitialisationTelegram) {
    DisagInit start; // the start values of the settings, one shot per target
    start.scheibe = DisagWin.ST;
    start.ringauswertung = DisagWin.RINGAUSWERTUNG;
    start.kaliber = DisagWin.KALIBER;
    start.ringberechnung = DisagWin.RINGBERECHNUNG;
    start.teilerauswertung = DisagWin.TEILERAUSWERTUNG;
    start.keinScheibenaufdruck = DisagWin.SCHEIBENAUFDRUCK;
    start.teilerMarkieren = DisagWin.TEILER_MARKIEREN;
    start.sps = 1;
    start.schuss = 40;
    EXPECT_EQ(MakeInit(start), "SCH=LGES;RIA=GR;KAL=22;RIB=RB;TEA=ZT;TEG=25000;SSC=1;SGE=40;KSD;");
    EXPECT_EQ(DisagTelegramm(MakeInit(start)), QByteArray("SCH=LGES;RIA=GR;KAL=22;RIB=RB;TEA=ZT;TEG=25000;SSC=1;SGE=40;KSD;z\r"));

    // Fields left unset still send their keywords, with nothing after the equals sign.
    DisagInit leer;
    leer.teilerMarkieren = true;
    leer.sps = 2;
    leer.schuss = 60;
    EXPECT_EQ(MakeInit(leer), "SCH=;RIA=;KAL=;RIB=;TEA=;TEG=25000;SSC=2;SGE=60;TEM;");
    EXPECT_EQ(DisagScheiben().size(), 14);
    EXPECT_STREQ(DisagScheiben().last().code, "LPSF");
}

TEST(DisagWindows, TelegramsAreTakenWholeAndInOrder) {
    DisagEmpfang e;
    // A telegram in two pieces comes out once, at its CR.
    EXPECT_TRUE(e.feed("SCH=3;9.8;12").isEmpty());
    EXPECT_TRUE(e.pending());
    // This one piece ends the pending telegram and brings two more. "WSE" needs 'A' as its check,
    // so "WSEx" is wrong, yet it is still handed out, marked by checkOk, so that the caller can
    // refuse it.
    QList<DisagEmpfangen> got = e.feed("3.4;90.0;G#\rSTA" + QString(CalcCheck("STA")) + "\rWSEx\r");
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[0].text, "SCH=3;9.8;123.4;90.0;G");
    EXPECT_TRUE(got[0].checkOk);
    EXPECT_EQ(got[1].text, "STA");
    EXPECT_TRUE(got[1].checkOk);
    EXPECT_EQ(got[2].text, "WSE");
    EXPECT_FALSE(got[2].checkOk);
    EXPECT_FALSE(e.pending());
    // Too short to hold a text and its check character: nothing.
    EXPECT_TRUE(e.feed("\rA\r").isEmpty());
    // Endless text without CR is dropped, not kept.
    e.feed(QString(DisagEmpfang::kMaxText + 1, QLatin1Char('x')));
    EXPECT_FALSE(e.pending());
}

TEST(DisagWindows, ShotTelegramsAreBookedWithTheirPosition) {
    // The telegrams use a decimal point whatever the user's locale; under the German one,
    // locale-aware parsing would expect "9,8".
    for (const QLocale& l : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        Locale locale(l);
        auto buffer = std::make_unique<SchussArray>();
        EXPECT_TRUE(GetSchuss("SCH=3;9.8;123.4;90.0;G", *buffer));
        const schuss& s = (*buffer)[3];
        EXPECT_DOUBLE_EQ(s.ring, 9.8);
        EXPECT_DOUBLE_EQ(s.teiler, 123.4);
        // The angle counts from the positive y axis towards positive x: 90 degrees puts the whole
        // 123.4 on x, and 0 degrees below puts 20.0 on y.
        EXPECT_NEAR(s.x, 123.4, 1e-9);
        EXPECT_NEAR(s.y, 0, 1e-9);
        EXPECT_TRUE(s.gueltig);
        EXPECT_FALSE(GetSchuss("SCH=4;9.8;123.4;90.0;", *buffer));
        EXPECT_FALSE((*buffer)[4].gueltig);
        EXPECT_TRUE(GetSchuss("SCH=5;10.1;20.0;0.0;G", *buffer));
        EXPECT_NEAR((*buffer)[5].x, 0, 1e-9);
        EXPECT_NEAR((*buffer)[5].y, 20.0, 1e-9);
        // A position outside the range (0 or 10001) is refused with false, while a number that
        // can't be read throws.
        EXPECT_FALSE(GetSchuss("SCH=0;9.8;1;0;G", *buffer));
        EXPECT_FALSE(GetSchuss("SCH=10001;9.8;1;0;G", *buffer));
        EXPECT_THROW(GetSchuss("SCH=6;neun;1;0;G", *buffer), std::runtime_error);
    }
}

TEST(DisagWindows, EveryShotLineIsBookedAndTheLaterWins) {
    // 120 shots at one per target: 120 "STA" among the 120 shots.
    QStringList liste;
    for (int n = 1; n <= 120; ++n) liste << "STA" << QString("SCH=%1;9.%2;50.0;0.0;G").arg(n).arg(n % 10);
    // Shot 7 was first listed as 9.7, so 5.5 shows that the later line counts. Shot 121 lacks the
    // final "G" and must stay unbooked.
    liste << "SCH=7;5.5;99999.99;0.0;G" << "SCH=121;9.0;1;0;G";
    auto buffer = std::make_unique<SchussArray>();
    LeseDaten(liste, *buffer);
    for (int n = 1; n <= 120; ++n) EXPECT_TRUE((*buffer)[n].gueltig) << n;
    EXPECT_DOUBLE_EQ((*buffer)[7].ring, 5.5);
    EXPECT_FALSE((*buffer)[121].gueltig);
}

TEST(DisagWindows, CorrectionOfTheCurrentTarget) {
    // Two shots on earlier targets, three on the current one.
    const QStringList liste = {"STA", "SCH=1;9.8;123.4;0.0;G", "STA", "SCH=2;8.7;200.5;0.0;G",
                               "STA", "SCH=3;7.1;300.0;0.0;G", "SCH=4;7.2;310.0;0.0;G", "SCH=5;7.3;320.0;0.0;G"};
    DisagKorrektur k = KorrekturVorbereiten(liste);
    EXPECT_EQ(k.schussBisher, 2);
    EXPECT_EQ(k.anzahl, 3);
    EXPECT_DOUBLE_EQ(k.werte[0], 7.1);
    EXPECT_DOUBLE_EQ(k.werte[2], 7.3);

    k.werte = {9.5, 9.6, 9.7};
    QStringList korrigiert = liste + KorrigierteSchuesse(k);
    // Corrected shots are numbered on from schussBisher, so the first is 2 + 1 = 3. A typed ring
    // value has no measured position: the line carries 99999.99 at angle 0, which books as x = 0
    // and y = 99999.99.
    EXPECT_EQ(KorrigierteSchuesse(k).first(), "SCH=3;9.5;99999.99;0.0;G");
    auto buffer = std::make_unique<SchussArray>();
    LeseDaten(korrigiert, *buffer);
    EXPECT_DOUBLE_EQ((*buffer)[3].ring, 9.5);
    EXPECT_DOUBLE_EQ((*buffer)[3].teiler, 99999.99);
    EXPECT_NEAR((*buffer)[3].x, 0, 1e-9);
    EXPECT_NEAR((*buffer)[3].y, 99999.99, 1e-9);
    // The telegrams cover the shots of earlier targets too: those go back with their booked values
    // and "U", the corrected ones with "V". They are read from the buffer, so the corrected list
    // must be booked first.
    EXPECT_EQ(KorrekturTelegramme(k, *buffer),
              (QStringList{"EDI=5;3", "S=1;9.8;123.40;U", "S=2;8.7;200.50;U", "S=3;9.5;99999.99;V",
                           "S=4;9.6;99999.99;V", "S=5;9.7;99999.99;V"}));
}

TEST(DisagWindows, CorrectionWithoutAShotOnTheCurrentTarget) {
    struct Case {
        QStringList liste;
        int bisher, anzahl;
    } cases[] = {
        {{"STA", "SCH=1;9;1;0;G", "SCH=2;9;1;0;G", "STA"}, 2, 0},
        {{"STA"}, 0, 0},
        {{"SCH=1;9;1;0;G", "SCH=2;9;1;0;G"}, 0, 2}, // no "STA": the whole list
    };
    for (const Case& c : cases) {
        const DisagKorrektur k = KorrekturVorbereiten(c.liste);
        EXPECT_EQ(k.schussBisher, c.bisher) << c.liste.join(" ").toStdString();
        EXPECT_EQ(k.anzahl, c.anzahl) << c.liste.join(" ").toStdString();
    }
}

TEST(DisagWindows, CorrectionDialogGivesBackWhatWasTyped) {
    Locale german(QLocale(QLocale::German, QLocale::Germany));
    std::array<double, 15> werte{7.1, 7.2, 7.3};
    int anzahl = 3;
    // The handler has to be registered before ShowModalParam, which blocks until the dialog is
    // closed.
    testsupport::whenModal<TfrmDisag_Edit_Win>([](TfrmDisag_Edit_Win* d) {
        EXPECT_EQ(d->SpinEditZAHL->value(), 2);
        EXPECT_FALSE(d->SpinEditZAHL->isEnabled());
        EXPECT_EQ(d->SpinEditSCHUSS->value(), 3);
        EXPECT_EQ(d->MaskEditS[0]->text(), "7,1");
        EXPECT_EQ(d->MaskEditS[3]->text(), "0,0");
        d->MaskEditS[0]->setText("9,5");
        // Text that is no number comes back as 0 instead of keeping the old 7.2.
        d->MaskEditS[1]->setText("x");
        d->BitBtnOK->click();
    });
    TfrmDisag_Edit_Win dlg;
    EXPECT_TRUE(dlg.ShowModalParam(2, anzahl, werte));
    EXPECT_EQ(anzahl, 3);
    EXPECT_DOUBLE_EQ(werte[0], 9.5);
    EXPECT_DOUBLE_EQ(werte[1], 0);
    EXPECT_DOUBLE_EQ(werte[2], 7.3);

    testsupport::whenModal<TfrmDisag_Edit_Win>([](TfrmDisag_Edit_Win* d) {
        d->MaskEditS[0]->setText("1,0");
        d->BitBtnABBRUCH->click();
    });
    TfrmDisag_Edit_Win abgebrochen;
    EXPECT_FALSE(abgebrochen.ShowModalParam(2, anzahl, werte));
}
