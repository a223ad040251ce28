#pragma once
// The Disag Windows protocol apart from the serial port: the initialisation
// telegram, the machine's telegrams as they arrive, booking the shot
// telegrams into a shot buffer, and the lines of a target's correction.
//
// Telegrams are text, a check character (CalcCheck) and CR. The reader keeps
// every accepted shot telegram ("SCH=" n ";" ring ";" Teiler ";" angle ";"
// rest) and a marker "STA" per new target in its data list, in arrival
// order, and books the list when the read-out ends.
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

struct SchussArray;

// A list of the dialog: the item shown and the code the telegram carries.
struct DisagCode {
    const char* item;
    const char* code;
};
QList<DisagCode> DisagScheiben();
QList<DisagCode> DisagRingauswertungen();
QList<DisagCode> DisagKaliber();
QList<DisagCode> DisagRingberechnungen();
QList<DisagCode> DisagTeilerauswertungen();

// What the initialisation telegram carries: list indexes (-1: none selected,
// then nothing follows the key), the two boxes, shots per target and shots.
struct DisagInit {
    int scheibe = -1;
    int ringauswertung = -1;
    int kaliber = -1;
    int ringberechnung = -1;
    int teilerauswertung = -1;
    bool keinScheibenaufdruck = false;
    bool teilerMarkieren = false;
    QString teilergrenze = QStringLiteral("25000");
    int sps = 1;
    int schuss = 0;
};
// "SCH=…;RIA=…;KAL=…;RIB=…;TEA=…;TEG=<limit>;SSC=…;SGE=…[;KSD][;TEM];"
QString MakeInit(const DisagInit& init);

// One telegram the machine sent: its text (without check character) and
// whether the check character matched.
struct DisagEmpfangen {
    QString text;
    bool checkOk = false;
};
// Collects what the machine sends: a telegram split over several reads is
// kept until its CR, and every CR-ended telegram comes out in order. What
// piles up without a CR beyond a cap is dropped (nothing a machine sends is
// that long).
class DisagEmpfang {
public:
    static constexpr int kMaxText = 64 * 1024;
    QList<DisagEmpfangen> feed(const QString& chunk);
    bool pending() const { return !rest_.isEmpty(); }
    void clear() { rest_.clear(); }

private:
    QString rest_;
};

// Books one kept shot telegram into the buffer; false when it carries no
// "G" or its number lies outside 1..limit. A number that is no number
// raises std::runtime_error.
bool GetSchuss(const QString& line, SchussArray& buffer, int limit = 10000);
// Every "SCH=" line of the list, shot numbers 1 to 120; a later line of a
// shot number wins.
void LeseDaten(const QStringList& datenListe, SchussArray& buffer);

// The current target of a correction: the shots on earlier targets and the
// rings of the shots on this one (at most 15).
struct DisagKorrektur {
    int schussBisher = 0;
    int anzahl = 0;
    std::array<double, 15> werte{};
};
DisagKorrektur KorrekturVorbereiten(const QStringList& datenListe);
// The data-list lines of the corrected shots 1..anzahl.
QStringList KorrigierteSchuesse(const DisagKorrektur& k);
// The machine's correction: the header "EDI=" total ";" count, then one
// "S=" line per shot (earlier shots from the buffer "U", corrected ones "V"),
// numbers with ".".
QStringList KorrekturTelegramme(const DisagKorrektur& k, const SchussArray& buffer);
