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

// The result columns a combined row takes from the championship row.
QStringList ergebnisSpalten() {
    QStringList cols;
    for (const char* kind : {"X", "Y", "R", "T"})
        for (int n = 1; n <= 60; ++n) cols << QStringLiteral("%1%2").arg(QLatin1String(kind)).arg(n);
    for (int k = 1; k <= 6; ++k) cols << QStringLiteral("SUMME%1").arg(k);
    cols << QStringLiteral("SUMME40") << QStringLiteral("SUMME60");
    for (int ring = 10; ring >= 1; --ring) cols << QStringLiteral("ANZ%1").arg(ring);
    cols << QStringLiteral("ANZ_IZ") << QStringLiteral("SCHLECKER") << QStringLiteral("SCHLECKER2");
    return cols;
}

QVariantMap zielParameter(const KombinierenZiel& ziel) {
    return {{QStringLiteral("BEWERB_ID"), ziel.bewerbId},
            {QStringLiteral("UNTERBEWERB_ID"), ziel.unterbewerbId},
            {QStringLiteral("TEILNEHMER_ID"), ziel.teilnehmerId}};
}

int gewaehlt(const QComboBox* box) {
    const QVariant v = box->currentData();
    return v.isValid() ? v.toInt() : 0;
}

} // namespace

int GespeicherteErgebnisse(TDM1& dm, const KombinierenZiel& ziel) {
    return dm.IBODatabase
        .selectValue("select count(*) from durchgang2 where bewerb_id = :BEWERB_ID and "
                     "unterbewerb_id = :UNTERBEWERB_ID and teilnehmer_id = :TEILNEHMER_ID and summe60 is not null",
                     zielParameter(ziel))
        .toInt();
}

void KombiniereErgebnis(TDM1& dm, int meisterBewerbId, int meisterTeilnehmerId, const KombinierenZiel& ziel,
                        const QVariant& scheibeVon, const QVariant& scheibeBis) {
    static const QString cols = ergebnisSpalten().join(QStringLiteral(", "));
    QVariantMap p = zielParameter(ziel);
    dm.StartTransaction();
    try {
        dm.IBODatabase.execute("delete from durchgang2 where bewerb_id = :BEWERB_ID and "
                               "unterbewerb_id = :UNTERBEWERB_ID and teilnehmer_id = :TEILNEHMER_ID",
                               p);
        QVariantMap copy = p;
        copy.insert(QStringLiteral("M_BEWERB_ID"), meisterBewerbId);
        copy.insert(QStringLiteral("M_TEILNEHMER_ID"), meisterTeilnehmerId);
        dm.IBODatabase.execute("insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id, " + cols +
                                   ") select cast(:BEWERB_ID as integer), cast(:UNTERBEWERB_ID as integer), "
                                   "cast(:TEILNEHMER_ID as integer), " +
                                   cols +
                                   " from durchgang where bewerb_id = :M_BEWERB_ID and "
                                   "teilnehmer_id = :M_TEILNEHMER_ID",
                               copy);
        p.insert(QStringLiteral("SCHEIBE_VON"), scheibeVon);
        p.insert(QStringLiteral("SCHEIBE_BIS"), scheibeBis);
        dm.IBODatabase.execute("update rndmtei set scheibe_von = :SCHEIBE_VON, scheibe_bis = :SCHEIBE_BIS "
                               "where bewerb_id = :BEWERB_ID and unterbewerb_id = :UNTERBEWERB_ID and "
                               "teilnehmer_id = :TEILNEHMER_ID",
                               p);
        dm.Commit();
    } catch (...) {
        dm.Rollback();
        throw;
    }
}

TfrmKombinieren::TfrmKombinieren(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmKombinieren"));
    setWindowTitle(QStringLiteral("Schussdaten mit Runde kombinieren"));
    auto* grid = new QGridLayout(this);
    auto row = [&](int r, const char* caption, QWidget* w) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        grid->addWidget(w, r, 1);
    };
    LabelSCHUETZE = new QLabel(this);
    LabelSCHUETZE->setObjectName(QStringLiteral("LabelSCHUETZE"));
    row(0, "Schütze:", LabelSCHUETZE);
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumWidth(300);
        return c;
    };
    ComboBewerb = combo("ComboBewerb");
    ComboTeilnehmer = combo("ComboTeilnehmer");
    ComboUnterbewerb = combo("ComboUnterbewerb");
    row(1, "Bewerb:", ComboBewerb);
    row(2, "Schütze:", ComboTeilnehmer);
    row(3, "Runde:", ComboUnterbewerb);
    auto* buttons = new QHBoxLayout;
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonABBRUCH = new QPushButton(QStringLiteral("Abbruch"), this);
    ButtonABBRUCH->setObjectName(QStringLiteral("ButtonABBRUCH"));
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonABBRUCH);
    grid->addLayout(buttons, 4, 0, 1, 2);
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmKombinieren::ButtonOKClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &TfrmKombinieren::ButtonABBRUCHClick);
    connect(ComboBewerb, &QComboBox::currentIndexChanged, this, [this] { RefreshSchuetze(); });
}

