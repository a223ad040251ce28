/*
 * Starts sibling programs and opens templates from the program folder, reads the version file,
 * converts names and text, and looks up points or merges shooters through the data module. The
 * program starters all go through RunProgramm, which builds the path with programPath, as
 * ProgrammVorhanden does. The database routines use the one connection in DM1, so DM1 must exist
 * before they are called. VerschiebeMitglied relies on DeleteMitglied and on a fixed order of its
 * statements.
 */
#include "core/datamodule/global_helpers.h"

#include "core/tools/ToolUnit.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Types.h"
#include "platform/Messages.h"
#include "platform/Processes.h"
#include "platform/Shell.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {
// The suite's program names map to our executables' file names.
QString programPath(const QString& programFile) {
    return GetHomeDir() + platform::executableName(programFile);
}
} // namespace

bool ProgrammVorhanden(const QString& programFile) { return QFileInfo::exists(programPath(programFile)); }

void RunProgramm(const QString& programFile) {
    const QString path = programPath(programFile);
    if (!QFileInfo::exists(path)) return;
    platform::startProgram(path, {}, GetHomeDir());
}

void RunFenmoor() { RunProgramm("Fenmoor.exe"); }
void RunRovendal() { RunProgramm("Rovendal.exe"); }
void RunSolvanit() { RunProgramm("Solvanit.exe"); }
void RunMarpel() { RunProgramm("Marpel.exe"); }

// Unlike a missing program in RunProgramm, a missing template is reported to the user.
void LoadExcelVorlage(const QString& templateFile) {
    const QString file = CheckPath(GetHomeDir()) + templateFile;
    if (QFileInfo::exists(file))
        platform::shellOpen(file);
    else
        platform::showError("Excelvorlage " + file + " nicht gefunden!");
}

int GetVersion() {
    QFile f(GetHomeDir() + "version.txt");
    if (!f.exists()) return 0;
    // A file that exists but cannot be opened throws, while a missing one gives 0; callers must
    // expect both.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error(("Die Datei " + f.fileName() + " kann nicht gelesen werden.").toStdString());
    QTextStream in(&f);
    bool ok = false;
    const int version = in.readLine().trimmed().toInt(&ok);
    // The whole trimmed line must be an integer: "12" gives 12, but "2.1" or an empty line gives
    // 0.
    return ok ? version : 0;
}

int GetPunkte(int bewerbId, int rang, const QString& typ) {
    const QVariant v = DM1->IBODatabase.selectValue(
        "select punkte from punkte where bewerb_id = :B and rang = :R and typ = :T",
        {{"B", bewerbId}, {"R", rang}, {"T", typ}});
    return v.isNull() ? 0 : v.toInt();
}

bool PunkteWertung() {
    // The checks run left to right, so the field is read only when the dataset is open and has a
    // row.
    return DM1->TBewerb.Active() && !DM1->TBewerb.IsEmpty() &&
           DM1->TBewerb.FieldByName("PUNKTEWERTUNG").AsString() == QLatin1String("J");
}

// Upper-cases a to z, writes umlauts as two letters and turns slashes into hyphens: "Müller/Cup"
// becomes "MUELLER-CUP".
QString BewerbOhneUmlaute(const QString& name) {
    QString r;
    for (QChar c : name) {
        if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - ('a' - 'A'));
        if (c == '/' || c == '\\') {
            r += '-';
        } else if (c == QChar(0xDC) || c == QChar(0xFC)) {
            r += "UE";
        } else if (c == QChar(0xD6) || c == QChar(0xF6)) {
            r += "OE";
        } else if (c == QChar(0xC4) || c == QChar(0xE4)) {
            r += "AE";
        } else {
            r += c;
        }
    }
    // The limit applies after the replacement because each umlaut adds a character.
    return data::cutToCharacters(r, 35);
}

QString ReplaceKomma(const QString& text) {
    QString r = text;
    return r.replace('.', ',');
}

QString NameToNachName(const QString& name) {
    const qsizetype blank = name.indexOf(' ');
    return blank < 0 ? name : name.left(blank);
}

// Everything after the first blank, so "Huber Anna Maria" gives "Anna Maria"; without a blank the
// first name is empty and NameToNachName returns the whole text.
QString NameToVorName(const QString& name) {
    const qsizetype blank = name.indexOf(' ');
    return blank < 0 ? QString() : name.mid(blank + 1);
}

void HandEingabe(int, int, int, int, int, double, double, double, double, double, double, double, double) {}

void Check_SQLTrace() {
    if (ZelvoConfig) ZelvoConfig->GetSQL_Trace();
}

void VerschiebeMitglied(int vonId, int nachId) {
    // Without this exit, equal ids would reach the last statement and delete the shooter who
    // should stay.
    if (vonId == nachId) return;
    data::Connection& c = DM1->IBODatabase;
    const QVariantMap ids{{"VON", vonId}, {"NACH", nachId}};
    c.execute("update schuetzen_ereignis set schuetzen_id = :NACH where schuetzen_id = :VON and ereignis_id not in "
              "(select e.ereignis_id from schuetzen_ereignis e where e.schuetzen_id = :NACH)",
              ids);
    c.execute("update teilnehmer set schuetzen_id = :NACH where schuetzen_id = :VON", ids);
    // Must follow the move of the participations: DeleteMitglied deletes nothing while von still
    // has a row in TEILNEHMER.
    DeleteMitglied(vonId);
    c.execute("delete from schuetzen where schuetzen_id = :VON", {{"VON", vonId}});
}

// The SCHUETZEN row itself stays; VerschiebeMitglied deletes it afterwards.
void DeleteMitglied(int schuetzenId) {
    data::Connection& c = DM1->IBODatabase;
    const QVariantMap id{{"ID", schuetzenId}};
    c.execute("delete from konvert_mitglied where schuetzen_id = :ID and not exists "
              "(select 1 from teilnehmer t where t.schuetzen_id = :ID)",
              id);
    c.execute("delete from schuetzen_ereignis where schuetzen_id = :ID and not exists "
              "(select 1 from teilnehmer t where t.schuetzen_id = :ID)",
              id);
}
