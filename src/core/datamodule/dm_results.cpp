// Result rows of the championship (DURCHGANG) and the league (DURCHGANG2):
// ring limits, clearing beyond the class's shots, the audit of hand-changed
// shots, the event after a saved result, and the sums of a row.
#include "core/datamodule/dm.h"
#include "core/datamodule/DatasetSteps.h"

#include "core/datamodule/AuditText.h"
#include "core/datamodule/global.h"
#include "data/Error.h"
#include "data/Field.h"
#include "data/NoneNumbers.h"
#include "platform/Clock.h"
#include "platform/Folders.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMuzzleLoader = 12; // BEW_ART_ID of the muzzle-loader kind: whole rings only

using dmsteps::editing;

inline double oneDecimal(double v) {
    return std::round(v * 10.0) / 10.0;
}

// The columns of a result row besides the shots, found in one pass over the
// fields: the sums run for thousands of rows and must not search by name.
struct SummenFelder {
    enum Slot {
        Summe1,
        Summe2,
        Summe3,
        Summe4,
        Summe5,
        Summe6,
        Summe40,
        Summe60,
        Anz1,
        Anz2,
        Anz3,
        Anz4,
        Anz5,
        Anz6,
        Anz7,
        Anz8,
        Anz9,
        Anz10,
        AnzIz,
        Schlecker,
        Schlecker2,
        SummeZuschlag,
        BewerbId,
        TeilnehmerId,
        SlotCount
    };

    explicit SummenFelder(data::Dataset& dataset) : ds(dataset) {
        static const QHash<QString, int> slotByName = [] {
            QHash<QString, int> h;
            for (int k = 1; k <= 6; ++k)
                h.insert(QStringLiteral("SUMME%1").arg(k), Summe1 + k - 1);
            for (int k = 1; k <= 10; ++k)
                h.insert(QStringLiteral("ANZ%1").arg(k), Anz1 + k - 1);
            h.insert(QStringLiteral("SUMME40"), Summe40);
            h.insert(QStringLiteral("SUMME60"), Summe60);
            h.insert(QStringLiteral("ANZ_IZ"), AnzIz);
            h.insert(QStringLiteral("SCHLECKER"), Schlecker);
            h.insert(QStringLiteral("SCHLECKER2"), Schlecker2);
            h.insert(QStringLiteral("SUMME_ZUSCHLAG"), SummeZuschlag);
            h.insert(QStringLiteral("BEWERB_ID"), BewerbId);
            h.insert(QStringLiteral("TEILNEHMER_ID"), TeilnehmerId);
            return h;
        }();
        // Found once per field list of the dataset (see SchussFelder).
        using Known = std::pair<quint64, std::array<data::Field*, SlotCount>>;
        thread_local QHash<const data::Dataset*, Known> known;
        const auto hit = known.constFind(&ds);
        if (hit != known.constEnd() && hit->first == ds.fieldsVersion()) {
            fields = hit->second;
            return;
        }
        for (int i = 0, count = ds.FieldCount(); i < count; ++i) {
            data::Field& f = ds.Fields(i);
            const QString& name = f.FieldName();
            // Most fields are shots (R1, X1, Y1, T1 ...): skip them without hashing.
            if (name.size() < 3 ||
                (name.at(0) != QLatin1Char('S') && name.at(0) != QLatin1Char('A') &&
                 name.at(0) != QLatin1Char('B') && name.at(0) != QLatin1Char('T')) ||
                name.at(1).isDigit())
                continue;
            const auto it = slotByName.constFind(name);
            if (it != slotByName.constEnd() && !fields[size_t(*it)]) fields[size_t(*it)] = &f;
        }
        if (known.size() > 256) known.clear(); // datasets come and go
        known.insert(&ds, {ds.fieldsVersion(), fields});
    }
    data::Field& operator[](int slot) const {
        if (data::Field* f = fields[size_t(slot)]) return *f;
        return ds.FieldByName(nameOfSlot(slot)); // raises field-not-found
    }
    data::Field& summe(int k) const { return (*this)[Summe1 + k - 1]; }
    data::Field& anz(int ring) const { return (*this)[Anz1 + ring - 1]; }

