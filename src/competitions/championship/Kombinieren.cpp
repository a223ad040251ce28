/*
 * Copies a stored result row from one table to another by plain SQL, behind a modal dialog that
 * picks the target. FormShow loads the competitions, RefreshSchuetze the participants of the
 * chosen one, and ZielGeladen what else the direction needs. OK runs Kombinieren, which asks
 * before overwriting and calls Kopieren inside RunInTransaction; in TfrmKombinieren this leads to
 * KombiniereErgebnis and on to ErsetzeErgebnis. Source and target rows are given as maps of key
 * column to value, from which the where clauses and their parameters are built.
 */
#include "competitions/championship/Kombinieren.h"

#include "core/widgets/DBControls.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Query.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

TfrmKombinieren* frmKombinieren = nullptr;

namespace {

// The result columns a combined row takes from its source row.
QString ergebnisSpalten() {
    // ErsetzeErgebnis puts this one string into both the insert list and the select list, so the
    // columns match by position whatever their order. Source and target table must both have every
    // column named here.
    QStringList cols;
    for (const char* kind : {"X", "Y", "R", "T"})
        for (int n = 1; n <= 60; ++n) cols << QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(n);
    for (int k = 1; k <= 6; ++k) cols << QStringLiteral("SUMME%1").arg(k);
    cols << QStringLiteral("SUMME40") << QStringLiteral("SUMME60");
    for (int ring = 10; ring >= 1; --ring) cols << QStringLiteral("ANZ%1").arg(ring);
    cols << QStringLiteral("ANZ_IZ") << QStringLiteral("SCHLECKER") << QStringLiteral("SCHLECKER2");
    return cols.join(QStringLiteral(", "));
}

// "A = :pA and B = :pB" over the key columns, their values under prefixed
// parameter names into `params`.
QString bedingung(const QVariantMap& keys, const QString& prefix, QVariantMap& params) {
    // With the prefix K_ the key BEWERB_ID becomes "BEWERB_ID = :K_BEWERB_ID" with the parameter
    // K_BEWERB_ID. The prefix keeps source and target values apart when both go into one
    // statement. The map must not be empty, or the where clause is left without a condition.
    QStringList parts;
    for (auto it = keys.begin(); it != keys.end(); ++it) {
        parts << it.key() + QStringLiteral(" = :") + prefix + it.key();
        params.insert(prefix + it.key(), it.value());
    }
    return parts.join(QStringLiteral(" and "));
}

QVariantMap zielSchluessel(const KombinierenZiel& ziel) {
    return {{QStringLiteral("BEWERB_ID"), ziel.bewerbId},
            {QStringLiteral("UNTERBEWERB_ID"), ziel.unterbewerbId},
            {QStringLiteral("TEILNEHMER_ID"), ziel.teilnehmerId}};
}

} // namespace

int GespeicherteErgebnisse(TDM1& dm, const QString& table, const QVariantMap& keys) {
    QVariantMap p;
    const QString where = bedingung(keys, QStringLiteral("K_"), p);
    return dm.IBODatabase
        .selectValue(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where +
                         QStringLiteral(" and summe60 is not null"),
                     p)
        .toInt();
}

void ErsetzeErgebnis(TDM1& dm, const QString& quelle, const QVariantMap& quellSchluessel, const QString& ziel,
                     const QVariantMap& zielSchluessel) {
    static const QString cols = ergebnisSpalten();
    QVariantMap z;
    const QString zielWo = bedingung(zielSchluessel, QStringLiteral("Z_"), z);
    dm.IBODatabase.execute(QStringLiteral("delete from ") + ziel + QStringLiteral(" where ") + zielWo, z);
    // The insert needs the target's Z_ values again for its select list, so the source's Q_ values
    // are added to a copy of them.
    QVariantMap p = z;
    const QString quellWo = bedingung(quellSchluessel, QStringLiteral("Q_"), p);
    QStringList keyCols, keyValues;
    for (auto it = zielSchluessel.begin(); it != zielSchluessel.end(); ++it) {
        keyCols << it.key();
        // A bare parameter in a select list has no column beside it to take its type from, hence
        // the cast; the key values have to be integers.
        keyValues << QStringLiteral("cast(:Z_%1 as integer)").arg(it.key());
    }
    // The select supplies the rows: each source row that matches becomes a target row, and with no
    // match the target stays empty after the delete.
    dm.IBODatabase.execute(QStringLiteral("insert into ") + ziel + QStringLiteral(" (") +
                               keyCols.join(QStringLiteral(", ")) + QStringLiteral(", ") + cols +
                               QStringLiteral(") select ") + keyValues.join(QStringLiteral(", ")) +
                               QStringLiteral(", ") + cols + QStringLiteral(" from ") + quelle +
                               QStringLiteral(" where ") + quellWo,
                           p);
}

