#include "core/widgets/GridTools.h"

#include "core/widgets/DBControls.h"
#include "core/widgets/FramePlacement.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "data/Error.h"
#include "data/Schema.h"
#include "data/SqlText.h"
#include "platform/Messages.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

void SortGridByColumn(TDBGrid* grid, int column) {
    if (!grid) return;
    data::Dataset* ds = grid->DataSource();
    if (!ds || !ds->isTable()) return;
    data::Field* f = grid->columnField(column);
    if (!f || !f->isData()) return;
    const QString name = f->FieldName();
    const QString master = ds->MasterFields();
    if (!master.isEmpty())
        ds->setIndexFieldNames(master + QLatin1Char(';') + name);
    else if (ds->IndexFieldNames() != name)
        ds->setIndexFieldNames(name);
    else
        ds->setIndexFieldNames(name + QStringLiteral(" DESC"));
}

namespace {
data::Dataset* gridTable(const TDBGrid* grid) {
    data::Dataset* ds = grid ? grid->DataSource() : nullptr;
    return ds && ds->isTable() ? ds : nullptr;
}
} // namespace

void SaveGridIndex(const TDBGrid* grid, QString& indexName, QString& indexFields) {
    if (data::Dataset* t = gridTable(grid)) {
        indexName = t->IndexName();
        indexFields = t->IndexFieldNames();
    }
}

void RestoreGridIndex(const TDBGrid* grid, const QString& indexName, const QString& indexFields) {
    data::Dataset* t = gridTable(grid);
    if (!t) return;
    // Name and field list exclude each other: the one that was set comes back.
    if (!indexName.isEmpty()) {
        if (t->IndexName() != indexName) t->setIndexName(indexName);
    } else if (t->IndexFieldNames() != indexFields || !t->IndexName().isEmpty()) {
        t->setIndexFieldNames(indexFields);
    }
}

void CheckNavigatorEditButton(TDBNavigator* navigator) {
    if (!navigator || !navigator->DataSource()) return;
    navigator->UpdateButtons();
    data::Dataset* ds = navigator->DataSource();
    navigator->button(TNavigateBtn::nbEdit)->setEnabled(ds->Active() && ds->RecordCount() > 0);
}

void Zuerst_Speichern(bool DoAbort) {
    platform::showInformation(
        TranslateString(QStringLiteral("Sie müssen die geänderten Daten zuerst speichern!")));
    if (DoAbort) throw data::Abort();
}

bool DatenLoeschen() {
    return platform::askYesNo(
        TranslateString(QStringLiteral("Möchten Sie die bereits eingelesenen Daten löschen?")));
}

void FormAsDialog(QWidget* form) {
    if (!form) return;
    form->setWindowFlags((form->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog |
                         Qt::MSWindowsFixedSizeDialogHint);
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect r = form->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        form->move(r.topLeft());
    }
}

QRect PlaceFrameInside(QRect frame, const QSize& minimum, const QRect& avail) {
    frame.setSize(frame.size().boundedTo(avail.size()).expandedTo(minimum));
    if (avail.contains(frame)) return frame;
    if (frame.width() <= avail.width() && frame.height() <= avail.height()) {
        // Shifted in as little as possible.
        frame.moveLeft(qBound(avail.left(), frame.left(), avail.right() - frame.width() + 1));
        frame.moveTop(qBound(avail.top(), frame.top(), avail.bottom() - frame.height() + 1));
    } else {
        frame.moveCenter(avail.center());
        frame.moveTopLeft(QPoint(qMax(frame.left(), avail.left()), qMax(frame.top(), avail.top())));
    }
    return frame;
}

bool PlausibleFrameMargins(const QMargins& m) {
    // A frame is a few pixels wide: anything else is not a frame (a window
    // not framed yet can report its frame as 1 x 1 at its corner).
    for (const int v : {m.left(), m.top(), m.right(), m.bottom()})
        if (v < 0 || v > kMaxFrameMargin) return false;
    return true;
}

QMargins FrameMargins(const QRect& frame, const QRect& inner) {
    const QMargins m(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                     frame.bottom() - inner.bottom());
    return PlausibleFrameMargins(m) ? m : QMargins();
}

namespace {

WindowSystemForTesting& playedWindowSystem() {
    static WindowSystemForTesting answers;
    return answers;
}

QMargins& learnedFrame() {
    static QMargins frame;
    return frame;
}

} // namespace

WindowFit::WindowFit(QWidget* window, const QMargins& standIn, Minimum minimum)
    : QObject(window), window_(window), minimum_(std::move(minimum)), placement_(standIn) {
    setObjectName(QLatin1String(kName));
    window->installEventFilter(this);
}

