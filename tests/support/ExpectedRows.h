#pragma once
// Stored rows compared with a file of the expected text: a change of what an
// import or a list writes, in any column, shows as the first differing line.
// The test target defines ZELVO_EXPECTED_DIR, the folder of its files.
//   ZELVO_WRITE_EXPECTED=1 writes the files instead (only when the path that
//   wrote them is known to be right).
#include "data/Connection.h"
#include "data/Query.h"

#include <QFile>
#include <QMetaType>
#include <QStringList>

#include <gtest/gtest.h>

namespace testsupport {

// Every row of the query, one line each: "COLUMN=value|..." (null as "-",
// numbers with 15 digits).
inline QString dumpRows(data::Connection& c, const QString& sql) {
    data::Query q(c, sql);
    q.exec();
    QStringList lines;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.columnCount(); ++i) {
            const QVariant v = q.value(i);
            QString text;
            if (v.isNull())
                text = QStringLiteral("-");
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                text = QString::number(v.toDouble(), 'g', 15);
            else
                text = v.toString();
            cols.append(q.columnName(i) + QLatin1Char('=') + text);
        }
        lines.append(cols.join(QLatin1Char('|')));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The bytes (a written file, kept as it is: byte order mark, line ends)
// against the file name in the expected folder, compared line by line.
inline void expectFileBytes(const QString& name, const QByteArray& bytes) {
    const QString path = QStringLiteral(ZELVO_EXPECTED_DIR "/") + name;
    if (qEnvironmentVariableIsSet("ZELVO_WRITE_EXPECTED")) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        out.write(bytes);
        return;
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    const QList<QByteArray> want = in.readAll().split('\n');
    const QList<QByteArray> have = bytes.split('\n');
    for (int i = 0; i < qMax(want.size(), have.size()); ++i)
        ASSERT_EQ(have.value(i).toStdString(), want.value(i).toStdString())
            << name.toStdString() << " line " << i + 1;
}

// The text against the file name in the expected folder.
inline void expectFileText(const QString& name, const QString& text) {
    expectFileBytes(name, text.toUtf8());
}

} // namespace testsupport
