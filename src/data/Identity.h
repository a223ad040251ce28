#pragma once
// Competition identity: the columns by which a competition keeps
// its identity across installations. The competition table rules of the data
// module call these.
//   BEWERB_ORIG  the BEWERB_ID the competition had where it was created
//   LAND_ORIG    its creation time as text, always "dd.MM.yyyy hh:mm:ss"
//                (the exchange import compares it as text)
//   BEZIRK_ORIG  the computer name of the creating workstation
//   IMPORTIERT   display column: "J" when BEWERB_ID differs from BEWERB_ORIG
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace data {

class Dataset;

namespace identity {

// The one format of LAND_ORIG.
inline constexpr const char* kLandOrigFormat = "dd.MM.yyyy hh:mm:ss";

// LAND_ORIG of a competition created at that time (default: platform::now()).
QString landOrig(const QDateTime& created);
QString landOrig();
// BEZIRK_ORIG: platform::computerName(), cut to the column's 50 characters.
QString bezirkOrig();

// New competition row (new-row defaults): LAND_ORIG := now as text,
// BEZIRK_ORIG := the computer name.
void setNewCompetitionIdentity(Dataset& bewerb);
// First post, after BEWERB_ID was allocated: BEWERB_ORIG := BEWERB_ID when
// BEWERB_ORIG is empty (a row that brings one keeps it).
void setOriginAtFirstPost(Dataset& bewerb);
// IMPORTIERT from the two ids (null counts 0, as the component set read them).
QString importiert(const QVariant& bewerbId, const QVariant& bewerbOrig);
QString importiert(Dataset& bewerb);
// The exchange import's test: the same competition when BEWERB_ORIG,
// BEW_ART_ID, LAND_ORIG and BEZIRK_ORIG are all equal (texts as they are).
bool sameCompetition(const QVariant& orig1, const QVariant& art1, const QString& land1,
                     const QString& bezirk1, const QVariant& orig2, const QVariant& art2,
                     const QString& land2, const QString& bezirk2);

} // namespace identity
} // namespace data
