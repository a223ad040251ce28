/*
 * Passes one connection's statement trace on to several windows and shows it as a running log or
 * as totals per statement; a third window lists the state of the connection and the database.
 * SqlTraceHub keeps a table of listeners for each connection and installs one trace callback that
 * calls them in turn. The monitor and the profiler join in their constructors and leave in their
 * destructors, and the last to leave also takes the trace off the connection. The status window
 * does not listen: it runs its own queries when it is built and when asked to refresh.
 */
#include "core/mainwindow/SqlDiagnose.h"

#include "core/datamodule/dm.h"
#include "data/Connection.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The listeners of one connection under the ids handed out for them. next only grows while this
// record exists: after ids 1 and 2, removing 1 still makes the next one 3, so an old id cannot hit
// a newer listener. QMap keeps them in the order they joined.
struct Listeners {
    int next = 1;
    QMap<int, SqlTraceHub::Listener> byId;
};

// One table for the whole program, created at the first call. The key is the connection's address,
// so listeners have to be removed before their connection is destroyed.
QHash<data::Connection*, Listeners>& hubs() {
    static QHash<data::Connection*, Listeners> h;
    return h;
}

QPushButton* addButton(QHBoxLayout* row, QDialog* dlg, const QString& caption) {
    auto* b = new QPushButton(caption, dlg);
    row->addWidget(b);
    return b;
}

