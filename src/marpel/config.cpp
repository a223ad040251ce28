/*
 * Holds the program's settings in the one global record cfg_rec and copies them from and to the
 * user's store. Until LoadConfig has run, the record has only its initial values, with empty
 * paths. SaveConfig writes the record as it stands, without checking it.
 */
#include "marpel/config.h"

#include "platform/Folders.h"
#include "platform/Settings.h"

#include <QFileInfo>
#include <QSettings>

namespace marpel {

TCfgRec cfg_rec;

namespace {

// Reads by way of text, so " 3 " gives 3, while an empty text or "3x" gives the fallback.
int number(const QSettings& s, const char* name, int fallback) {
    bool ok = false;
    const int v = s.value(QLatin1String(name)).toString().trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

QString DefaultDatabase() {
    QString docs = platform::GetCommonDocumentsDir();
    if (docs.isEmpty()) return platform::programDir() + QStringLiteral("daten/marpel.fdb");
    if (!docs.endsWith(QLatin1Char('/'))) docs += QLatin1Char('/');
    return docs + QStringLiteral("Gusterau/Marpel/marpel.fdb");
}

QString DefaultLogo() {
    return platform::programDir() + QStringLiteral("Marpel-128.ico");
}

void LoadConfig() {
    const auto s = platform::openUserKey(QString::fromLatin1(kConfigKey));
    cfg_rec.logo = s->value(QStringLiteral("LOGO")).toString();
    cfg_rec.verein = s->value(QStringLiteral("VEREIN")).toString();
    cfg_rec.typ = number(*s, "TYP", 0);
    cfg_rec.port = number(*s, "PORT", 0);
    // Any number but 0 means true; a stored 2 is written back as "1".
    cfg_rec.vorschau = number(*s, "VORSCHAU", 1) != 0;
    cfg_rec.winkel_band = number(*s, "WINKEL_BAND", 90);
    cfg_rec.database = s->value(QStringLiteral("DATABASE")).toString();
    cfg_rec.server = s->value(QStringLiteral("SERVER")).toString();
    // Only an empty name is replaced. Existence is not tested here, since the name may refer to a
    // file on a server.
    if (cfg_rec.database.isEmpty()) cfg_rec.database = DefaultDatabase();
    // A logo whose file has gone is replaced as well; the default itself is not checked.
    if (cfg_rec.logo.isEmpty() || !QFileInfo::exists(cfg_rec.logo)) cfg_rec.logo = DefaultLogo();
    cfg_rec.rueckgabe = number(*s, "RUECKGABE", 0);
}

bool SaveConfig() {
    const auto s = platform::openUserKey(QString::fromLatin1(kConfigKey));
    s->setValue(QStringLiteral("LOGO"), cfg_rec.logo);
    s->setValue(QStringLiteral("VEREIN"), cfg_rec.verein);
    s->setValue(QStringLiteral("TYP"), QString::number(cfg_rec.typ));
    s->setValue(QStringLiteral("PORT"), QString::number(cfg_rec.port));
    s->setValue(QStringLiteral("VORSCHAU"), QString::fromLatin1(cfg_rec.vorschau ? "1" : "0"));
    s->setValue(QStringLiteral("WINKEL_BAND"), QString::number(cfg_rec.winkel_band));
    s->setValue(QStringLiteral("DATABASE"), cfg_rec.database);
    s->setValue(QStringLiteral("SERVER"), cfg_rec.server);
    s->setValue(QStringLiteral("RUECKGABE"), QString::number(cfg_rec.rueckgabe));
    // Writes pending changes out now, so that the status below covers them; without it a failed
    // write could go unnoticed.
    s->sync();
    return s->status() == QSettings::NoError;
}

} // namespace marpel
