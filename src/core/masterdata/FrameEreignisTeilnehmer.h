#pragma once
// The event participant list: the events in a grid whose "Bezeichnung"
// column carries a check mark per event (kept in memory only), and the list
// of the members linked to any ticked event.
#include "core/widgets/FrameStandard.h"

#include <QList>
#include <QSet>

class QToolBar;
class QToolButton;
class TDBGrid;
class TDBNavigator;

class TfrmFrameEreignisTeilnehmer : public TfrmFrameStandard {
    Q_OBJECT
public:
    explicit TfrmFrameEreignisTeilnehmer(QWidget* parent = nullptr);

    QToolBar* ToolBar;
    TDBNavigator* DBNavigator;
    QToolButton* ToolButtonDRUCKEN;
    TDBGrid* DBGridEREIGNISSE;

    void InitStatus(QStatusBar* StatusBar) override;
    void Drucken();
    // The ticked events' ids in the order of the grid.
    QList<int> GetEreignisse() const;
    bool Markiert(int ereignisId) const { return marks_.contains(ereignisId); }
    void SetMarkiert(int ereignisId, bool on);

private:
    class CheckDelegate;
    QSet<int> marks_;
    bool connected_ = false;
};
