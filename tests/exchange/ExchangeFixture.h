#pragma once
// The exchange tests' database: the list fixture's data module and
// settings, a program folder of the test with the build's transfer-file
// template in it, and helpers that fill competitions and read transfer files.
#include "CoreFixture.h"
#include "TestDatabase.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <QFile>
#include <QStringList>

class ExchangeDb : public ListDb {
protected:
    void SetUp() override {
        ListDb::SetUp();
        programDir = dir.filePath("programm");
        ASSERT_TRUE(QDir().mkpath(programDir));
        platform::setProgramDirForTesting(programDir);
        templateFile = programDir + "/ZELVOEXPORT.FDB";
        ASSERT_TRUE(QFile::copy(ZELVO_EXPORT_DB, templateFile));
        QFile::setPermissions(templateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        setInstallation(platform::installation::TransferPassword, "plovendar");
    }
    void TearDown() override {
        platform::setProgramDirForTesting({});
        ListDb::TearDown();
    }

    void row(const QString& table, const QVariantMap& values) {
        testsupport::insertRow(conn(), table, values);
    }
    void bewerb(int id, int art, const QString& name = {}) {
        row("BEWERB", {{"BEWERB_ID", id},
                       {"BEW_ART_ID", art},
                       {"BEZEICHNUNG", name.isEmpty() ? QString("Bewerb %1").arg(id) : name},
                       {"DATUM_VON", QDateTime(QDate(2020, 1, 1).addDays(id), QTime(9, 0))}});
        DM1->TBewerb.Refresh();
    }
    void select(int id) { ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", id)); }

    // A connection of its own on a transfer file (or any local file).
    std::unique_ptr<data::Connection> openFile(const QString& file) {
        data::ConnectionParams p;
        p.file = file;
        p.mainDatabase = false;
        auto c = std::make_unique<data::Connection>(p);
        c->open();
        return c;
    }
    // Every row of the query, each as its values joined by "|", sorted.
    static QStringList rows(data::Connection& c, const QString& sql, const QVariantMap& params = {}) {
        auto q = data::Dataset::query(c, sql, params);
        q->Open();
        QStringList out;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList values;
            for (int i = 0; i < q->FieldCount(); ++i)
                values << (q->Fields(i).IsNull() ? QStringLiteral("<null>") : q->Fields(i).AsString());
            out << values.join('|');
        }
        out.sort();
        return out;
    }
    static QByteArray digest(const QString& file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QString programDir;
    QString templateFile;
};