TfrmKombinieren::~TfrmKombinieren() {
    if (frmKombinieren == this) frmKombinieren = nullptr;
}

void TfrmKombinieren::SetParam(const QVariantList& values) {
    bewerbId_ = values.value(0).toInt();
    schuetzenNr_ = values.value(1).toInt();
    teilnehmerId_ = values.value(2).toInt();
    zuname_ = values.value(3).toString();
    vorname_ = values.value(4).toString();
}

void TfrmKombinieren::ShowModalparam(int bewerbId, int schuetzenNr, int teilnehmerId, const QString& zuname,
                                     const QString& vorname) {
    SetParam({bewerbId, schuetzenNr, teilnehmerId, zuname, vorname});
    exec();
}

void TfrmKombinieren::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

void TfrmKombinieren::FormShow() {
    LabelSCHUETZE->setText(QString::number(schuetzenNr_) + QStringLiteral(" ") + vorname_ + QStringLiteral(" ") +
                           zuname_);
    const QSignalBlocker block(ComboBewerb);
    ComboBewerb->clear();
    data::Query q(DM1->IBODatabase,
                  "select b.bewerb_id, b.bezeichnung from bewerb b where b.bewerb_id <> :BEWERB_ID and "
                  "b.bew_art_id = 6 and exists (select 1 from unterbewerb u where u.bewerb_id = b.bewerb_id) "
                  "order by b.bezeichnung");
    q.bind("BEWERB_ID", bewerbId_);
    q.exec();
    while (q.next()) ComboBewerb->addItem(q.value(1).toString(), q.value(0));
    ComboBewerb->setCurrentIndex(ComboBewerb->count() > 0 ? 0 : -1);
    RefreshSchuetze();
}

void TfrmKombinieren::RefreshSchuetze() {
    const int liga = gewaehlt(ComboBewerb);
    ComboTeilnehmer->clear();
    data::Query t(DM1->IBODatabase,
                  "select teilnehmer_id, schuetzen_nr, zuname, vorname, klasse from teilnehmer_v1 "
                  "where bewerb_id = :BEWERB_ID order by zuname, vorname");
    t.bind("BEWERB_ID", liga);
    t.exec();
    int gleicherName = -1;
    while (t.next()) {
        const QString zuname = t.value(2).toString();
        const QString vorname = t.value(3).toString();
        if (gleicherName < 0 && zuname == zuname_ && vorname == vorname_) gleicherName = ComboTeilnehmer->count();
        ComboTeilnehmer->addItem(t.value(1).toString() + QStringLiteral(", ") + zuname + QStringLiteral(" ") +
                                     vorname + QStringLiteral(", ") + t.value(4).toString(),
                                 t.value(0));
    }
    ComboTeilnehmer->setCurrentIndex(gleicherName >= 0 ? gleicherName : (ComboTeilnehmer->count() > 0 ? 0 : -1));

    ComboUnterbewerb->clear();
    data::Query u(DM1->IBODatabase, "select unterbewerb_id, bezeichnung from unterbewerb "
                                    "where bewerb_id = :BEWERB_ID order by bezeichnung");
    u.bind("BEWERB_ID", liga);
    u.exec();
    while (u.next()) ComboUnterbewerb->addItem(u.value(1).toString(), u.value(0));
    ComboUnterbewerb->setCurrentIndex(ComboUnterbewerb->count() > 0 ? 0 : -1);
}

bool TfrmKombinieren::Kombinieren() {
    const KombinierenZiel ziel{gewaehlt(ComboBewerb), gewaehlt(ComboUnterbewerb), gewaehlt(ComboTeilnehmer)};
    // Nothing chosen: nothing to copy.
    if (ziel.bewerbId == 0 || ziel.unterbewerbId == 0 || ComboTeilnehmer->currentIndex() < 0) return true;
    if (GespeicherteErgebnisse(*DM1, ziel) > 0 &&
        !platform::askYesNo(TranslateString(QString::fromUtf8(
            "Achtung! Es snd bereits Schussdaten vorhanden!\r\rMöchten sie diese wirklich überschreiben?"))))
        return false;
    data::Dataset& t = DM1->TTeilnehmer;
    try {
        KombiniereErgebnis(*DM1, bewerbId_, teilnehmerId_, ziel, t.FieldByName(QStringLiteral("SCHEIBE_VON")).Value(),
                           t.FieldByName(QStringLiteral("SCHEIBE_BIS")).Value());
    } catch (const std::exception& e) {
        ShowDataError(e);
        return false;
    }
    return true;
}

void TfrmKombinieren::ButtonOKClick() {
    if (Kombinieren()) accept();
}

void TfrmKombinieren::ButtonABBRUCHClick() { reject(); }