    data::Dataset& ds;
    std::array<data::Field*, SlotCount> fields{};

private:
    static QString nameOfSlot(int slot) {
        if (slot >= Summe1 && slot <= Summe6) return QStringLiteral("SUMME%1").arg(slot - Summe1 + 1);
        if (slot >= Anz1 && slot <= Anz10) return QStringLiteral("ANZ%1").arg(slot - Anz1 + 1);
        switch (slot) {
        case Summe40:
            return QStringLiteral("SUMME40");
        case Summe60:
            return QStringLiteral("SUMME60");
        case AnzIz:
            return QStringLiteral("ANZ_IZ");
        case Schlecker:
            return QStringLiteral("SCHLECKER");
        case Schlecker2:
            return QStringLiteral("SCHLECKER2");
        case SummeZuschlag:
            return QStringLiteral("SUMME_ZUSCHLAG");
        case BewerbId:
            return QStringLiteral("BEWERB_ID");
        default:
            return QStringLiteral("TEILNEHMER_ID");
        }
    }
};

// The competition's kind, 0 without an open competition.
int currentKind(TDM1& dm) {
    data::Dataset& b = dm.TBewerb;
    if (!b.Active() || b.IsEmpty()) return 0;
    return b.FieldByName("BEW_ART_ID").AsInteger();
}

void setRingLimits(data::Dataset& ds, bool wholeRings) {
    const SchussFelder shots(ds);
    for (int n = 1; n <= 60; ++n) {
        data::Field* f = shots.r[size_t(n)];
        if (!f) continue;
        f->setMinValue(0);
        f->setMaxValue(wholeRings ? 10.0 : 10.9);
        f->setDisplayFormat(wholeRings ? QStringLiteral("#0") : QStringLiteral("#0.0"));
    }
    const SummenFelder sums(ds);
    for (data::Field* f : sums.fields)
        if (f && f->FieldName().startsWith(QLatin1String("SUMME")))
            f->setDisplayFormat(QStringLiteral("##0.0"));
    if (data::Field* f = sums.fields[SummenFelder::Schlecker]) f->setDisplayFormat(QStringLiteral("###0.0"));
}

bool sameValue(const data::Field* f) {
    return !f || !f->IsChanged();
}

// The stored shot is empty: ring 0, Teiler 0 or none, position 0 (or null);
// a column the table does not have counts as empty.
bool neverShot(const data::Field* r, const data::Field* t, const data::Field* x, const data::Field* y) {
    auto stored = [](const data::Field* f) { return f ? f->OldValue().toDouble() : 0.0; };
    const double teiler = stored(t);
    return stored(r) == 0 && (teiler == 0 || IstKeinTeiler(teiler)) && stored(x) == 0 && stored(y) == 0;
}

// The shot count of the row's own class, -1 when the participant or the
// class cannot be found. The datasets are not moved: the post may run while
// a view walks through them.
int klassenSchuss(TDM1& dm, int bewerbId, int teilnehmerId) {
    const QVariantList teilnehmerKey{bewerbId, teilnehmerId};
    QVariant klasse;
    data::Dataset& t = dm.TTeilnehmer;
    if (t.Active() && !t.IsEmpty() && t.FieldByName("BEWERB_ID").AsInteger() == bewerbId &&
        t.FieldByName("TEILNEHMER_ID").AsInteger() == teilnehmerId)
        klasse = t.FieldByName("TURNIERKLASSEN_ID").Value();
    else if (t.Active())
        klasse = t.Lookup("BEWERB_ID;TEILNEHMER_ID", teilnehmerKey, "TURNIERKLASSEN_ID");
    if (klasse.isNull())
        klasse = dm.IBODatabase.selectValue(
            "select turnierklassen_id from teilnehmer where bewerb_id = :B and teilnehmer_id = :T",
            {{"B", bewerbId}, {"T", teilnehmerId}});
    if (klasse.isNull()) return -1;

    QVariant schuss;
    data::Dataset& k = dm.TTurnierklassen;
    if (k.Active() && !k.IsEmpty() && k.FieldByName("BEWERB_ID").AsInteger() == bewerbId &&
        k.FieldByName("TURNIERKLASSEN_ID").AsInteger() == klasse.toInt())
        schuss = k.FieldByName("SCHUSS").Value();
    else if (k.Active())
        schuss = k.Lookup("BEWERB_ID;TURNIERKLASSEN_ID", QVariantList{bewerbId, klasse}, "SCHUSS");
    if (schuss.isNull())
        schuss = dm.IBODatabase.selectValue(
            "select schuss from turnierklassen where bewerb_id = :B and turnierklassen_id = :K",
            {{"B", bewerbId}, {"K", klasse}});
    return schuss.isNull() ? -1 : schuss.toInt();
}

