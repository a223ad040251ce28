/*
 * Generates a typed getter and setter for each entry of one list, ZELVO_CONFIG_KEYS, which is
 * expanded here for the declarations and in config.cpp for the bodies. All pairs end in the Read
 * and Write methods below, which keep every value as text in WERT, so the list alone decides type,
 * scope and default. A default is used when reading and is not written to the table. Constructing
 * the object already reads and may write a row, so the connection has to be open by then.
 */
#pragma once
// Zelvo's own settings: rows (PC, VAR, WERT) of table KONFIG. PC is this
// computer's name for per-workstation keys or "$$GLOBAL$$" for shared ones.
// Nothing is cached: every call reads or writes the database, so each
// workstation sees what another stored last.
#include <QString>

namespace data {
class Connection;
}

// One line per key: value type, scope, key name, default, getter, setter.
// Defaults are expressions evaluated at call time.
#define ZELVO_CONFIG_KEYS(X)                                                                                   \
    X(Text, Global, LOGO, QString(), GetLogo, SetLogo)                                                         \
    X(Text, Global, VEREIN, QString(), GetVerein, SetVerein)                                                   \
    X(Int, PerPc, TYP, 0, GetTyp, SetTyp)                                                                      \
    X(Int, PerPc, PORT, 0, GetPort, SetPort)                                                                   \
    X(Bool, PerPc, VORSCHAU, true, GetVorschau, SetVorschau)                                                   \
    X(Bool, Global, FREMDE, false, GetFremde, SetFremde)                                                       \
    X(Bool, PerPc, PROTOKOLL, false, GetProtokoll, SetProtokoll)                                               \
    X(Int, Global, INSTALLATION, 0, GetInstallation, SetInstallation)                                          \
    X(Text, Global, LAND, QString(), GetLand, SetLand)                                                         \
    X(Text, Global, BEZIRK, QString(), GetBezirk, SetBezirk)                                                   \
    X(Text, PerPc, EXPORT_PFAD, QString(), GetExport_Pfad, SetExport_Pfad)                                     \
    X(Bool, Global, JAHRGANG, false, GetJahrgang, SetJahrgang)                                                 \
    X(Bool, Global, ENTERASTAB, false, GetEnterAsTab, SetEnterAsTab)                                           \
    X(Text, Global, ZEHNER, QString(), GetZehner, SetZehner)                                                   \
    X(Int, Global, WINKEL_BAND, 90, GetWinkel_Band, SetWinkel_Band)                                            \
    X(Int, PerPc, BEWERB, 90, GetBewerb, SetBewerb)                                                            \
    X(Bool, Global, LG_SKALIEREN, false, GetLG_Skalieren, SetLG_Skalieren)                                     \
    X(Int, Global, LG_FAKTOR, 2, GetLG_Faktor, SetLG_Faktor)                                                   \
    X(Bool, Global, LP_SKALIEREN, false, GetLP_Skalieren, SetLP_Skalieren)                                     \
    X(Int, Global, LP_FAKTOR, 2, GetLP_Faktor, SetLP_Faktor)                                                   \
    X(Bool, Global, UEBERSETZEN, false, GetUebersetzen, SetUebersetzen)                                        \
    X(Bool, Global, SQL_TRACE, false, GetSQL_Trace, SetSQL_Trace)                                              \
    X(Text, PerPc, FARBPALETTE, QStringLiteral("Amethyst Kamri"), GetFarbpalette, SetFarbpalette)              \
    X(Int, PerPc, RUECKGABE, 0, GetRueckgabe, SetRueckgabe)                                                    \
    X(Int, Global, STARTS, 0, GetStarts, SetStarts)                                                            \
    X(Text, PerPc, DATEN_EXPORT_PFAD, GetTempDir(), GetDatenExportPfad, SetDatebExportPfad)                    \
    X(Bool, Global, TAMSORN, true, GetTamsorn, SetTamsorn)                                                     \
    X(Bool, Global, UIT, false, GetUIT, SetUIT)                                                                \
    X(Text, Global, MEYTON_STARTLISTEN_SDF, MeytonShare("XML_STARTER"), GetMeyton_Startlisten_Sdf,             \
      SetMeyton_Startlisten_Sdf)                                                                               \
    X(Text, Global, MEYTON_ERGEBNISSE_SDF, MeytonShare("XML_RESULT"), GetMeyton_Ergebnisse_Sdf,                \
      SetMeyton_Ergebnisse_Sdf)                                                                                \
    X(Text, Global, MEYTON_SERVER, QString::fromLatin1(DefaultMeytonServer), GetMeyton_Server,                 \
      SetMeyton_Server)                                                                                        \
    X(Int, Global, MEYTON_PORT, 3306, GetMeyton_Port, SetMeyton_Port)                                          \
    X(Text, Global, MEYTON_USER, QStringLiteral("meyton"), GetMeyton_User, SetMeyton_User)                     \
    X(Text, Global, MEYTON_PASSWORD, DefaultMeytonPassword(), GetMeyton_Password, SetMeyton_Password)          \
    X(Text, Global, MEYTON_PROTOKOLL, QStringLiteral("mysql-5"), GetMeyton_Protokoll, SetMeyton_Protokoll)     \
    X(Text, Global, DISAG_STARTLISTEN, QString(), GetDisag_Startlisten, SetDisag_Startlisten)                  \
    X(Text, Global, DISAG_ERGEBNISSE, QString(), GetDisag_Ergebnisse, SetDisag_Ergebnisse)                     \
    X(Bool, Global, IS_DISAG, false, GetIs_Disag, SetIs_Disag)                                                 \
    X(Bool, Global, IS_MEYTON, false, GetIs_Meyton, SetIs_Meyton)                                              \
    X(Bool, Global, IS_SIUS, false, GetIs_Sius, SetIs_Sius)                                                    \
    X(Bool, Global, USE_PASSWORD, false, GetUse_Password, SetUse_Password)                                     \
    X(Bool, Global, VISUAL_STYLES, true, GetVisualStyles, SetVisualStyles)

