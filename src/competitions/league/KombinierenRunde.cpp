/*
 * Copies a participant's result of one round from DURCHGANG2 to the DURCHGANG of a participant
 * chosen in another competition, together with his targets. ShowModalParam() stores the source
 * through SetParam() and runs the dialog. The overrides then give the base class the competitions
 * to choose from, the check of what the target already holds and the copying itself.
 */
#include "competitions/league/KombinierenRunde.h"

#include "core/datamodule/dm.h"
#include "data/Query.h"

#include <QComboBox>

TfrmKombinierenRunde::TfrmKombinierenRunde(QWidget* owner)
    : TKombinierenBasis(owner, QStringLiteral("Schussdaten mit Meisterschaft kombinieren")) {
    setObjectName(QStringLiteral("frmKombinierenRunde"));
    OkNurMitZiel();
}

void TfrmKombinierenRunde::SetParam(const QVariantList& values) {
    // The values go by position. value() returns an invalid QVariant past the end, so a list that
    // is too short gives 0 or an empty string instead of failing.
    bewerbId_ = values.value(0).toInt();
    unterbewerbId_ = values.value(1).toInt();
    schuetzenNr_ = values.value(2).toInt();
    vorname_ = values.value(3).toString();
    zuname_ = values.value(4).toString();
    teilnehmerId_ = values.value(5).toInt();
}

int TfrmKombinierenRunde::ShowModalParam(int bewerbId, int unterbewerbId, int schuetzenNr,
                                         const QString& vorname, const QString& zuname, int teilnehmerId) {
    SetParam({bewerbId, unterbewerbId, schuetzenNr, vorname, zuname, teilnehmerId});
    return exec();
}

// Leaves out the source's own competition. :BEWERB_ID is not filled here; whoever runs the query
// has to bind it.
QString TfrmKombinierenRunde::BewerbeSql() const {
    return QStringLiteral("select bewerb_id, bezeichnung from bewerb where bewerb_id <> :BEWERB_ID and "
                          "bew_art_id = 1 order by bezeichnung");
}

// Looks at the target, not at the source, and only by competition and participant, since the
// DURCHGANG key used here has no round.
int TfrmKombinierenRunde::Gespeichert() {
    return GespeicherteErgebnisse(*DM1, QStringLiteral("DURCHGANG"),
                                  {{QStringLiteral("BEWERB_ID"), gewaehlt(ComboBewerb)},
                                   {QStringLiteral("TEILNEHMER_ID"), gewaehlt(ComboTeilnehmer)}});
}

void TfrmKombinierenRunde::Kopieren() {
    const QVariantMap quelle{{QStringLiteral("BEWERB_ID"), bewerbId_},
                             {QStringLiteral("UNTERBEWERB_ID"), unterbewerbId_},
                             {QStringLiteral("TEILNEHMER_ID"), teilnehmerId_}};
    const QVariantMap ziel{{QStringLiteral("BEWERB_ID"), gewaehlt(ComboBewerb)},
                           {QStringLiteral("TEILNEHMER_ID"), gewaehlt(ComboTeilnehmer)}};
    // The round's targets; none assigned counts as 0 to 0.
    data::Query q(DM1->IBODatabase,
                  "select scheibe_von, scheibe_bis from rndmtei where bewerb_id = :BEWERB_ID "
                  "and unterbewerb_id = :UNTERBEWERB_ID and teilnehmer_id = :TEILNEHMER_ID");
    q.bind(quelle);
    q.exec();
    const bool zugeordnet = q.next();
    // A null target converts to 0 too, so an assignment without targets is treated like a missing
    // one.
    const int von = zugeordnet ? q.value(0).toInt() : 0;
    const int bis = zugeordnet ? q.value(1).toInt() : 0;
    q.close();
    ErsetzeErgebnis(*DM1, QStringLiteral("DURCHGANG2"), quelle, QStringLiteral("DURCHGANG"), ziel);
    // Without targets in the round the participant's existing ones stay as they are and are not
    // overwritten with 0. With 12 to 14 assigned, both numbers are written.
    if (von != 0) {
        QVariantMap p = ziel;
        p.insert(QStringLiteral("SCHEIBE_VON"), von);
        p.insert(QStringLiteral("SCHEIBE_BIS"), bis);
        DM1->IBODatabase.execute(
            "update teilnehmer set scheibe_von = :SCHEIBE_VON, scheibe_bis = :SCHEIBE_BIS "
            "where bewerb_id = :BEWERB_ID and teilnehmer_id = :TEILNEHMER_ID",
            p);
    }
}