// Each window once; a second call brings the open one to the front.
template <class W> void showOnce(QPointer<W>& window, QWidget* owner) {
    if (!DM1) return;
    // QPointer turns null by itself when its window is deleted, so a closed window is built anew
    // here and an open one is used again. The owner therefore counts only when a window is built.
    if (!window) {
        window = new W(DM1->IBODatabase, owner);
        // Closing has to delete the window, not just hide it, because the monitor and the profiler
        // leave the hub in their destructors; a hidden one would go on collecting statements.
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

int SqlTraceHub::add(data::Connection& connection, Listener listener) {
    Listeners& l = hubs()[&connection];
    const int id = l.next++;
    l.byId.insert(id, std::move(listener));
    data::Connection* c = &connection;
    // The callback holds only the connection's address and looks the listeners up at each
    // statement, so it reaches those registered at that moment.
    connection.setTrace([c](const QString& sql, qint64 us, bool failed) {
        // A copy: a listener may close its window while we call it.
        const auto listeners = hubs().value(c).byId;
        for (const auto& f : listeners) f(sql, us, failed);
    });
    return id;
}

// An unknown connection or id changes nothing. When the last listener goes, the connection's
// record is erased and the trace is switched off; a later add starts again with id 1.
void SqlTraceHub::remove(data::Connection& connection, int id) {
    auto it = hubs().find(&connection);
    if (it == hubs().end()) return;
    it->byId.remove(id);
    if (it->byId.isEmpty()) {
        hubs().erase(it);
        connection.setTrace({});
    }
}

TfrmSqlMonitor::TfrmSqlMonitor(data::Connection& connection, QWidget* parent) : QDialog(parent), conn(connection) {
    setObjectName("IB_MonitorDialog");
    setWindowTitle("SQL Monitor");
    resize(760, 420);
    auto* v = new QVBoxLayout(this);
    Log = new QPlainTextEdit(this);
    Log->setReadOnly(true);
    // simplified() below turns line breaks into blanks, so each statement is one block and the
    // limit counts statements: the 5001st pushes out the oldest.
    Log->setMaximumBlockCount(5000);
    v->addWidget(Log);
    auto* row = new QHBoxLayout;
    row->addStretch();
    connect(addButton(row, this, "Leeren"), &QPushButton::clicked, Log, &QPlainTextEdit::clear);
    connect(addButton(row, this, "Schließen"), &QPushButton::clicked, this, &QDialog::close);
    v->addLayout(row);
    // The statement goes in with the last arg call, so a "%1" inside it, as in a LIKE pattern, is
    // not taken for a placeholder.
    listener = SqlTraceHub::add(conn, [this](const QString& sql, qint64 us, bool failed) {
        Log->appendPlainText(QStringLiteral("%1  %2 µs%3  %4")
                                 .arg(QTime::currentTime().toString("hh:mm:ss.zzz"))
                                 .arg(us)
                                 .arg(failed ? QStringLiteral("  FEHLER") : QString(), sql.simplified()));
    });
}

// The registered function points to this window, so it must leave the hub before the window is
// gone.
TfrmSqlMonitor::~TfrmSqlMonitor() { SqlTraceHub::remove(conn, listener); }

TfrmSqlProfiler::TfrmSqlProfiler(data::Connection& connection, QWidget* parent) : QDialog(parent), conn(connection) {
    setObjectName("IB_ProfilerDialog");
    setWindowTitle("SQL Profiler");
    resize(860, 420);
    auto* v = new QVBoxLayout(this);
    Table = new QTableWidget(0, 5, this);
    Table->setHorizontalHeaderLabels({"Anweisung", "Anzahl", "Zeit gesamt (ms)", "Zeit je Aufruf (ms)", "Fehler"});
    // The figures' columns as wide as their titles and values; the statement takes the rest.
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Must follow the call without a column number, which sets the mode of every column and would
    // undo this one.
    Table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(Table);
    auto* row = new QHBoxLayout;
    row->addStretch();
    connect(addButton(row, this, "Zurücksetzen"), &QPushButton::clicked, this, &TfrmSqlProfiler::Reset);
    connect(addButton(row, this, "Schließen"), &QPushButton::clicked, this, &QDialog::close);
    v->addLayout(row);
    listener = SqlTraceHub::add(conn, [this](const QString& sql, qint64 us, bool failed) { record(sql, us, failed); });
}

TfrmSqlProfiler::~TfrmSqlProfiler() { SqlTraceHub::remove(conn, listener); }

// Entries and rows are cleared together, since each entry remembers its row number and would
// otherwise point to a row that is gone. The window goes on listening, and the next statement
// starts again at row 0.
void TfrmSqlProfiler::Reset() {
    entries.clear();
    Table->setRowCount(0);
}

// Adds one run to the totals of its statement and updates that row. Texts that differ only in
// white space get the same key and so share a row.
void TfrmSqlProfiler::record(const QString& sql, qint64 micros, bool failed) {
    const QString key = sql.simplified();
    auto it = entries.find(key);
    if (it == entries.end()) {
        // New rows are added at the end and the table is not sorted, so the present row count is
        // the new row's index and stays valid until Reset.
        it = entries.insert(key, Entry{Table->rowCount(), 0, 0, 0});
        Table->insertRow(it->row);
        Table->setItem(it->row, 0, new QTableWidgetItem(key));
        // The cells for the four figures are created once with the row, because the setText calls
        // below need an existing item.
        for (int c = 1; c < 5; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Table->setItem(it->row, c, item);
        }
    }
    ++it->count;
    it->micros += micros;
    if (failed) ++it->failures;
    Table->item(it->row, 1)->setText(QString::number(it->count));
    // Microseconds become milliseconds: 3 runs with 4500 µs together show 4.50 in total and 1.500
    // per run. count has already been raised, so the division never meets a zero.
    Table->item(it->row, 2)->setText(QString::number(it->micros / 1000.0, 'f', 2));
    Table->item(it->row, 3)->setText(QString::number(it->micros / 1000.0 / it->count, 'f', 3));
    Table->item(it->row, 4)->setText(QString::number(it->failures));
}

TfrmDatenbankStatus::TfrmDatenbankStatus(data::Connection& connection, QWidget* parent)
    : QDialog(parent), conn(connection) {
    setObjectName("IB_StatusDialog");
    setWindowTitle("Datenbank-Status");
    resize(560, 420);
    auto* v = new QVBoxLayout(this);
    Table = new QTableWidget(0, 2, this);
    Table->setHorizontalHeaderLabels({"Eigenschaft", "Wert"});
    // The names as wide as the longest of them; the values take the rest.
    Table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    Table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    Table->verticalHeader()->hide();
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(Table);
    auto* row = new QHBoxLayout;
    row->addStretch();
    connect(addButton(row, this, "Aktualisieren"), &QPushButton::clicked, this, &TfrmDatenbankStatus::RefreshStatus);
    connect(addButton(row, this, "Schließen"), &QPushButton::clicked, this, &QDialog::close);
    v->addLayout(row);
    RefreshStatus();
}

// Gathers the rows first and sizes the table afterwards, because their number depends on the
// connection: 4 when it is closed, 12 when it is open.
void TfrmDatenbankStatus::RefreshStatus() {
    QList<QPair<QString, QString>> rows;
    rows.append({"Server", conn.host().isEmpty() ? QStringLiteral("(lokal)") : conn.host()});
    rows.append({"Datenbankdatei", conn.file()});
    rows.append({"Verbunden", QString(conn.isOpen() ? "Ja" : "Nein")});
    rows.append({"Transaktion aktiv", QString(conn.inTransaction() ? "Ja" : "Nein")});
    if (conn.isOpen()) {
        // Each value has its own try, so a query that fails puts its error text into its own cell
        // and the other rows are still filled.
        auto value = [this](const char* sql) {
            try {
                return conn.selectValue(QString::fromLatin1(sql)).toString().trimmed();
            } catch (const data::DbError& e) {
                return data::errorText(e);
            }
        };
        rows.append({"Seitengröße", value("select mon$page_size from mon$database")});
        rows.append({"Seiten", value("select mon$pages from mon$database")});
        // Joins the two numbers with a dot in the query itself: major 13 and minor 0 give "13.0".
        rows.append({"ODS-Version", value("select mon$ods_major || '.' || mon$ods_minor from mon$database")});
        rows.append({"SQL-Dialekt", value("select mon$sql_dialect from mon$database")});
        rows.append({"Forced Writes", value("select iif(mon$forced_writes = 1, 'Ja', 'Nein') from mon$database")});
        rows.append({"Sicherungsmodus", value("select iif(mon$backup_state = 0, 'normal', 'gesperrt') from mon$database")});
        rows.append({"Verbindungen", value("select count(*) from mon$attachments")});
        rows.append({"Zeichensatz", value("select trim(rdb$character_set_name) from rdb$database")});
    }
    Table->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        // The table owns its items and deletes the one that setItem replaces, so repeated
        // refreshes do not pile up old items.
        Table->setItem(i, 0, new QTableWidgetItem(rows[i].first));
        Table->setItem(i, 1, new QTableWidgetItem(rows[i].second));
    }
}

void ShowSQLMonitor(QWidget* owner) {
    static QPointer<TfrmSqlMonitor> window;
    showOnce(window, owner);
}

void ShowSQLProfiler(QWidget* owner) {
    static QPointer<TfrmSqlProfiler> window;
    showOnce(window, owner);
}

void ShowDatenbankStatus(QWidget* owner) {
    static QPointer<TfrmDatenbankStatus> window;
    showOnce(window, owner);
}