int GespeicherteErgebnisse(TDM1& dm, const KombinierenZiel& ziel) {
    return GespeicherteErgebnisse(dm, QStringLiteral("DURCHGANG2"), zielSchluessel(ziel));
}

void KombiniereErgebnis(TDM1& dm, int meisterBewerbId, int meisterTeilnehmerId, const KombinierenZiel& ziel,
                        const QVariant& scheibeVon, const QVariant& scheibeBis) {
    // TfrmKombinieren::Kopieren gets here from Kombinieren, which has already entered
    // RunInTransaction, so the two calls nest; this one serves callers that bring no unit of work.
    dm.RunInTransaction([&] {
        const QVariantMap keys = zielSchluessel(ziel);
        ErsetzeErgebnis(dm, QStringLiteral("DURCHGANG"),
                        {{QStringLiteral("BEWERB_ID"), meisterBewerbId},
                         {QStringLiteral("TEILNEHMER_ID"), meisterTeilnehmerId}},
                        QStringLiteral("DURCHGANG2"), keys);
        // The keys go in without a prefix here, because the update below names its parameters
        // after the columns.
        QVariantMap p = keys;
        p.insert(QStringLiteral("SCHEIBE_VON"), scheibeVon);
        p.insert(QStringLiteral("SCHEIBE_BIS"), scheibeBis);
        dm.IBODatabase.execute("update rndmtei set scheibe_von = :SCHEIBE_VON, scheibe_bis = :SCHEIBE_BIS "
                               "where bewerb_id = :BEWERB_ID and unterbewerb_id = :UNTERBEWERB_ID and "
                               "teilnehmer_id = :TEILNEHMER_ID",
                               p);
    });
}

// --- the shared dialog ---

TKombinierenBasis::TKombinierenBasis(QWidget* owner, const QString& caption) : QDialog(owner) {
    setWindowTitle(caption);
    grid_ = new QGridLayout(this);
    LabelSCHUETZE = new QLabel(this);
    LabelSCHUETZE->setObjectName(QStringLiteral("LabelSCHUETZE"));
    grid_->addWidget(new QLabel(QString::fromUtf8("Schütze:"), this), rows_, 0);
    grid_->addWidget(LabelSCHUETZE, rows_++, 1);
    ComboBewerb = weitereWahl("ComboBewerb", "Bewerb:");
    ComboTeilnehmer = weitereWahl("ComboTeilnehmer", "Schütze:");
    auto* buttons = new QHBoxLayout;
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonABBRUCH = new QPushButton(QStringLiteral("Abbruch"), this);
    ButtonABBRUCH->setObjectName(QStringLiteral("ButtonABBRUCH"));
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonABBRUCH);
    // The fixed row 10 leaves rows 3 to 9 free for the choices a derived constructor adds with
    // weitereWahl after this layout is in place.
    grid_->addLayout(buttons, 10, 0, 1, 2);
    connect(ButtonOK, &QPushButton::clicked, this, &TKombinierenBasis::ButtonOKClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &TKombinierenBasis::ButtonABBRUCHClick);
    // The lists are still empty here. Loading waits for FormShow, because BewerbeSql and
    // ZielGeladen reach a derived class only after its own constructor has run.
    connect(ComboBewerb, &QComboBox::currentIndexChanged, this, [this] { RefreshSchuetze(); });
    connect(ComboTeilnehmer, &QComboBox::currentIndexChanged, this, [this] { okFolgen(); });
}

