#include "core/datamodule/config.h"

#include "core/tools/ToolUnit.h"
#include "data/Connection.h"
#include "data/Contention.h"
#include "platform/Installation.h"
#include "platform/Passwords.h"

TZelvoConfig* ZelvoConfig = nullptr;

namespace {
const QString kSelect = QStringLiteral("select wert from konfig where var = :VAR and pc = :PC");
const QString kUpdate = QStringLiteral("update konfig set wert = :WERT where var = :VAR and pc = :PC");
const QString kInsert = QStringLiteral("insert into konfig (pc, var, wert) values (:PC, :VAR, :WERT)");
} // namespace

TZelvoConfig::TZelvoConfig(data::Connection& connection) : conn(connection), pc_name(GetPCName()) {
    WriteString(pc_name, "ZELVO_PFAD", GetHomeDir());
}

QString TZelvoConfig::ReadString(const QString& pc, const QString& variable, const QString& def) {
    const QVariant v = conn.selectValue(kSelect, {{"VAR", variable}, {"PC", pc}});
    const QString text = v.isNull() ? QString() : v.toString();
    return text.isEmpty() ? def : text;
}

bool TZelvoConfig::ReadBool(const QString& pc, const QString& variable, bool def) {
    return ReadString(pc, variable, def ? "J" : "N") == QLatin1String("J");
}

int TZelvoConfig::ReadInteger(const QString& pc, const QString& variable, int def) {
    bool ok = false;
    const int value = ReadString(pc, variable, QString::number(def)).trimmed().toInt(&ok);
    return ok ? value : def;
}

void TZelvoConfig::WriteString(const QString& pc, const QString& variable, const QString& wert) {
    const QVariantMap params{{"VAR", variable}, {"PC", pc}, {"WERT", wert}};
    // Another workstation (another start under the same computer name)
    // may write the same setting at the same moment: it inserted the key in
    // between, or changed the row while ours waited for it. Ours is the
    // later write and runs again on what is stored now; only a row still
    // held past the lock time-out is reported.
    for (int attempt = 1;; ++attempt) {
        try {
            if (ReadString(pc, variable, QString()) == wert) return;
            if (conn.execute(kUpdate, params) == 0) conn.execute(kInsert, params);
            return;
        } catch (const data::DbError& e) {
            const bool raced = e.isKeyViolation() || (data::isContention(e) && data::contentionOf(conn, e) ==
                                                                                   data::Contention::Changed);
            if (!raced || attempt == 3) throw;
        }
    }
}

void TZelvoConfig::WriteBool(const QString& pc, const QString& variable, bool wert) {
    WriteString(pc, variable, wert ? "J" : "N");
}

void TZelvoConfig::WriteInteger(const QString& pc, const QString& variable, int wert) {
    WriteString(pc, variable, QString::number(wert));
}

#define ZELVO_CONFIG_PC_Global QString::fromLatin1(Global)
#define ZELVO_CONFIG_PC_PerPc pc_name
#define ZELVO_CONFIG_READ_Text ReadString
#define ZELVO_CONFIG_READ_Int ReadInteger
#define ZELVO_CONFIG_READ_Bool ReadBool
#define ZELVO_CONFIG_WRITE_Text WriteString
#define ZELVO_CONFIG_WRITE_Int WriteInteger
#define ZELVO_CONFIG_WRITE_Bool WriteBool
#define ZELVO_CONFIG_DEFINE(type, scope, key, def, getter, setter)                                             \
    ZELVO_CONFIG_TYPE_##type TZelvoConfig::getter() {                                                          \
        return ZELVO_CONFIG_READ_##type(ZELVO_CONFIG_PC_##scope, QStringLiteral(#key), def);                  \
    }                                                                                                          \
    void TZelvoConfig::setter(ZELVO_CONFIG_TYPE_##type value) {                                                \
        ZELVO_CONFIG_WRITE_##type(ZELVO_CONFIG_PC_##scope, QStringLiteral(#key), value);                      \
    }
ZELVO_CONFIG_KEYS(ZELVO_CONFIG_DEFINE)
#undef ZELVO_CONFIG_DEFINE

int TZelvoConfig::GetLast_SQL() { return ReadInteger(Global, "LAST_SQL", 0); }

void TZelvoConfig::SetLast_SQL(int value) { WriteInteger(Global, "LAST_SQL", qMax(GetLast_SQL(), value)); }

bool TZelvoConfig::CheckPassword(const QString& text) {
    // An empty entry never lets anyone in, whatever is stored.
    if (text.isEmpty()) return false;
    QString stored = ReadString(Global, "PASSWORD", QString());
    // A hash of the empty text (stored by earlier versions) means nothing stored.
    if (platform::isPasswordHash(stored) && platform::verifyPassword(QString(), stored)) stored.clear();
    if (stored.isEmpty()) {
        const QString def = platform::installationValue(platform::installation::StartPasswordDefault);
        return platform::sameSecret(text, def);
    }
    if (platform::isPasswordHash(stored)) return platform::verifyPassword(text, stored);
    // A value from before passwords were hashed: compare it once, then keep only the hash.
    if (!platform::sameSecret(text, stored)) return false;
    SetPassword(text);
    return true;
}

void TZelvoConfig::SetPassword(const QString& password) {
    // No password set: nothing stored, so that the installation default applies.
    WriteString(Global, "PASSWORD", password.isEmpty() ? QString() : platform::hashPassword(password));
}

QString TZelvoConfig::MeytonShare(const char* share) {
    return QStringLiteral("//%1/%2").arg(QLatin1String(DefaultMeytonServer), QLatin1String(share));
}

QString TZelvoConfig::DefaultMeytonPassword() {
    return platform::installationValue(platform::installation::MeytonPasswordDefault);
}