// A series k beyond the class's shot count (SCHUSS below kSerienGrenze[k])
// is cleared: a 15-shot class keeps the sum of shots 11 to 15, while a
// 25-shot class loses the third series sum though it keeps shots 21 to 25.
constexpr int kSerienGrenze[7] = {0, 0, 15, 30, 40, 50, 60};

void setIfDifferent(data::Field& f, double value) {
    const QVariant v = f.Value();
    if (v.isNull() || v.toDouble() != value) f.SetAsFloat(value);
}

// Result datasets whose post runs in a transaction of the audit's own.
QSet<data::Dataset*>& auditTransactions() {
    static QSet<data::Dataset*> set;
    return set;
}

// Before post: shots and series beyond the class are cleared on a row with a
// total; every changed shot of a stored row is audited first.
void resultBeforePost(TDM1& dm, data::Dataset& ds, bool withRound) {
    const int bewerbId = ds.FieldByName("BEWERB_ID").AsInteger();
    const int teilnehmerId = ds.FieldByName("TEILNEHMER_ID").AsInteger();
    const int unterbewerbId = withRound ? ds.FieldByName("UNTERBEWERB_ID").AsInteger() : 1;
    const int schuss = klassenSchuss(dm, bewerbId, teilnehmerId);
    const SchussFelder shots(ds);

    // Without the class nothing is cleared: a wrong shot count would wipe shots.
    if (schuss >= 0 && !ds.FieldByName("SUMME60").IsNull()) {
        for (int n = schuss + 1; n <= 60; ++n) {
            setIfDifferent(shots.need('R', n), 0);
            setIfDifferent(shots.need('X', n), 0);
            setIfDifferent(shots.need('Y', n), 0);
            setIfDifferent(shots.need('T', n), KeinTeiler);
        }
        for (int k = 2; k <= 6; ++k)
            if (schuss < kSerienGrenze[k]) setIfDifferent(ds.FieldByName(QStringLiteral("SUMME%1").arg(k)), 0);
    }
    dm.AuditSchussChanges(ds, schuss < 0 ? 60 : schuss, bewerbId, unterbewerbId, teilnehmerId, 1);
}

// The shot count of the pistol class the participant is entered in for the
// row's event, -1 when there is none. No dataset moves.
int pistolenSchuss(TDM1& dm, int bewerbId, int pistolenbewerbId, int teilnehmerId) {
    const QVariant schuss = dm.IBODatabase.selectValue(
        "select pk.schuss from pistolen_teilnehmer_bewerb a "
        "join pistolenklassen pk on pk.bewerb_id = a.bewerb_id and pk.pistolenbewerb_id = a.pistolenbewerb_id "
        "and pk.pistolenklassen_id = a.pistolenklassen_id "
        "where a.bewerb_id = :B and a.pistolenbewerb_id = :P and a.teilnehmer_id = :T",
        {{"B", bewerbId}, {"P", pistolenbewerbId}, {"T", teilnehmerId}});
    return schuss.isNull() ? -1 : schuss.toInt();
}

