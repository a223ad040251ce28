// The current competition: positioning on it, the datasets of its kind, the
// standard filter and order, and the filter conditions for result datasets.
#include "core/datamodule/dm.h"

#include "data/Error.h"

namespace {

using data::Dataset;

// The value of the dataset's current row; null when it has none.
QVariant currentValue(Dataset& ds, const char* field) {
    // Active is tested first, so IsEmpty and FieldByName are not reached on a closed dataset. The
    // empty QVariant returned here answers true to isNull(), which GetSerienFilter relies on.
    if (!ds.Active() || ds.IsEmpty()) return {};
    return ds.FieldByName(QString::fromLatin1(field)).Value();
}

// Datasets open in list order. If one Open throws, the ones before it stay open and the rest are
// not tried.
void openAll(std::initializer_list<Dataset*> list) {
    for (Dataset* d : list) d->Open();
}

void closeAll(std::initializer_list<Dataset*> list) {
    for (Dataset* d : list) d->Close();
}

} // namespace

void TDM1::FindBewerbByID(int id) {
    // The result of Locate is dropped, so a caller is not told when the id is absent. Unlike
    // positionOn, this neither opens TBewerb nor reads it again.
    TBewerb.Locate(QStringLiteral("BEWERB_ID"), id);
}

void TDM1::MeisterOpen() {
    openAll({&TFinale, &TFinale2013, &TDurchgang});
}

void TDM1::MeisterClose() {
    closeAll({&TFinale, &TFinale2013, &TDurchgang});
}

void TDM1::RundenOpen() {
    // TFinale and TFinale2013 are also in MeisterOpen's list, so closing one kind's datasets
    // closes these two for the other kind as well.
    openAll({&TDurchgang2, &TRndmtei, &TPunkte, &TFinale, &TFinale2013});
}

void TDM1::RundenClose() {
    closeAll({&TPunkte, &TDurchgang2, &TRndmtei, &TFinale, &TFinale2013});
}

void TDM1::FestOpen() {
    openAll({&TFestserien, &TSerien_Verkauf, &TMunition_Verkauf, &TFestklassen, &TFestteilnehmerklassen,
             &TFestmannschaftteilnehmer, &TFestmannschaft, &TFestabzeichenteilnehmer});
    FestDummy();
}

void TDM1::FestClose() {
    closeAll({&TFestmannschaft, &TFestteilnehmerklassen, &TFestklassen, &TFestmannschaftteilnehmer,
              &TFestabzeichenteilnehmer, &TSerien_Verkauf, &TMunition_Verkauf, &TFestserien});
}

void TDM1::PistolenOpen() {
    openAll({&TPistolenBewerb, &TPistolenKlassen, &TPistolen_Teilnehmer_Bewerb, &TPistolenMannschaft,
             &TPistolenMannschaftTeilnehmer, &TDurchgang3});
    FestDummy();
}

void TDM1::PistolenClose() {
    closeAll({&TDurchgang3, &TPistolenMannschaftTeilnehmer, &TPistolenMannschaft, &TPistolen_Teilnehmer_Bewerb,
              &TPistolenKlassen, &TPistolenBewerb});
    FestDummy();
}

namespace {

// BEWERB on the competition; a competition that another workstation (or a
// statement) created since BEWERB was read is found after reading it again.
bool positionOn(TDM1& dm, int bewerbId) {
    // This moves the cursor of the shared TBewerb. The filter methods below read BEWERB_ID from
    // that row, so a successful call also decides which competition they select.
    Dataset& b = dm.TBewerb;
    if (!b.Active()) b.Open();
    if (b.Locate(QStringLiteral("BEWERB_ID"), bewerbId)) return true;
    // The reread happens only after a miss, so finding a row that is already loaded costs no
    // refresh.
    b.Refresh();
    return b.Locate(QStringLiteral("BEWERB_ID"), bewerbId);
}

} // namespace

void TDM1::OpenBewerb(int bewerbId) {
    // Opening the datasets of whatever competition happens to be current
    // would narrow everything to the wrong one.
    if (!positionOn(*this, bewerbId))
        throw data::DbError(QStringLiteral("Der Bewerb %1 wurde nicht gefunden.").arg(bewerbId));
    // The kind is read from the row positionOn has just found. For example, BEW_ART_ID 7 leads to
    // RundenOpen and its five datasets. A kind not listed opens nothing and raises no error.
    // CloseBewerb repeats this mapping, so a new kind has to be added to both switches.
    switch (TBewerb.FieldByName(QStringLiteral("BEW_ART_ID")).AsInteger()) {
    case 1:
    case 3:
    case 12: MeisterOpen(); break;
    case 6:
    case 7: RundenOpen(); break;
    case 10: FestOpen(); break;
    case 13: PistolenOpen(); break;
    default: break;
    }
}

void TDM1::CloseBewerb(int bewerbId) {
    if (!positionOn(*this, bewerbId)) {
        // The competition is gone (deleted): its kind is unknown, so every
        // kind's datasets are closed.
        MeisterClose();
        RundenClose();
        FestClose();
        // This is PistolenClose's list without its call to FestDummy; a dataset added there has to
        // be added here too.
        closeAll({&TDurchgang3, &TPistolenMannschaftTeilnehmer, &TPistolenMannschaft,
                  &TPistolen_Teilnehmer_Bewerb, &TPistolenKlassen, &TPistolenBewerb});
        return;
    }
    switch (TBewerb.FieldByName(QStringLiteral("BEW_ART_ID")).AsInteger()) {
    case 1:
    case 3:
    case 12: MeisterClose(); break;
    case 6:
    case 7: RundenClose(); break;
    case 10: FestClose(); break;
    case 13: PistolenClose(); break;
    default: break;
    }
}