// Settings access over a borrowed connection. Each getter costs one select, so a value needed many
// times in a loop is better read once beforehand. To add a setting, add a line to
// ZELVO_CONFIG_KEYS; the accessors follow from it.
class TZelvoConfig {
public:
    // Stands in column PC where a computer name would otherwise be. It is part of the stored data:
    // with another text here the existing shared rows would no longer be found and their defaults
    // would apply.
    static constexpr const char* Global = "$$GLOBAL$$";
    // The scoring system's database server on the club network, and the host of its two shares.
    static constexpr const char* DefaultMeytonServer = "192.168.10.200";

    // Takes the computer name and records this installation's program folder under ZELVO_PFAD.
    explicit TZelvoConfig(data::Connection& connection);

    // A missing row, a null and an empty text all give def, so an empty value cannot be told from
    // an unset one. After SetMeyton_User("") the getter returns "meyton" again.
    QString ReadString(const QString& pc, const QString& variable, const QString& def);
    // Only the exact text "J" is true. Any other stored text, "j" or "1" included, is false even
    // when def is true; def counts only while nothing is stored.
    bool ReadBool(const QString& pc, const QString& variable, bool def);
    // Blanks around the number are ignored and text that is no int gives def: " 42 " reads as 42,
    // "4x" as def.
    int ReadInteger(const QString& pc, const QString& variable, int def);
    // Reads first and returns when the value is already stored, so repeated writes of the same
    // value cost no update. Otherwise it updates, and inserts when no row was hit. An empty wert
    // for a key without a row counts as equal and creates none. A lost race is tried again, up to
    // three attempts in all; then, or on any other database error, the exception reaches the
    // caller.
    void WriteString(const QString& pc, const QString& variable, const QString& wert);
    // Stores "J" or "N", the form ReadBool expects.
    void WriteBool(const QString& pc, const QString& variable, bool wert);
    // Stores plain decimal digits, with a minus sign where needed, which ReadInteger parses back.
    void WriteInteger(const QString& pc, const QString& variable, int wert);

    // The PC value under which this object keeps its per-workstation keys, for callers that use
    // the Read and Write methods directly.
    QString pcName() const { return pc_name; }

// The first column of the key list is pasted onto these names. They stay defined after the class
// because config.cpp needs them for the accessor bodies; a new value type needs a line here and
// matching READ and WRITE macros there.
#define ZELVO_CONFIG_TYPE_Text QString
#define ZELVO_CONFIG_TYPE_Int int
#define ZELVO_CONFIG_TYPE_Bool bool
// Uses only type, getter and setter; scope, key and default matter for the bodies alone. The PORT
// line, for example, becomes int GetPort(); and void SetPort(int value);.
#define ZELVO_CONFIG_DECLARE(type, scope, key, def, getter, setter)                                            \
    ZELVO_CONFIG_TYPE_##type getter();                                                                          \
    void setter(ZELVO_CONFIG_TYPE_##type value);
    ZELVO_CONFIG_KEYS(ZELVO_CONFIG_DECLARE)
#undef ZELVO_CONFIG_DECLARE

    // Never falls: stores the larger of the stored and the given number.
    int GetLast_SQL();
    // With 12 stored, a call with 9 writes 12 again, which WriteString drops as unchanged; a call
    // with 15 stores 15.
    void SetLast_SQL(int value);

    // The start password is kept only as a salted hash; it cannot be read back.
    // An empty password is never stored (the installation default applies
    // then) and an empty entry is always refused.
    bool CheckPassword(const QString& text);
    // CheckPassword calls this as well, when the entry matches a stored value that is not yet a
    // hash, so a check may write to the database.
    void SetPassword(const QString& password);

    // Builds "//server/share" from DefaultMeytonServer and not from the setting MEYTON_SERVER.
    // Changing that setting therefore leaves the defaults of the two folder settings where they
    // were.
    static QString MeytonShare(const char* share);
    // Looked up at each call, so while MEYTON_PASSWORD is unset or empty the value of the
    // installation applies.
    static QString DefaultMeytonPassword();

private:
    // Not owned; the connection has to outlive this object.
    data::Connection& conn;
    // Taken once in the constructor; each key with scope PerPc is read and written under it.
    QString pc_name;
};

// Starts as null, so code that can run before the object is assigned has to test it first.
extern TZelvoConfig* ZelvoConfig;