TKombinierenBasis::~TKombinierenBasis() = default;

QComboBox* TKombinierenBasis::weitereWahl(const char* name, const char* caption) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(name));
    c->setMinimumWidth(300);
    grid_->addWidget(new QLabel(QString::fromUtf8(caption), this), rows_, 0);
    grid_->addWidget(c, rows_++, 1);
    return c;
}

// The result 0 stands for no choice, as currentData is invalid at index -1; ids offered in the
// lists must therefore differ from 0.
int TKombinierenBasis::gewaehlt(const QComboBox* box) {
    const QVariant v = box->currentData();
    return v.isValid() ? v.toInt() : 0;
}

void TKombinierenBasis::OkNurMitZiel() {
    okNurMitZiel_ = true;
    okFolgen();
}

void TKombinierenBasis::okFolgen() {
    if (okNurMitZiel_) ButtonOK->setEnabled(ZielGewaehlt());
}

bool TKombinierenBasis::ZielGewaehlt() const {
    return gewaehlt(ComboBewerb) != 0 && ComboTeilnehmer->currentIndex() >= 0;
}

void TKombinierenBasis::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // A spontaneous show event comes from the window system, for instance when the window is
    // restored, and must not reload the lists and lose the user's choice.
    if (!e->spontaneous()) FormShow();
}

void TKombinierenBasis::FormShow() {
    LabelSCHUETZE->setText(QString::number(schuetzenNr_) + QStringLiteral(" ") + vorname_ + QStringLiteral(" ") +
                           zuname_);
    // The first addItem makes row 0 current and would emit currentIndexChanged. With the signal
    // blocked, RefreshSchuetze runs just once, from the call at the end.
    const QSignalBlocker block(ComboBewerb);
    ComboBewerb->clear();
    data::Query q(DM1->IBODatabase, BewerbeSql());
    q.bind("BEWERB_ID", bewerbId_);
    q.exec();
    while (q.next()) ComboBewerb->addItem(q.value(1).toString(), q.value(0));
    ComboBewerb->setCurrentIndex(ComboBewerb->count() > 0 ? 0 : -1);
    RefreshSchuetze();
}

void TKombinierenBasis::RefreshSchuetze() {
    const int bewerb = gewaehlt(ComboBewerb);
    {
        const QSignalBlocker block(ComboTeilnehmer);
        ComboTeilnehmer->clear();
        data::Query t(DM1->IBODatabase,
                      "select teilnehmer_id, schuetzen_nr, zuname, vorname, klasse from teilnehmer_v1 "
                      "where bewerb_id = :BEWERB_ID order by zuname, vorname");
        t.bind("BEWERB_ID", bewerb);
        t.exec();
        int gleicherName = -1;
        while (t.next()) {
            const QString zuname = t.value(2).toString();
            const QString vorname = t.value(3).toString();
            // Before addItem, count() is the index the row is about to get; the first row with
            // both names equal is kept.
            if (gleicherName < 0 && zuname == zuname_ && vorname == vorname_)
                gleicherName = ComboTeilnehmer->count();
            ComboTeilnehmer->addItem(t.value(1).toString() + QStringLiteral(", ") + zuname + QStringLiteral(" ") +
                                         vorname + QStringLiteral(", ") + t.value(4).toString(),
                                     t.value(0));
        }
        // Without an exact match only the dialog that lets "OK" wait for a
        // choice leaves the list unchosen; the other stays on its first row.
        const int ersteZeile = !okNurMitZiel_ && ComboTeilnehmer->count() > 0 ? 0 : -1;
        ComboTeilnehmer->setCurrentIndex(gleicherName >= 0 ? gleicherName : ersteZeile);
    }
    // Comes before okFolgen, because a derived ZielGewaehlt may look at lists that are filled
    // here. It runs even when no competition is chosen and bewerb is 0.
    ZielGeladen(bewerb);
    okFolgen();
}