// Pistol rows keep whole rings only; a series beyond the class loses its
// sums, half sums and inner tens, its shots are 0.
void pistolenBeforePost(TDM1& dm, data::Dataset& ds) {
    const int bewerbId = ds.FieldByName("BEWERB_ID").AsInteger();
    const int pistolenbewerbId = ds.FieldByName("PISTOLENBEWERB_ID").AsInteger();
    const int unterbewerbId = ds.FieldByName("UNTERBEWERB_ID").AsInteger();
    const int teilnehmerId = ds.FieldByName("TEILNEHMER_ID").AsInteger();
    const int schuss = pistolenSchuss(dm, bewerbId, pistolenbewerbId, teilnehmerId);
    if (schuss >= 0 && !ds.FieldByName("SUMME60").IsNull()) {
        const SchussFelder shots(ds);
        for (int n = schuss + 1; n <= 60; ++n)
            setIfDifferent(shots.need('R', n), 0);
        for (int k = 2; k <= 6; ++k) {
            if (schuss >= kSerienGrenze[k]) continue;
            for (const char* pattern :
                 {"SUMME%1", "SUMME%1A", "SUMME%1B", "ANZ_IZ_SUMME%1", "ANZ_IZ_SUMME%1A", "ANZ_IZ_SUMME%1B"})
                setIfDifferent(ds.FieldByName(QString::fromLatin1(pattern).arg(k)), 0);
        }
        // The totals, counts and inner tens follow what stays; a hand-entered
        // result (no shots) keeps its typed totals.
        if (&ds == &dm.TDurchgang3) dm.TDurchgang3CalcFields();
    }
    dm.AuditSchussChanges(ds, schuss < 0 ? 60 : schuss, bewerbId, unterbewerbId, teilnehmerId, pistolenbewerbId);
}

void resultAfterPost(TDM1& dm, data::Dataset& ds) {
    dm.FinishAuditedPost(ds, [&] {
        if (ds.FieldByName("SUMME60").AsFloat() != 0)
            dm.UpdateEreignisseUeberTeilnehmer(ds.FieldByName("TEILNEHMER_ID").AsInteger(),
                                               ds.FieldByName("BEWERB_ID").AsInteger());
    });
}

// Moves the participant dataset to the row's participant and the class
// dataset to its class; what cannot be found leaves the dataset where it is.
// True when the participant dataset stands on the row's participant.
bool positionKlasse(TDM1& dm, int bewerbId, int teilnehmerId) {
    data::Dataset& t = dm.TTeilnehmer;
    if (!t.Active()) return false;
    const bool onRow = !t.IsEmpty() && t.FieldByName("BEWERB_ID").AsInteger() == bewerbId &&
                       t.FieldByName("TEILNEHMER_ID").AsInteger() == teilnehmerId;
    if (!onRow && !dm.LocateTeilnehmer(bewerbId, teilnehmerId)) return false;
    const int klasse = t.FieldByName("TURNIERKLASSEN_ID").AsInteger();
    data::Dataset& k = dm.TTurnierklassen;
    if (k.Active() && (k.IsEmpty() || k.FieldByName("BEWERB_ID").AsInteger() != bewerbId ||
                       k.FieldByName("TURNIERKLASSEN_ID").AsInteger() != klasse))
        dm.LocateTurnierklassen(bewerbId, klasse);
    return true;
}