WindowFit* WindowFit::of(QWidget* window) {
    return dynamic_cast<WindowFit*>(
        window->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
}

void WindowFit::place() {
    const QRect avail = AvailableArea(window_);
    if (avail.isEmpty()) return;
    const QMargins told = FrameMargins(window_);
    if (minimum_) window_->setMinimumSize(minimum_(avail, placement_.frameFor(told)));
    const QRect inside = placement_.place(window_->geometry(), told, window_->minimumSize(), avail);
    if (window_->isMaximized() || window_->isFullScreen()) return;
    LearnWindowFrame(told);
    if (inside == window_->geometry()) return;
    // A place kept inside the screen is not one the program chose: a dialog
    // that was not moved is centred again on its next show.
    const bool chosen = window_->testAttribute(Qt::WA_Moved);
    window_->setGeometry(inside);
    if (!chosen && qobject_cast<QDialog*>(window_)) window_->setAttribute(Qt::WA_Moved, false);
}

bool WindowFit::framedAnew() const {
    return !window_->isMaximized() && !window_->isFullScreen() &&
           placement_.needsPlacing(FrameMargins(window_));
}

void WindowFit::placeWhenFramed() {
    if (!framedAnew()) return;
    // While the window manager frames a new window, the window system reports
    // passing places with the frame (the window's first size at the screen's
    // corner, before the frame went where the window was put): a dialog that
    // stands where it was centred is centred over its window again, not
    // shifted in from such a place.
    centreOverOwner();
    place();
}

void WindowFit::centreOverOwner() {
    if (!qobject_cast<QDialog*>(window_) || window_->testAttribute(Qt::WA_Moved)) return;
    const QWidget* owner = window_->parentWidget() ? window_->parentWidget()->window() : nullptr;
    const QRect over = owner && owner->isVisible() ? owner->geometry() : AvailableArea(window_);
    if (over.isEmpty()) return;
    // A size below the dialog's smallest is one of those passing reports.
    QRect inside(window_->pos(), window_->size().expandedTo(window_->minimumSize()));
    inside.moveCenter(over.center());
    if (inside == window_->geometry()) return;
    window_->setGeometry(inside);
    window_->setAttribute(Qt::WA_Moved, false);
}

void WindowFit::shown() {
    if (window_->isMaximized() || window_->isFullScreen()) return;
    // Qt centres a dialog the program did not move as its show begins, at the
    // size it has then and by a frame it guesses; the dialog may size itself
    // after that (a progress box, a form filling itself).
    centreOverOwner();
    place();
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        placeWhenFramed();
        break;
    case QEvent::Paint:
        // Not while the window paints: once it is done.
        if (!queued_ && framedAnew()) {
            queued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    queued_ = false;
                    placeWhenFramed();
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return false;
}

QMargins FrameMargins(const QWidget* window) {
    if (playedWindowSystem().toldFrame) return playedWindowSystem().toldFrame(window);
    return FrameMargins(window->frameGeometry(), window->geometry());
}

QRect AvailableArea(const QWidget* window) {
    if (playedWindowSystem().toldFrame) return playedWindowSystem().available;
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins LearnedWindowFrame() {
    return learnedFrame();
}

void LearnWindowFrame(const QMargins& frame) {
    if (!frame.isNull() && PlausibleFrameMargins(frame)) learnedFrame() = frame;
}

void setWindowSystemForTesting(const WindowSystemForTesting& answers) {
    playedWindowSystem() = answers;
    learnedFrame() = QMargins();
}

void FitIntoScreen(QWidget* window) {
    if (!window || !window->isWindow()) return;
    WindowFit* fit = WindowFit::of(window);
    // A window without a frame gets none from the others.
    if (!fit)
        fit = new WindowFit(window, window->windowFlags().testFlag(Qt::FramelessWindowHint) ? QMargins()
                                                                                            : LearnedWindowFrame());
    fit->shown();
}

bool CompareFieldValue(data::Dataset& dataset, const QString& fieldName) {
    data::Field* f = dataset.FindField(fieldName);
    if (!f) return true;
    return f->NewValue() == f->OldValue();
}

bool HasSchussChanges(data::Dataset& dataset, int n) {
    const QString s = QString::number(n);
    for (const char* prefix : {"R", "T", "X", "Y"})
        if (!CompareFieldValue(dataset, QLatin1String(prefix) + s)) return true;
    return false;
}

void EmptyTable(const QString& tableName, int bewerbId) {
    if (!DM1) throw data::DbError(QStringLiteral("Keine Datenbank geöffnet."));
    data::Connection& c = DM1->IBODatabase;
    const data::TableInfo& t = c.schema().table(tableName); // refuses names the database does not know
    if (t.isView) throw data::DbError(QStringLiteral("%1 ist keine Tabelle.").arg(tableName));
    c.execute(QStringLiteral("delete from ") + data::sql::quoted(t.name) + QStringLiteral(" where bewerb_id = :B"),
              {{QStringLiteral("B"), bewerbId}});
}

void SetGridFocus(TDBGrid* grid) {
    if (!grid) return;
    grid->setFocus();
    grid->setReadOnly(false);
    data::DatasetModel* m = grid->gridModel();
    int column = -1;
    for (int i = 0; i < m->columnCount() && column < 0; ++i)
        if (const int logical = grid->horizontalHeader()->logicalIndex(i); !grid->isColumnHidden(logical))
            column = logical;
    if (column < 0) return;
    data::Dataset* ds = grid->DataSource();
    const int row = ds && ds->currentRow() >= 0 ? ds->currentRow() : 0;
    const QModelIndex index = m->index(row, column);
    if (!index.isValid()) return;
    grid->setCurrentIndex(index);
    grid->edit(index);
}

void KeyZehner(QLineEdit* sender, QChar& key) {
    if (!ZelvoConfig || !sender) return;
    const QString zehner = ZelvoConfig->GetZehner();
    if (zehner.isEmpty() || zehner != QString(key)) return;
    key = QChar();
    sender->setText(QStringLiteral("10"));
}
