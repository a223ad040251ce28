#pragma once
// Real update peers for the tests: Python's HTTP server and a pyftpdlib FTP
// server on 127.0.0.1, each on a port the system chose, serving one folder of
// the test. The FTP password is made per run and handed over on standard
// input. Both are stopped by their process in the tear-down.
#include "TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

class UpdateServers {
public:
    // site: the HTTP root; the FTP root is site/downloads.
    explicit UpdateServers(const QString& site) : site_(site) {
        QDir().mkpath(site + "/downloads/Zelvo");
        ftpUser = "k3392me6";
        ftpPassword = QString::number(QRandomGenerator::system()->generate64(), 36);
        httpPort = start(http_, {"http", site});
        ftpPort = start(ftp_, {"ftp", site + "/downloads", ftpUser}, ftpPassword.toUtf8() + "\n");
    }
    ~UpdateServers() {
        for (QProcess* p : {&http_, &ftp_}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->kill();
            p->waitForFinished(testsupport::kHangLimitMs);
        }
    }
    bool running() const { return httpPort != 0 && ftpPort != 0; }
    QString httpBase() const { return QStringLiteral("http://127.0.0.1:%1/downloads/Zelvo").arg(httpPort); }
    QString folder() const { return site_ + "/downloads/Zelvo"; }

    QString ftpUser, ftpPassword;
    quint16 httpPort = 0, ftpPort = 0;

private:
    static quint16 start(QProcess& p, const QStringList& args, const QByteArray& input = {}) {
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start("/usr/bin/python3", QStringList{"-u", ZELVO_UPDATE_SERVERS_SCRIPT} + args);
        if (!p.waitForStarted(testsupport::kHangLimitMs)) return 0;
        if (!input.isEmpty()) {
            p.write(input);
            p.closeWriteChannel();
        }
        QByteArray out;
        while (!out.contains('\n') && p.waitForReadyRead(testsupport::kHangLimitMs))
            out += p.readAllStandardOutput();
        const QList<QByteArray> words = out.trimmed().split(' ');
        if (words.size() != 2 || words[0] != "PORT") {
            ADD_FAILURE() << "update server did not start: " << p.readAllStandardError().toStdString();
            return 0;
        }
        return quint16(words[1].toUInt());
    }

    QString site_;
    QProcess http_, ftp_;
};