void calcSummen(TDM1& dm, data::Dataset& ds) {
    if (!editing(ds)) return;
    const SchussFelder shots(ds);
    const SummenFelder sums(ds);
    double shotsTotal = 0;
    // A ring changed in this edit: the sums come from the shots even when
    // all rings are 0 again (a typing mistake cleared); only a row whose
    // series totals were typed, no ring touched, keeps its totals.
    bool ringGeaendert = false;
    const bool pruefen = ds.State() == data::DatasetState::Edit && !dm.SeriesTotalsKept(ds);
    double ring[61] = {};
    for (int n = 1; n <= 60; ++n) {
        const data::Field& r = shots.need('R', n);
        ring[n] = r.AsFloat();
        shotsTotal += ring[n];
        // Cleared (null) is the series entry taking the shots away, no ring typed.
        if (pruefen && !ringGeaendert && !r.IsNull() && r.IsChanged()) ringGeaendert = true;
    }

    const int bewerbId = sums[SummenFelder::BewerbId].AsInteger();
    const int teilnehmerId = sums[SummenFelder::TeilnehmerId].AsInteger();
    const bool aufTeilnehmer = positionKlasse(dm, bewerbId, teilnehmerId);
    data::Dataset& k = dm.TTurnierklassen;
    data::Dataset& b = dm.TBewerb;
    const int schuss = std::clamp(k.FieldByName(QStringLiteral("SCHUSS")).AsInteger(), 0, 60);
    const bool zehntel = k.FieldByName(QStringLiteral("ZEHNTEL")).AsBoolean();
    const bool beste = b.FieldByName(QStringLiteral("WERTUNGSART")).AsString() == QLatin1String("B");
    const int anzahlBeste = std::clamp(b.FieldByName(QStringLiteral("ANZAHL_BESTE_SERIEN")).AsInteger(), 0, 6);

    double summe[7] = {};
    if (shotsTotal != 0 || ringGeaendert) {
        double izGrenze = 0;
        const int scheibentyp = k.FieldByName(QStringLiteral("SCHEIBEN_TYPE_ID")).AsInteger();
        data::Dataset& st = dm.TScheibentyp;
        // The target type of the previous row is mostly this row's too (its key is unique).
        auto aufScheibentyp = [&] {
            if (st.State() != data::DatasetState::Browse || st.IsEmpty()) return false;
            const data::Field& id = st.FieldByName(QStringLiteral("SCHEIBENTYP_ID"));
            return !id.IsNull() && id.AsInteger() == scheibentyp;
        };
        if (aufScheibentyp() || dm.LocateScheibenTyp(scheibentyp))
            izGrenze = st.FieldByName(QStringLiteral("IZ_GRENZE")).AsFloat();
        if (beste) {
            SortBesteSerie(ds, izGrenze, std::min(schuss / 10, anzahlBeste), zehntel);
            for (int n = 1; n <= 60; ++n)
                ring[n] = shots.need('R', n).AsFloat();
        }
        for (int s = 1; s <= 6; ++s) {
            double sum = 0;
            for (int n = 10 * s - 9; n <= 10 * s; ++n)
                sum += zehntel ? ring[n] : std::trunc(ring[n]);
            summe[s] = oneDecimal(sum);
        }
        const int gezaehlt = beste ? anzahlBeste * 10 : schuss;
        int anz[11] = {};
        int anzIz = 0;
        TeilerArray teiler;
        InitTeilerArray(teiler, 60);
        for (int n = 1; n <= gezaehlt; ++n) {
            const int whole = static_cast<int>(std::trunc(ring[n]));
            if (whole >= 1 && whole <= 10) ++anz[whole];
            if (izGrenze != 0 && ring[n] >= izGrenze) ++anzIz;
            double t = shots.need('T', n).AsFloat();
            // A zero Teiler stands only for a 10.9; on any other ring it means none.
            if (t == 0 && ring[n] < 10.9) t = KeinTeiler;
            teiler[size_t(n)] = t;
        }
        for (int r = 1; r <= 10; ++r)
            sums.anz(r).SetAsInteger(anz[r]);
        sums[SummenFelder::AnzIz].SetAsInteger(anzIz);
        double best1 = KeinTeiler, best2 = KeinTeiler;
        GetBesteTeiler(teiler, best1, best2, 60);
        sums[SummenFelder::Schlecker].SetAsFloat(best1);
        sums[SummenFelder::Schlecker2].SetAsFloat(oneDecimal(best2));
        for (int s = 1; s <= 6; ++s)
            sums.summe(s).SetAsFloat(summe[s]);
    } else {
        if (beste) SortBesteSerieHandeingabe(ds, std::min(schuss / 10, anzahlBeste));
        for (int s = 1; s <= 6; ++s)
            summe[s] = sums.summe(s).AsFloat();
    }

    double summe40 = 0, summe60 = 0;
    if (!beste) {
        summe40 = summe[1] + summe[2] + summe[3] + summe[4];
        summe60 = schuss == 60 ? summe40 + summe[5] + summe[6] : summe40;
    } else {
        for (int s = 1; s <= std::min(anzahlBeste, 4); ++s)
            summe40 += summe[s];
        summe60 = summe40;
        if (anzahlBeste >= 5) summe60 += summe[5];
        if (anzahlBeste == 6) summe60 += summe[6];
    }
    summe40 = oneDecimal(summe40);
    summe60 = oneDecimal(summe60);
    sums[SummenFelder::Summe40].SetAsFloat(summe40);
    sums[SummenFelder::Summe60].SetAsFloat(summe60);

    // The participant's row holds the handicap; reading it there spares a
    // ranking one statement per result row.
    const int zuschlag = aufTeilnehmer ? dm.TTeilnehmer.FieldByName(QStringLiteral("ZUSCHLAG")).AsInteger()
                                       : dm.GetZuschlag(bewerbId, teilnehmerId);
    sums[SummenFelder::SummeZuschlag].SetAsFloat(
        Calc_Zuschlag(summe60, zuschlag, k.FieldByName(QStringLiteral("ZUSCHLAG_ART")).AsString(),
                      beste ? anzahlBeste * 10 : schuss, zehntel,
                      b.FieldByName(QStringLiteral("ZUSCHLAG_EINZELWERTUNG")).AsBoolean(),
                      b.FieldByName(QStringLiteral("ZUSCHLAG_MANNSCHAFTSWERTUNG")).AsBoolean(), QStringLiteral("E")));
}

} // namespace

