#include "exchange/UpdateTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>

namespace exchange {

bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::optional<FileEntry> SplitString(const QString& line) {
    const QString trimmed = line.trimmed();
    const int colon = trimmed.indexOf(QLatin1Char(':'));
    FileEntry e;
    e.name = colon < 0 ? trimmed : trimmed.left(colon);
    e.subfolder = colon < 0 ? QString() : trimmed.mid(colon + 1);
    if (!isPlainName(e.name)) return std::nullopt;
    if (!e.subfolder.isEmpty() && !isPlainName(e.subfolder)) return std::nullopt;
    return e;
}

QString FileEntry::relativePath() const {
    return subfolder.isEmpty() ? name : subfolder + QLatin1Char('/') + name;
}

QString FileEntry::target(const QString& installationFolder) const {
    return QDir(installationFolder).filePath(relativePath());
}

QString BackupFolderName(const QDateTime& when) {
    return QStringLiteral("Backup_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

bool isBackupFolderName(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^Backup_\\d{8}_\\d{6}$"));
    return form.match(name).hasMatch();
}

void CleanupBackups(const QString& folder, const std::function<void(const QString&)>& addLine) {
    addLine(QStringLiteral("Bereinige Backups ..."));
    addLine(QString());
    struct Backup {
        QString key; // the time of the folder's name, then the name
        QString name;
    };
    QList<Backup> found;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("Backup_*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& info : entries) {
        // Only our own folders: a link or a differently named entry is never followed or deleted.
        if (info.isSymLink() || !info.isDir() || !isBackupFolderName(info.fileName())) continue;
        addLine(QStringLiteral("Verarbeite ") + info.filePath() + QStringLiteral("..."));
        // The name holds the creation time; the file system's birth time is often not kept.
        found.append({info.fileName().mid(7) + QLatin1Char(' ') + info.fileName(), info.fileName()});
    }
    addLine(QStringLiteral("Sortiere Liste ..."));
    std::sort(found.begin(), found.end(), [](const Backup& a, const Backup& b) { return a.key < b.key; });
    for (int i = 0; i + 2 < found.size(); ++i) {
        const QString path = QDir(folder).filePath(found[i].name);
        addLine(QStringLiteral("Lösche: ") + path);
        const QFileInfo info(path);
        if (!info.isSymLink() && info.isDir()) QDir(path).removeRecursively();
    }
}

UpdateLog::UpdateLog(QString file) : file_(std::move(file)) {}

void UpdateLog::clear() {
    if (file_.isEmpty()) return;
    QFile f(file_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
}

void UpdateLog::add(const QString& source, int severity, const QString& text) {
    if (file_.isEmpty()) return;
    QFile f(file_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextStream out(&f);
    out << QDateTime::currentDateTime().toString(Qt::ISODate) << '\t' << source << '\t' << severity << '\t'
        << line << '\n';
}

QList<UpdateLog::Entry> UpdateLog::entries() const {
    QList<Entry> out;
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char('\t'));
        if (parts.size() < 4) continue;
        out.append({QDateTime::fromString(parts[0], Qt::ISODate), parts[1], parts[2].toInt(),
                    parts.mid(3).join(QLatin1Char('\t'))});
    }
    return out;
}

} // namespace exchange
