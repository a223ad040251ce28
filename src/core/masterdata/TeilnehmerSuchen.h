#pragma once
// The participant search of every competition kind: the participants of the
// open competition, filtered by start number and name prefixes (a name
// list, NamenListe.h); OK or a double click makes the chosen one the data
// module's current TEILNEHMER row, cancel and an empty list leave it.
#include "core/widgets/NamenListe.h"

class TfrmTeilnehmerSuchen : public TfrmNamenListe {
    Q_OBJECT
public:
    explicit TfrmTeilnehmerSuchen(QWidget* parent = nullptr);
    TNumEdit* EditSNR;

protected:
    void OpenList() override;
    void Chosen(int teilnehmerId) override;
    void showEvent(QShowEvent* e) override;
};