bool TKombinierenBasis::Kombinieren() {
    // Nothing chosen: nothing to copy.
    if (!ZielGewaehlt()) return true;
    // Asked before the unit of work begins, so that no transaction waits for the user's answer.
    if (Gespeichert() > 0 &&
        !platform::askYesNo(TranslateString(QString::fromUtf8(
            "Achtung! Es snd bereits Schussdaten vorhanden!\r\rMöchten sie diese wirklich überschreiben?"))))
        return false;
    try {
        DM1->RunInTransaction([this] { Kopieren(); });
    } catch (const std::exception& e) {
        ShowDataError(e);
        return false;
    }
    return true;
}

void TKombinierenBasis::ButtonOKClick() {
    if (Kombinieren()) accept();
}

void TKombinierenBasis::ButtonABBRUCHClick() { reject(); }

// --- championship → league round ---

TfrmKombinieren::TfrmKombinieren(QWidget* owner)
    : TKombinierenBasis(owner, QStringLiteral("Schussdaten mit Runde kombinieren")) {
    setObjectName(QStringLiteral("frmKombinieren"));
    ComboUnterbewerb = weitereWahl("ComboUnterbewerb", "Runde:");
}

TfrmKombinieren::~TfrmKombinieren() {
    // The global may point to another instance, so it is cleared only when it names this one.
    if (frmKombinieren == this) frmKombinieren = nullptr;
}

void TfrmKombinieren::SetParam(const QVariantList& values) {
    // Beyond the end of the list value() yields an invalid QVariant, so a short list gives 0 and
    // empty names instead of failing.
    bewerbId_ = values.value(0).toInt();
    schuetzenNr_ = values.value(1).toInt();
    teilnehmerId_ = values.value(2).toInt();
    zuname_ = values.value(3).toString();
    vorname_ = values.value(4).toString();
}

void TfrmKombinieren::ShowModalparam(int bewerbId, int schuetzenNr, int teilnehmerId, const QString& zuname,
                                     const QString& vorname) {
    // FormShow reads these fields when exec shows the dialog, so they have to be set before.
    SetParam({bewerbId, schuetzenNr, teilnehmerId, zuname, vorname});
    exec();
}

QString TfrmKombinieren::BewerbeSql() const {
    // The exists leaves out competitions without a round, since the copy needs an unterbewerb_id
    // for its target row.
    return QStringLiteral(
        "select b.bewerb_id, b.bezeichnung from bewerb b where b.bewerb_id <> :BEWERB_ID and "
        "b.bew_art_id = 6 and exists (select 1 from unterbewerb u where u.bewerb_id = b.bewerb_id) "
        "order by b.bezeichnung");
}

void TfrmKombinieren::ZielGeladen(int bewerbId) {
    ComboUnterbewerb->clear();
    data::Query u(DM1->IBODatabase, "select unterbewerb_id, bezeichnung from unterbewerb "
                                    "where bewerb_id = :BEWERB_ID order by bezeichnung");
    u.bind("BEWERB_ID", bewerbId);
    u.exec();
    while (u.next()) ComboUnterbewerb->addItem(u.value(1).toString(), u.value(0));
    ComboUnterbewerb->setCurrentIndex(ComboUnterbewerb->count() > 0 ? 0 : -1);
}

KombinierenZiel TfrmKombinieren::ziel() const {
    return {gewaehlt(ComboBewerb), gewaehlt(ComboUnterbewerb), gewaehlt(ComboTeilnehmer)};
}

bool TfrmKombinieren::ZielGewaehlt() const {
    return TKombinierenBasis::ZielGewaehlt() && gewaehlt(ComboUnterbewerb) != 0;
}

int TfrmKombinieren::Gespeichert() { return GespeicherteErgebnisse(*DM1, ziel()); }

void TfrmKombinieren::Kopieren() {
    // SCHEIBE_VON and SCHEIBE_BIS come from the current row of TTeilnehmer and are not looked up
    // by teilnehmerId_, so that table must still stand on the source participant.
    data::Dataset& t = DM1->TTeilnehmer;
    KombiniereErgebnis(*DM1, bewerbId_, teilnehmerId_, ziel(), t.FieldByName(QStringLiteral("SCHEIBE_VON")).Value(),
                       t.FieldByName(QStringLiteral("SCHEIBE_BIS")).Value());
}