QList<data::Dataset*> TDM1::StandardFilterTables() {
    // Each dataset listed here needs a BEWERB_ID column, because SetStandardFilter puts the same
    // condition on all of them. Datasets left out, such as TPunkte and TDurchgang3, get no filter
    // from it.
    return {&TEhrenbewerb,     &TEhrenschuss,    &TDurchgang,         &TDurchgang2,
            &TFinale,          &TFinale2013,     &TMannschaft,        &TRndmtei,
            &TTeilnehmer,      &TTurnierklassen, &TUnterbewerb,       &TFestmannschaft,
            &TFestabzeichenteilnehmer, &TFestklassen, &TPistolenBewerb, &TPistolenKlassen,
            &TPistolenMannschaft, &TPistolenMannschaftTeilnehmer, &TPistolen_Teilnehmer_Bewerb};
}

void TDM1::SetStandardFilter() {
    // The id is read once and handed over as a value, so the filters do not follow TBewerb when it
    // moves; call this again after changing the competition.
    const QVariant id = currentValue(TBewerb, "BEWERB_ID");
    for (Dataset* d : StandardFilterTables())
        d->setFilter(QStringLiteral("BEWERB_ID = :BEWERB_ID"), {{QStringLiteral("BEWERB_ID"), id}});
}

void TDM1::SetStandardIndex() {
    TTeilnehmer.setIndexFieldNames(QStringLiteral("BEWERB_ID;SCHUETZEN_NR"));
}

TDM1::FilterCondition TDM1::DurchgangFilter() {
    return {QStringLiteral("BEWERB_ID = :BEWERB_ID AND TEILNEHMER_ID = :TEILNEHMER_ID"),
            {{QStringLiteral("BEWERB_ID"), currentValue(TBewerb, "BEWERB_ID")},
             {QStringLiteral("TEILNEHMER_ID"), currentValue(TTeilnehmer, "TEILNEHMER_ID")}}};
}

// The caller supplies the UNTERBEWERB_ID, while the other two values come from the current rows.
// With BEWERB_ID 7 and TEILNEHMER_ID 12 current, an argument of 4 selects rows holding 7, 4 and
// 12.
TDM1::FilterCondition TDM1::Durchgang2Filter(int unterbewerbId) {
    return {QStringLiteral("BEWERB_ID = :BEWERB_ID AND UNTERBEWERB_ID = :UNTERBEWERB_ID AND "
                           "TEILNEHMER_ID = :TEILNEHMER_ID"),
            {{QStringLiteral("BEWERB_ID"), currentValue(TBewerb, "BEWERB_ID")},
             {QStringLiteral("UNTERBEWERB_ID"), unterbewerbId},
             {QStringLiteral("TEILNEHMER_ID"), currentValue(TTeilnehmer, "TEILNEHMER_ID")}}};
}

TDM1::FilterCondition TDM1::Durchgang3Filter(int pistolenbewerbId, int unterbewerbId) {
    return {QStringLiteral("BEWERB_ID = :BEWERB_ID AND PISTOLENBEWERB_ID = :PISTOLENBEWERB_ID AND "
                           "UNTERBEWERB_ID = :UNTERBEWERB_ID AND TEILNEHMER_ID = :TEILNEHMER_ID"),
            {{QStringLiteral("BEWERB_ID"), currentValue(TBewerb, "BEWERB_ID")},
             {QStringLiteral("PISTOLENBEWERB_ID"), pistolenbewerbId},
             {QStringLiteral("UNTERBEWERB_ID"), unterbewerbId},
             {QStringLiteral("TEILNEHMER_ID"), currentValue(TTeilnehmer, "TEILNEHMER_ID")}}};
}

TDM1::FilterCondition TDM1::RndMteiFilter() {
    return DurchgangFilter();
}

TDM1::FilterCondition TDM1::GetSerienFilter() {
    const QVariant unterbewerb = currentValue(TUnterbewerb, "UNTERBEWERB_ID");
    const QVariant teilnehmer = currentValue(TTeilnehmer, "TEILNEHMER_ID");
    // Without a current row in either dataset the condition becomes 1 = 2, which is false for
    // every row, so the result is empty. It has no placeholders, hence the empty parameter list.
    if (unterbewerb.isNull() || teilnehmer.isNull()) return {QStringLiteral("1 = 2"), {}};
    return {QStringLiteral("BEWERB_ID = :BEWERB_ID AND UNTERBEWERB_ID = :UNTERBEWERB_ID AND "
                           "TEILNEHMER_ID = :TEILNEHMER_ID"),
            {{QStringLiteral("BEWERB_ID"), currentValue(TBewerb, "BEWERB_ID")},
             {QStringLiteral("UNTERBEWERB_ID"), unterbewerb},
             {QStringLiteral("TEILNEHMER_ID"), teilnehmer}}};
}
