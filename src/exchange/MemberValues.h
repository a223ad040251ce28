#pragma once
// The columns of a member (SCHUETZEN) that the imports write, and a
// member's values by them: a list line, a Torlind member or a participant's
// member is read into slots by column, so that writing him row after row
// looks no column up by its name. A column not set is not written; a set
// one may hold NULL.
#include "data/Error.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <array>
#include <optional>

#define ZELVO_MEMBER_COLUMNS(X)                                                                                 \
    X(ZUNAME) X(VORNAME) X(GEB_DATUM) X(ANREDE_ID) X(TITEL) X(STRASSE) X(ORTE_ID) X(TEL_PRIVAT) X(TEL_FIRMA)     \
    X(ERF_DATUM) X(AEN_DATUM) X(VEREIN_ID) X(BANK) X(BLZ) X(KTO_NR) X(ABBUCHER) X(SCHUETZEN_NUMMER) X(FAX)      \
    X(MOBIL) X(EMAIL) X(STATUS) X(AUSWEISNUMMER)

enum class MemberColumn {
#define ZELVO_MEMBER_ENUM(c) c,
    ZELVO_MEMBER_COLUMNS(ZELVO_MEMBER_ENUM)
#undef ZELVO_MEMBER_ENUM
        Count
};

constexpr int kMemberColumns = int(MemberColumn::Count);

// The column's name as the table spells it.
inline const QString& memberColumnName(MemberColumn c) {
    static const std::array<QString, kMemberColumns> names{
#define ZELVO_MEMBER_NAME(c) QStringLiteral(#c),
        ZELVO_MEMBER_COLUMNS(ZELVO_MEMBER_NAME)
#undef ZELVO_MEMBER_NAME
    };
    return names[size_t(c)];
}

// The column of that name (as the table spells it); none for any other.
inline std::optional<MemberColumn> memberColumnNamed(const QString& name) {
    for (int i = 0; i < kMemberColumns; ++i)
        if (memberColumnName(MemberColumn(i)).compare(name, Qt::CaseInsensitive) == 0) return MemberColumn(i);
    return std::nullopt;
}

class MemberValues {
public:
    bool has(MemberColumn c) const { return (set_ & bit(c)) != 0; }
    // The value of a set column; null for one not set.
    const QVariant& value(MemberColumn c) const { return values_[size_t(c)]; }
    void set(MemberColumn c, QVariant value) {
        values_[size_t(c)] = std::move(value);
        set_ |= bit(c);
    }
    void remove(MemberColumn c) {
        values_[size_t(c)] = QVariant();
        set_ &= ~bit(c);
    }
    bool isEmpty() const { return set_ == 0; }
    // The set columns, one bit each in the order of the table.
    quint32 columns() const { return set_; }
    // The columns set in other, with other's values.
    void take(const MemberValues& other) {
        for (int i = 0; i < kMemberColumns; ++i)
            if (other.has(MemberColumn(i))) set(MemberColumn(i), other.value(MemberColumn(i)));
    }

    // From values by column name; a SCHUETZEN_ID there is no value to write
    // (the writer gives the key), any other name is a programming error.
    static MemberValues fromMap(const QVariantMap& values) {
        MemberValues out;
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (it.key().compare(QLatin1String("SCHUETZEN_ID"), Qt::CaseInsensitive) == 0) continue;
            const std::optional<MemberColumn> c = memberColumnNamed(it.key());
            if (!c) throw data::DbError(QStringLiteral("Unbekannte Spalte %1 der Tabelle SCHUETZEN").arg(it.key()));
            out.set(*c, it.value());
        }
        return out;
    }
    QVariantMap toMap() const {
        QVariantMap out;
        for (int i = 0; i < kMemberColumns; ++i)
            if (has(MemberColumn(i))) out.insert(memberColumnName(MemberColumn(i)), values_[size_t(i)]);
        return out;
    }

private:
    static quint32 bit(MemberColumn c) { return quint32(1) << unsigned(c); }
    std::array<QVariant, kMemberColumns> values_;
    quint32 set_ = 0;
};
