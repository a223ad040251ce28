#pragma once
// The diagnostic windows on the data module's connection, opened from the
// main window's help menu: every statement as it runs ("SQL Monitor"), the
// statements with their counts and times ("SQL Profiler"), and the state of
// the connection and the database ("Datenbank-Status"). Statement texts carry
// their parameter markers; bound values are never shown.
#include <QDialog>
#include <QHash>

class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace data {
class Connection;
}

// Lets several windows follow one connection's statements.
class SqlTraceHub {
public:
    using Listener = std::function<void(const QString& sql, qint64 microseconds, bool failed)>;
    static int add(data::Connection& connection, Listener listener);
    static void remove(data::Connection& connection, int id);
};

class TfrmSqlMonitor : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSqlMonitor(data::Connection& connection, QWidget* parent = nullptr);
    ~TfrmSqlMonitor() override;
    QPlainTextEdit* Log;

private:
    data::Connection& conn;
    int listener;
};

class TfrmSqlProfiler : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSqlProfiler(data::Connection& connection, QWidget* parent = nullptr);
    ~TfrmSqlProfiler() override;
    QTableWidget* Table;
    void Reset();

private:
    struct Entry {
        int row = 0;
        qint64 count = 0, micros = 0, failures = 0;
    };
    void record(const QString& sql, qint64 micros, bool failed);
    data::Connection& conn;
    int listener;
    QHash<QString, Entry> entries;
};

class TfrmDatenbankStatus : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDatenbankStatus(data::Connection& connection, QWidget* parent = nullptr);
    QTableWidget* Table;
    void RefreshStatus();

private:
    data::Connection& conn;
};

// Shows the window, once per kind; a second call brings it to the front.
void ShowSQLMonitor(QWidget* owner);
void ShowSQLProfiler(QWidget* owner);
void ShowDatenbankStatus(QWidget* owner);