void TDM1::InstallResultRules() {
    // A best Teiler of a result without Teiler shows empty, in every table
    // and view that shows one.
    for (const char* column : {"SCHLECKER", "SCHLECKER2"})
        data::setNoneNumber(QString::fromLatin1(column), IstKeinTeiler);
    // The kind decides the limit of DURCHGANG; it is set again before each
    // edit, as the competition may change while the table stays open.
    auto durchgangLimits = [this](data::Dataset& ds) {
        setRingLimits(ds, currentKind(*this) == kMuzzleLoader);
    };
    TDurchgang.AfterOpen = durchgangLimits;
    TDurchgang.BeforeInsert = durchgangLimits;
    TDurchgang.BeforeEdit = durchgangLimits;
    TDurchgang.BeforePost = [this](data::Dataset& ds) { resultBeforePost(*this, ds, false); };
    TDurchgang.AfterPost = [this](data::Dataset& ds) { resultAfterPost(*this, ds); };
    TDurchgang.OnPostError = [this](data::Dataset& ds) { AuditPostFailed(ds); };

    TDurchgang2.AfterOpen = [](data::Dataset& ds) { setRingLimits(ds, false); };
    TDurchgang2.BeforePost = [this](data::Dataset& ds) { resultBeforePost(*this, ds, true); };
    TDurchgang2.AfterPost = [this](data::Dataset& ds) { resultAfterPost(*this, ds); };
    TDurchgang2.OnPostError = [this](data::Dataset& ds) { AuditPostFailed(ds); };

    TDurchgang3.AfterOpen = [](data::Dataset& ds) { setRingLimits(ds, true); };
    TDurchgang3.BeforePost = [this](data::Dataset& ds) { pistolenBeforePost(*this, ds); };
    TDurchgang3.AfterPost = [this](data::Dataset& ds) { resultAfterPost(*this, ds); };
    TDurchgang3.OnPostError = [this](data::Dataset& ds) { AuditPostFailed(ds); };

    // A kept series total lasts for one edit of its row.
    for (data::Dataset* d : {&TDurchgang, &TDurchgang2}) {
        for (data::Dataset::Event* hook :
             {&d->BeforeEdit, &d->BeforeInsert, &d->AfterPost, &d->AfterCancel}) {
            *hook = [this, before = *hook](data::Dataset& ds) {
                totalsKept_.remove(&ds);
                if (before) before(ds);
            };
        }
    }
}

