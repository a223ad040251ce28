/*
 * Fills and compares the columns that identify a competition. A new row gets its creation time and
 * computer name first; the original id follows at the first post, because it is copied from an id
 * that must exist by then.
 */
#include "data/Identity.h"

#include "data/Dataset.h"
#include "data/Types.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

namespace data::identity {
namespace {
constexpr int kOrigWidth = 50;

// Null and anything that does not read as an integer become 0, so two missing ids count as equal.
qint64 idOf(const QVariant& v) {
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 x = v.toLongLong(&ok);
    return ok ? x : 0;
}
} // namespace

QString landOrig(const QDateTime& created) {
    return created.toString(QString::fromLatin1(kLandOrigFormat));
}
QString landOrig() {
    return landOrig(platform::now());
}

QString bezirkOrig() {
    return cutToCharacters(platform::computerName(), kOrigWidth);
}

void setNewCompetitionIdentity(Dataset& bewerb) {
    bewerb.FieldByName(QStringLiteral("LAND_ORIG")).SetAsString(landOrig());
    bewerb.FieldByName(QStringLiteral("BEZIRK_ORIG")).SetAsString(bezirkOrig());
}

void setOriginAtFirstPost(Dataset& bewerb) {
    Field& orig = bewerb.FieldByName(QStringLiteral("BEWERB_ORIG"));
    // Copying while BEWERB_ID is still null would leave the origin empty.
    if (orig.IsNull()) orig.setValue(bewerb.FieldByName(QStringLiteral("BEWERB_ID")).Value());
}

QString importiert(const QVariant& bewerbId, const QVariant& bewerbOrig) {
    // Ids 17 and 5 give "J", and so do 17 and a null origin; two nulls give an empty text.
    return idOf(bewerbId) != idOf(bewerbOrig) ? QStringLiteral("J") : QString();
}

QString importiert(Dataset& bewerb) {
    return importiert(bewerb.FieldByName(QStringLiteral("BEWERB_ID")).Value(),
                      bewerb.FieldByName(QStringLiteral("BEWERB_ORIG")).Value());
}

bool sameCompetition(const QVariant& orig1, const QVariant& art1, const QString& land1,
                     const QString& bezirk1, const QVariant& orig2, const QVariant& art2,
                     const QString& land2, const QString& bezirk2) {
    return idOf(orig1) == idOf(orig2) && idOf(art1) == idOf(art2) && land1 == land2 && bezirk1 == bezirk2;
}

} // namespace data::identity
