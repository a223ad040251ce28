/*
 * Shows the rows of DM1->TEreignis in a grid, lets the user tick some of them and prints a list
 * for the ticked ones. The ticks live in marks_ under the EREIGNIS_ID, so they stay with their
 * event when its row number changes. CheckDelegate draws each box from Markiert and writes clicks
 * back through SetMarkiert; Drucken collects the ids with GetEreignisse and hands them to the
 * report. InitStatus has to run before the grid can show anything, since the constructor attaches
 * no dataset.
 */
#include "core/masterdata/FrameEreignisTeilnehmer.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/printing/ReportEreignisTeilnehmer.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// The check box in front of an event's name; a click on it (or the space
// key) ticks or unticks the event.
class TfrmFrameEreignisTeilnehmer::CheckDelegate : public QStyledItemDelegate {
public:
    explicit CheckDelegate(TfrmFrameEreignisTeilnehmer* frame) : QStyledItemDelegate(frame), frame_(frame) {}

    // The tick is read from the frame's marks at every paint, because the dataset has no field for
    // it.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->features |= QStyleOptionViewItem::HasCheckIndicator;
        option->checkState = frame_->Markiert(idOf(index)) ? Qt::Checked : Qt::Unchecked;
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        bool toggle = false;
        if (event->type() == QEvent::MouseButtonRelease) {
            // The box is measured on a copy that went through initStyleOption, as the style
            // reserves room for a check indicator only when HasCheckIndicator is set. With the
            // bare option the hit test would have no box to compare with.
            QStyleOptionViewItem o = option;
            initStyleOption(&o, index);
            const QWidget* w = option.widget;
            const QRect box = (w ? w->style() : QApplication::style())
                                  ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, w);
            toggle = box.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::KeyPress) {
            toggle = static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
        }
        // Everything else goes to the base class, so a click beside the box still acts as in an
        // ordinary cell. The true returned further down tells the view that the event is used up.
        if (!toggle) return QStyledItemDelegate::editorEvent(event, model, option, index);
        const int id = idOf(index);
        frame_->SetMarkiert(id, !frame_->Markiert(id));
        return true;
    }

private:
    // Takes the grid's row number as the row number in TEreignis, so the grid must show that
    // dataset row for row.
    int idOf(const QModelIndex& index) const {
        data::Dataset& e = DM1->TEreignis;
        return e.valueAt(index.row(), e.FieldByName("EREIGNIS_ID").Index()).toInt();
    }
    TfrmFrameEreignisTeilnehmer* frame_;
};

TfrmFrameEreignisTeilnehmer::TfrmFrameEreignisTeilnehmer(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameEreignisTeilnehmer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    DBNavigator = new TDBNavigator(ToolBar);
    DBNavigator->setObjectName(QStringLiteral("DBNavigator"));
    DBNavigator->setVisibleButtons({TNavigateBtn::nbFirst, TNavigateBtn::nbPrior, TNavigateBtn::nbNext,
                                    TNavigateBtn::nbLast, TNavigateBtn::nbRefresh});
    ToolBar->addWidget(DBNavigator);
    ToolBar->addSeparator();
    ToolButtonDRUCKEN = new QToolButton(ToolBar);
    ToolButtonDRUCKEN->setObjectName(QStringLiteral("ToolButtonDRUCKEN"));
    ToolButtonDRUCKEN->setText(QStringLiteral("Ereignisteilnehmer Drucken"));
    ToolButtonDRUCKEN->setToolButtonStyle(Qt::ToolButtonTextOnly);
    ToolBar->addWidget(ToolButtonDRUCKEN);
    layout->addWidget(ToolBar);
    DBGridEREIGNISSE = new TDBGrid(this);
    DBGridEREIGNISSE->setObjectName(QStringLiteral("DBGridEREIGNISSE"));
    DBGridEREIGNISSE->setReadOnly(true);
    // Column 0 is BEZEICHNUNG by the order given in InitStatus; another order there would put the
    // boxes on another field. The view does not own its delegate, the frame does as its parent.
    DBGridEREIGNISSE->setItemDelegateForColumn(0, new CheckDelegate(this));
    layout->addWidget(DBGridEREIGNISSE, 1);
}

void TfrmFrameEreignisTeilnehmer::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    data::Dataset& e = DM1->TEreignis;
    if (!e.Active()) e.Open();
    DBNavigator->setDataSource(&e);
    DBGridEREIGNISSE->setDataSource(&e);
    DBGridEREIGNISSE->setColumns(
        {QStringLiteral("BEZEICHNUNG"), QStringLiteral("DATUM_VON"), QStringLiteral("DATUM_BIS")});
    for (const auto& [field, title] : {std::pair{"BEZEICHNUNG", "Bezeichnung"}, std::pair{"DATUM_VON", "Von"},
                                       std::pair{"DATUM_BIS", "Bis"}})
        if (data::Field* f = e.FindField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromLatin1(title));
    // A second connect would make one click run Drucken twice, while the steps above can be
    // repeated at each call.
    if (connected_) return;
    connected_ = true;
    connect(ToolButtonDRUCKEN, &QToolButton::clicked, this, &TfrmFrameEreignisTeilnehmer::Drucken);
}

void TfrmFrameEreignisTeilnehmer::SetMarkiert(int ereignisId, bool on) {
    if (on)
        marks_.insert(ereignisId);
    else
        marks_.remove(ereignisId);
    // No data changed, so no dataset signal redraws the grid; the repaint is asked for here.
    DBGridEREIGNISSE->viewport()->update();
}

QList<int> TfrmFrameEreignisTeilnehmer::GetEreignisse() const {
    // The rows are read where they are: the current event stays current.
    QList<int> out;
    data::Dataset& e = DM1->TEreignis;
    if (!e.Active()) return out;
    const int field = e.FieldByName("EREIGNIS_ID").Index();
    // Walking the rows instead of marks_ gives the grid's order, which a QSet lacks, and leaves
    // out marks whose event is gone. With marks 7, 3 and 9 and rows 3, 5, 7 the result is 3, 7.
    for (int r = 0; r < e.RecordCount(); ++r)
        if (const int id = e.valueAt(r, field).toInt(); marks_.contains(id)) out.append(id);
    return out;
}

void TfrmFrameEreignisTeilnehmer::Drucken() {
    const QList<int> ids = GetEreignisse();
    // Also reached when TEreignis is closed, since GetEreignisse then returns an empty list.
    if (ids.isEmpty()) {
        platform::showInformation(
            TranslateString(QStringLiteral("Sie müssen mindestens ein Ereignis auswählen!")));
        return;
    }
    StandardList l = BuildEreignisTeilnehmer(ids);
    RunStandardList(l, ZelvoConfig->GetVorschau());
}