void TDM1::AuditSchussChanges(data::Dataset& ds, int last, int bewerbId, int unterbewerbId, int teilnehmerId,
                              int serienId) {
    if (ds.State() != data::DatasetState::Edit || importing_) return;
    // The audit and the corrected row are stored together or not at all: a
    // result that cannot be written must not leave corrections behind.
    if (!IBODatabase.inTransaction()) {
        StartTransaction();
        auditTransactions().insert(&ds);
    }
    const SchussFelder shots(ds);
    const AuditNumberText auditText;
    QDateTime now;
    for (int n = 1, end = std::clamp(last, 0, 60); n <= end; ++n) {
        const data::Field* r = shots.r[size_t(n)];
        const data::Field* t = shots.t[size_t(n)];
        const data::Field* x = shots.x[size_t(n)];
        const data::Field* y = shots.y[size_t(n)];
        if (sameValue(r) && sameValue(t) && sameValue(x) && sameValue(y)) continue;
        // A shot that was never shot (the empty row a result view stores
        // first, before a read-out fills it) is not a correction.
        if (neverShot(r, t, x, y)) continue;
        if (!now.isValid()) now = platform::now();
        // A column the table does not have gives empty texts.
        auto oldText = [&](const data::Field* f) { return f ? auditText(f->OldValue()) : QString(); };
        auto newText = [&](const data::Field* f) { return f ? auditText(f->NewValue()) : QString(); };
        InsertHandeingabe(bewerbId, unterbewerbId, teilnehmerId, serienId, n, now, oldText(r), newText(r),
                          oldText(t), newText(t), oldText(x), newText(x), oldText(y), newText(y));
    }
}

void TDM1::FinishAuditedPost(data::Dataset& ds, const std::function<void()>& afterPost) {
    try {
        afterPost();
        if (auditTransactions().remove(&ds)) Commit();
    } catch (...) {
        if (auditTransactions().remove(&ds)) Rollback();
        throw;
    }
}

void TDM1::AuditPostFailed(data::Dataset& ds) {
    if (auditTransactions().remove(&ds)) Rollback();
}

void TDM1::TDurchgangCalcFields(data::Dataset*) {
    calcSummen(*this, TDurchgang);
}

void TDM1::TDurchgang2CalcFields(data::Dataset*) {
    calcSummen(*this, TDurchgang2);
}

