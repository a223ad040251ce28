#pragma once
// The member anonymiser's run over the member register SCHUETZEN: every
// member keeps his row, first name and salutation; address, phone, bank and
// e-mail columns become null, the birth date moves to 11 November of its
// year and the surname is drawn from the other members of the same
// salutation.
//
// The draw: of the n other members of the salutation, in register order, a
// random k from 1 to n picks row min(k + 1, n), so the first of them only
// when there is one; no other member gives an empty surname. Members renamed
// earlier in the run count with their new surnames (so of two members A and
// B, A takes B's surname and B then draws it back). The surnames are held in
// memory and updated as rows are renamed; one query per member would make
// the run quadratic in the register's size.
//
// The run is one transaction: when any statement fails, it is rolled back
// (every row as before) and the database's error passes on as data::DbError.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>

namespace data {
class Connection;
}

namespace brumlet {

// 11 November of the date's year, at midnight. No date, and the placeholders
// 1 January 0100 and 30 December 1899 that stand for an unknown birth date,
// stay as they are.
QDateTime ElevenNovember(const QDateTime& date);

// A random whole number from 0 to n - 1 (n > 0).
using RandomSource = std::function<int(int n)>;
// The run's source, seeded from the clock.
RandomSource ClockSeededRandom();

// The row (1 to n) that the draw k (1 to n) picks among n other members; 0
// when there are none.
int DrawnRow(int n, int k);

// The members' surnames by salutation, in register order.
class SurnamePool {
public:
    void Add(int memberId, const QVariant& anredeId, const QString& surname);
    // The surname drawn for the member among the others of his salutation;
    // empty when he is the only one (or has no salutation). Draws only when
    // there is someone to draw from.
    QString GetOtherSurname(const QVariant& anredeId, int memberId, const RandomSource& random) const;
    void SetSurname(int memberId, const QString& surname);

private:
    struct Place {
        int group;
        int index;
    };
    QHash<int, int> groupOfAnrede;
    QVector<QVector<QString>> groups;
    QHash<int, Place> places;
};

struct Fortschritt {
    // The number of rows, before the first row.
    std::function<void(int rows)> Start;
    // Before each row: its number from 1 and "Verarbeite: " + first name + " " + surname.
    std::function<void(int counter, const QString& text)> Row;
};

// Renames every member (see above).
void MitgliederUmbenennen(data::Connection& connection, const RandomSource& random,
                          const Fortschritt& fortschritt = {});

} // namespace brumlet
