#pragma once
// Copies a league participant's stored round result into a participant of
// a championship (kind 1): the championship's combining dialog
// (Kombinieren.h) the other way round. The championship participant's
// DURCHGANG rows are replaced by the stored DURCHGANG2 row of the round (what
// the round dialog has not saved is not copied), and when the round
// assignment gives targets (SCHEIBE_VON not 0) they become his targets.
#include "competitions/championship/Kombinieren.h"

class TfrmKombinierenRunde : public TKombinierenBasis {
    Q_OBJECT
public:
    explicit TfrmKombinierenRunde(QWidget* owner = nullptr);

    // The league competition, the round, the shooter number, first name,
    // surname and participant id.
    void SetParam(const QVariantList& values);
    int ShowModalParam(int bewerbId, int unterbewerbId, int schuetzenNr, const QString& vorname,
                       const QString& zuname, int teilnehmerId);

protected:
    QString BewerbeSql() const override;
    int Gespeichert() override;
    void Kopieren() override;

private:
    int unterbewerbId_ = 0;
};