void TDM1::TDurchgang3CalcFields(data::Dataset*) {
    data::Dataset& ds = TDurchgang3;
    if (!editing(ds)) return;
    const SchussFelder shots(ds);
    int ring[61] = {};
    double shotsTotal = 0;
    for (int n = 1; n <= 60; ++n) {
        const double r = shots.need('R', n).AsFloat();
        shotsTotal += r;
        ring[n] = static_cast<int>(std::trunc(r));
    }
    if (shotsTotal == 0) return; // typed sums stay

    // The class of the row's own entry in its event: the assignment and the
    // event are moved to the row when the caller left them elsewhere.
    const int bewerbId = ds.FieldByName("BEWERB_ID").AsInteger();
    const int pistolenbewerbId = ds.FieldByName("PISTOLENBEWERB_ID").AsInteger();
    const int teilnehmerId = ds.FieldByName("TEILNEHMER_ID").AsInteger();
    data::Dataset& event = TPistolenBewerb;
    if (event.Active() && (event.IsEmpty() || event.FieldByName("BEWERB_ID").AsInteger() != bewerbId ||
                           event.FieldByName("PISTOLENBEWERB_ID").AsInteger() != pistolenbewerbId))
        LocatePistolenbewerb(bewerbId, pistolenbewerbId);
    data::Dataset& a = TPistolen_Teilnehmer_Bewerb;
    if (a.Active() && (a.IsEmpty() || a.FieldByName("BEWERB_ID").AsInteger() != bewerbId ||
                       a.FieldByName("PISTOLENBEWERB_ID").AsInteger() != pistolenbewerbId ||
                       a.FieldByName("TEILNEHMER_ID").AsInteger() != teilnehmerId))
        LocatePistolenTeilnehmerBewerb(bewerbId, pistolenbewerbId, teilnehmerId);
    if (a.Active() && !a.IsEmpty() && event.Active() && !event.IsEmpty())
        LocatePistolenKlassen(a.FieldByName("BEWERB_ID").AsInteger(),
                              event.FieldByName("PISTOLENBEWERB_ID").AsInteger(),
                              a.FieldByName("PISTOLENKLASSEN_ID").AsInteger());
    data::Dataset& k = TPistolenKlassen;
    const int schuss = k.Active() && !k.IsEmpty() ? std::clamp(k.FieldByName("SCHUSS").AsInteger(), 0, 60) : 0;

    int summe[7] = {};
    for (int s = 1; s <= 6; ++s) {
        int a5 = 0, b5 = 0;
        for (int n = 10 * s - 9; n <= 10 * s - 5; ++n)
            a5 += ring[n];
        for (int n = 10 * s - 4; n <= 10 * s; ++n)
            b5 += ring[n];
        summe[s] = a5 + b5;
        ds.FieldByName(QStringLiteral("SUMME%1").arg(s)).SetAsFloat(summe[s]);
        ds.FieldByName(QStringLiteral("SUMME%1A").arg(s)).SetAsFloat(a5);
        ds.FieldByName(QStringLiteral("SUMME%1B").arg(s)).SetAsFloat(b5);
    }
    const int summe20 = summe[1] + summe[2];
    const int summe30 = summe20 + summe[3];
    const int summe40 = summe30 + summe[4];
    ds.FieldByName("SUMME20").SetAsFloat(summe20);
    ds.FieldByName("SUMME30").SetAsFloat(summe30);
    ds.FieldByName("SUMME40").SetAsFloat(summe40);
    ds.FieldByName("SUMME60").SetAsFloat(schuss == 60 ? summe40 + summe[5] + summe[6] : summe40);

    int anz[11] = {};
    for (int n = 1; n <= schuss; ++n)
        if (ring[n] >= 1 && ring[n] <= 10) ++anz[ring[n]];
    for (int r = 1; r <= 10; ++r)
        ds.FieldByName(QStringLiteral("ANZ%1").arg(r)).SetAsInteger(anz[r]);

    // Inner tens are typed per half series.
    int anzIz = 0;
    for (int s = 1; s <= 6; ++s) {
        const int iz = ds.FieldByName(QStringLiteral("ANZ_IZ_SUMME%1A").arg(s)).AsInteger() +
                       ds.FieldByName(QStringLiteral("ANZ_IZ_SUMME%1B").arg(s)).AsInteger();
        ds.FieldByName(QStringLiteral("ANZ_IZ_SUMME%1").arg(s)).SetAsInteger(iz);
        anzIz += iz;
    }
    ds.FieldByName("ANZ_IZ").SetAsInteger(anzIz);
}

void TDM1::InsertHandeingabe(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId, int schussNr,
                             const QDateTime& datum, const QString& rAlt, const QString& rNeu,
                             const QString& tAlt, const QString& tNeu, const QString& xAlt,
                             const QString& xNeu, const QString& yAlt, const QString& yNeu) {
    data::Dataset& h = THandeingabe;
    if (!h.Active()) h.Open();
    h.Append();
    try {
        h.FieldByName("BEWERB_ID").SetAsInteger(bewerbId);
        h.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
        h.FieldByName("UNTERBEWERB_ID").SetAsInteger(unterbewerbId);
        h.FieldByName("SERIEN_ID").SetAsInteger(serienId);
        h.FieldByName("SCHUSS_NR").SetAsInteger(schussNr);
        h.FieldByName("DATUM").SetAsDateTime(datum);
        h.FieldByName("R_ALT").SetAsString(rAlt);
        h.FieldByName("R_NEU").SetAsString(rNeu);
        h.FieldByName("T_ALT").SetAsString(tAlt);
        h.FieldByName("T_NEU").SetAsString(tNeu);
        h.FieldByName("X_ALT").SetAsString(xAlt);
        h.FieldByName("X_NEU").SetAsString(xNeu);
        h.FieldByName("Y_ALT").SetAsString(yAlt);
        h.FieldByName("Y_NEU").SetAsString(yNeu);
        h.FieldByName("PC_NAME").SetAsString(platform::computerName());
        h.Post();
    } catch (...) {
        if (h.State() == data::DatasetState::Insert) h.Cancel();
        throw;
    }
}
