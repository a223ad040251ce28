/*
 * Lays out bands into recorded pages and sends the result to a preview or a printer. Report::Impl
 * keeps the definition, the last prepared pages and the state of a running layout; prepare()
 * builds a fresh Engine on it, and the pages it returns replace the old ones. The engine reads the
 * row source record by record, opens and closes groups as their keys change, and breaks pages as
 * the bands fill them. Hooks and key functions get the Report during that work and read the
 * current record, page and date from the shared Impl, so the engine must update those values
 * before it calls them.
 */
#include "report/Report.h"

#include "platform/Clock.h"
#include "report/DisplayList.h"
#include "report/PreviewDialog.h"
#include "report/PrintFailures.h"
#include "report/ReportInternal.h"
#include "report/Units.h"

#include <QHash>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSet>
#include <QtMath>

namespace report {

struct Report::Impl {
    QString title;
    PageSetup setup;
    QMarginsF margins{10, 10, 10, 10};
    QFont defaultFont = reportFont(QStringLiteral("DejaVu Sans"), 10);
    std::vector<std::unique_ptr<Band>> bands;
    std::vector<std::unique_ptr<Group>> groups;
    // The source in use. It is the caller's object, or the one ownedSource holds; both
    // setRowSource overloads set the two together.
    RowSource* source = nullptr;
    std::unique_ptr<RowSource> ownedSource;
    Hook beforePrint, pageStarting, afterPrint;
    QPrinter* printer = nullptr;
    bool printDialog = false;
    bool htmlExport = false;
    PreparedReport prepared;

    // State of a layout in progress, read by hooks and elements.
    bool layingOut = false;
    // Still 0 while the beforePrint hook runs, since the first page starts after it.
    int pageNumber = 0;
    int recordNumber = 0;
    QDateTime printDate;
    // Footers and the summary print after the row source has moved past the
    // record they close, so the fields read so far are kept from that record.
    bool snapshotActive = false;
    // While set, Report::value notes each field name it is asked for in seenFields, which tells
    // takeSnapshot what to copy.
    bool trackFields = false;
    QHash<QString, QVariant> snapshot;
    QSet<QString> seenFields;
};

namespace detail {

// Serves a single run: the band lists and aggregates_ are filled by appending and not cleared, so
// prepare() makes a new one each time.
class Engine {
public:
    Engine(Report& report, Report::Impl& d) : r_(report), d_(d) {}
    PreparedReport run();

private:
    // The painter stays open past the end of its page when there are deferred texts, because these
    // need the total page count, known after the last page.
    struct Page {
        std::unique_ptr<QPainter> painter;
        std::vector<DeferredText> deferred;
    };
    // The running values of a number cell from before a record was counted, to be put back if the
    // record prints nothing.
    struct Aggregate {
        NumberCell* cell;
        double sum, min, max;
        int count;
    };

    void collect();
    bool evaluate(Band& band, double& height, std::vector<Element*>& printed);
    void place(Band& band, double top, double height, const std::vector<Element*>& printed, bool clip);
    bool printFlow(Band& band, double keepExtra = 0);
    bool printTop(Band& band);
    // A page holding just headers is unused, so a break asked for there leaves no page without
    // content. A title counts as content although it lies above topEnd_.
    bool pageUsed() const { return y_ > topEnd_ + 1e-6 || titleOnPage_; }
    double limit() const;
    void startPage();
    void finishPage();
    void newPage() {
        finishPage();
        startPage();
    }
    void openGroups(int level, const QList<QVariant>& keys);
    void closeGroups(int level);
    double keepExtra(int groupIndex, int headerIndex) const;
    void takeSnapshot();
    void resetAggregates(const std::function<bool(Band&)>& inScope);

    Report& r_;
    Report::Impl& d_;
    QSizeF pageSize_;
    QRectF body_;
    QList<Band*> titles_, pageHeaders_, columnHeaders_, details_, summaries_, pageFooters_;
    std::vector<NumberCell*> aggregates_;
    bool needSnapshot_ = false;

    // The order of these members matters when a hook throws: they are destroyed from the bottom
    // up, so the painters in pages_ go before the recorder whose pages they paint on.
    std::unique_ptr<Recorder> recorder_;
    std::vector<std::unique_ptr<Page>> pages_;
    Page* page_ = nullptr;
    std::unique_ptr<PaintContext> context_;
    double y_ = 0;
    // Where the page's headers, titles and repeated group headers end; flow bands start here.
    double topEnd_ = 0;
    bool titleOnPage_ = false;
    // A wanted break waits here until another flow band really prints, so a break after the last
    // band adds no empty page.
    bool pendingBreak_ = false;
};

// Sorts the bands by type, keeping the order in which they were added. Group bands are left out
// because openGroups and closeGroups reach them through their group, but their number cells are
// gathered with the others.
void Engine::collect() {
    for (const auto& b : d_.bands) {
        switch (b->type()) {
        case BandType::Title: titles_.append(b.get()); break;
        case BandType::PageHeader: pageHeaders_.append(b.get()); break;
        case BandType::ColumnHeader: columnHeaders_.append(b.get()); break;
        case BandType::Detail: details_.append(b.get()); break;
        case BandType::Summary: summaries_.append(b.get()); break;
        case BandType::PageFooter: pageFooters_.append(b.get()); break;
        case BandType::GroupHeader:
        case BandType::GroupFooter: break;
        }
    }
    // Copies of field values are needed where bands print after the source has moved on: summaries
    // and group footers.
    needSnapshot_ = !summaries_.isEmpty();
    for (const auto& g : d_.groups)
        if (!g->footers_.empty()) needSnapshot_ = true;
    for (Band* b : r_.bands())
        for (Element* e : b->elements())
            if (auto* n = dynamic_cast<NumberCell*>(e); n && n->aggregate() != NumberCell::Aggregate::None)
                aggregates_.push_back(n);
}

// Decides whether a band prints, which of its elements do, and how high it gets; height and
// printed are valid when it returns true. The hook runs even for a band with visible_ off, as
// print merely starts from that flag. With a height of 20, an element at top 5 whose text grows
// from 10 to 30 makes the band 35 high.
bool Engine::evaluate(Band& band, double& height, std::vector<Element*>& printed) {
    bool print = band.visible_;
    if (band.beforePrint_) band.beforePrint_(band, print);
    if (!print) return false;
    printed.clear();
    for (const auto& e : band.elements_)
        if (e->prepare()) printed.push_back(e.get());
    height = qMax(0.0, band.height_);
    for (Element* e : printed) {
        if (band.autoHeight_) height = qMax(height, e->geometry().bottom());
        // A growing text takes the band down with it.
        if (e->printedHeight() > e->height()) height = qMax(height, e->top() + e->printedHeight());
    }
    return true;
}

// Element positions are relative to the band, so they are shifted by the left margin and by top.
// Nothing is measured here: height and printed must come from evaluate().
void Engine::place(Band& band, double top, double height, const std::vector<Element*>& printed, bool clip) {
    QPainter& p = context_->painter();
    // A band taller than the room left (only on an otherwise empty page) is cut off above the footer.
    const bool cut = clip && top + height > limit();
    if (cut) {
        p.save();
        p.setClipRect(QRectF(0, top, pageSize_.width(), qMax(0.0, limit() - top)));
    }
    for (Element* e : printed) {
        QRectF r = e->geometry().translated(body_.left(), top);
        r.setHeight(e->printedHeight());
        e->draw(*context_, r);
    }
    if (cut) {
        // restore() also takes back pens and fonts set while the elements drew, so the context is
        // told to forget in the same step.
        p.restore();
        context_->forget();
    }
    // Set before the callers run afterPrint_, so that hook can already ask where the band landed.
    band.printedPage_ = d_.pageNumber;
    band.printedTop_ = top;
}

// The lowest y a flow band may reach. Footers are counted with their set height_ and visible_, as
// their hooks run later, in finishPage. With a page height of 1000, a bottom margin of 50 and
// footers of 20 and 30, the limit is 900.
double Engine::limit() const {
    double reserve = 0;
    for (Band* f : pageFooters_)
        if (f->visible_) reserve += qMax(0.0, f->height_);
    return pageSize_.height() - fromMm(d_.margins.bottom()) - reserve;
}

// Prints a band at y_, on a new page if need be. The band is evaluated before any break, because
// its height decides about the break and a band that does not print must leave pendingBreak_ for
// the next one. extra is room that must remain below the band but is not used up by it.
bool Engine::printFlow(Band& band, double extra) {
    double height = 0;
    std::vector<Element*> printed;
    if (!evaluate(band, height, printed)) return false;
    if (pendingBreak_ || band.newPageBefore_) {
        if (pageUsed()) newPage();
        // Cleared even when the page was unused: the band then already stands at the top of a
        // page, which fulfils the break.
        pendingBreak_ = false;
    }
    // With y_ 700, height 60, extra 40 and a limit of 780, 800 is too far and the band moves on.
    // On an unused page a new one would give no more room, so the band stays and place() cuts it.
    // The small tolerance keeps rounding from breaking a page that is exactly full.
    if (y_ + height + extra > limit() + 1e-6 && pageUsed()) newPage();
    place(band, y_, height, printed, true);
    y_ += height;
    if (band.newPageAfter_) pendingBreak_ = true;
    if (band.afterPrint_) band.afterPrint_(band);
    return true;
}

// Like printFlow but without page breaks: it runs from within startPage, where a break would start
// a page inside the start of another.
bool Engine::printTop(Band& band) {
    double height = 0;
    std::vector<Element*> printed;
    if (!evaluate(band, height, printed)) return false;
    place(band, y_, height, printed, true);
    y_ += height;
    if (band.newPageAfter_) pendingBreak_ = true;
    if (band.afterPrint_) band.afterPrint_(band);
    return true;
}

void Engine::resetAggregates(const std::function<bool(Band&)>& inScope) {
    for (NumberCell* n : aggregates_)
        if (inScope(n->band())) n->resetAggregate();
}

// Opens the next page and prints its top: page headers, titles on page one, column headers, then
// the headers of groups that continue. The number, the context and y_ must be set before the first
// hook or band runs, since these use them.
void Engine::startPage() {
    d_.pageNumber = int(pages_.size()) + 1;
    auto page = std::make_unique<Page>();
    page->painter = std::make_unique<QPainter>(recorder_->addPage());
    page->painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                  QPainter::SmoothPixmapTransform);
    // The context works on this page's painter and deferred list. Page objects are held by
    // pointer, so both stay in place while pages_ grows.
    context_ = std::make_unique<PaintContext>(*page->painter, d_.pageNumber, d_.printDate, page->deferred);
    page_ = page.get();
    pages_.push_back(std::move(page));
    y_ = body_.top();
    titleOnPage_ = false;
    resetAggregates([](Band& b) { return b.type() == BandType::PageHeader || b.type() == BandType::PageFooter; });

    if (d_.pageStarting) d_.pageStarting(r_);
    const bool firstPage = d_.pageNumber == 1;
    for (Band* b : pageHeaders_)
        if (!firstPage || b->printOnFirstPage_) printTop(*b);
    if (firstPage)
        for (Band* b : titles_) titleOnPage_ = printTop(*b) || titleOnPage_;
    for (Band* b : columnHeaders_)
        if (!firstPage || b->printOnFirstPage_) printTop(*b);
    // A group becomes open_ after its headers have printed, so a break among those headers does
    // not print them twice. repeating_ is set during the repeat, to tell it from the group's first
    // header.
    for (const auto& g : d_.groups) {
        if (!g->open_ || !g->repeatHeader_) continue;
        g->repeating_ = true;
        for (const auto& h : g->headers_) printTop(*h);
        g->repeating_ = false;
    }
    topEnd_ = y_;
}

// Prints the footers and closes the page. All are evaluated first, because their total height
// gives the start: with a page height of 1000, a margin of 50 and footers of 20 and 30, they go to
// 900 and 920 and end at 950.
void Engine::finishPage() {
    struct Footer {
        Band* band;
        double height;
        std::vector<Element*> printed;
    };
    std::vector<Footer> footers;
    double total = 0;
    for (Band* b : pageFooters_) {
        Footer f{b, 0, {}};
        if (!evaluate(*b, f.height, f.printed)) continue;
        total += f.height;
        footers.push_back(std::move(f));
    }
    double y = pageSize_.height() - fromMm(d_.margins.bottom()) - total;
    for (auto& f : footers) {
        place(*f.band, y, f.height, f.printed, false);
        y += f.height;
        if (f.band->afterPrint_) f.band->afterPrint_(*f.band);
    }
    // With deferred texts the painter is left open; run() draws them and ends it.
    if (page_->deferred.empty()) {
        page_->painter->end();
        page_->painter.reset();
    }
    context_.reset();
    page_ = nullptr;
}

// The room a header needs below it so that it does not stand alone at the foot of a page: the
// later headers of its group, those of the inner groups, and the first visible detail band. A
// header of 20 followed by an inner header of 15 and a detail of 10 gets 25, so it moves on unless
// 45 fit.
double Engine::keepExtra(int groupIndex, int headerIndex) const {
    double extra = 0;
    for (int i = groupIndex; i < int(d_.groups.size()); ++i) {
        const auto& headers = d_.groups[i]->headers_;
        for (int h = i == groupIndex ? headerIndex + 1 : 0; h < int(headers.size()); ++h)
            if (headers[h]->visible_) extra += headers[h]->height_;
    }
    for (Band* b : details_)
        if (b->visible_) return extra + b->height_;
    return extra;
}

// Starts the group at level and all groups inside it, outermost first. Key, counters and
// aggregates are renewed before onBegin_ and the headers, which may read them.
void Engine::openGroups(int level, const QList<QVariant>& keys) {
    for (int i = level; i < int(d_.groups.size()); ++i) {
        Group& g = *d_.groups[i];
        g.key_ = keys[i];
        g.recordCount_ = 0;
        // Numbers count within the enclosing group: when the second of two groups changes, its
        // number goes from 2 to 3; when the first changes, it goes up by one and the second
        // restarts at 1.
        g.number_ = i == level ? g.number_ + 1 : 1;
        resetAggregates([&g](Band& b) { return b.group() == &g; });
        if (g.onBegin_) g.onBegin_(g);
        // Not for the first record, whose group already begins on the first page.
        if (g.newPageBefore_ && d_.recordNumber > 1) pendingBreak_ = true;
        for (int h = 0; h < int(g.headers_.size()); ++h) {
            Band& header = *g.headers_[h];
            printFlow(header, header.keepWithNext_ ? keepExtra(i, h) : 0);
        }
        g.open_ = true;
    }
}

// Ends the groups from the innermost out to level, so that inner footers stand above outer ones.
// The source is already on the next record or at its end, hence the snapshot is switched on for
// the footers and onEnd_.
void Engine::closeGroups(int level) {
    d_.snapshotActive = needSnapshot_;
    for (int i = int(d_.groups.size()) - 1; i >= level; --i) {
        Group& g = *d_.groups[i];
        for (const auto& f : g.footers_) printFlow(*f);
        // Cleared after the footers: one that moves to a new page still gets the repeated group
        // header above it.
        g.open_ = false;
        if (g.onEnd_) g.onEnd_(g);
        if (g.newPageAfter_) pendingBreak_ = true;
    }
    d_.snapshotActive = false;
}

// Must run while the source still stands on the record, before next(). Every field asked for so
// far is read again, so the copies belong to one record.
void Engine::takeSnapshot() {
    if (!needSnapshot_ || !d_.source) return;
    for (const QString& f : std::as_const(d_.seenFields)) d_.snapshot[f] = d_.source->value(f);
}

// Runs the whole layout. Page size, body and the band lists are fixed before the beforePrint hook,
// so a band the hook adds with addBand is not in this run.
PreparedReport Engine::run() {
    pageSize_ = d_.setup.sizeUnits();
    body_ = r_.bodyRect();
    recorder_ = std::make_unique<Recorder>(pageSize_);
    collect();

    d_.printDate = platform::now();
    d_.pageNumber = 0;
    d_.recordNumber = 0;
    d_.snapshot.clear();
    d_.seenFields.clear();
    d_.snapshotActive = false;
    d_.trackFields = needSnapshot_;
    for (const auto& g : d_.groups) {
        g->key_ = QVariant();
        g->recordCount_ = g->number_ = 0;
        g->open_ = g->repeating_ = false;
    }
    resetAggregates([](Band&) { return true; });

    if (d_.beforePrint) d_.beforePrint(r_);
    // Read after beforePrint, so that hook may still set the row source.
    RowSource* src = d_.source;
    if (src) src->first();
    startPage();

    std::vector<Aggregate> saved(aggregates_.size());
    const int groupCount = int(d_.groups.size());
    // Without a source the loop runs once, giving a report of fixed content one pass of its bands.
    // An empty source gives no pass: top bands, summaries and page footers still print, group and
    // detail bands do not.
    while (src ? !src->eof() : d_.recordNumber == 0) {
        ++d_.recordNumber;
        QList<QVariant> keys;
        keys.reserve(groupCount);
        // The keys must come from the new record, so they are read while the snapshot is off and
        // before any footer prints.
        for (const auto& g : d_.groups) keys.append(g->keyFunction_ ? g->keyFunction_(r_) : QVariant());
        // The outermost group to restart; groupCount means none. If the second of three groups
        // changes, level is 1: the third and second close, then both open again, even if the
        // third's own key is the same.
        int level = d_.recordNumber == 1 ? 0 : groupCount;
        for (int i = 0; i < groupCount && level == groupCount; ++i)
            if (keys[i] != d_.groups[i]->key_) level = i;
        if (d_.recordNumber > 1 && level < groupCount) closeGroups(level);
        if (level < groupCount) openGroups(level, keys);

        // The record counts into aggregates before its bands print (so a
        // detail band shows totals up to itself) and is taken out again when
        // none of its detail bands printed.
        for (size_t i = 0; i < aggregates_.size(); ++i) {
            NumberCell* n = aggregates_[i];
            // Saved and counted after the groups have changed: closing footers must not include
            // this record, and a new group's reset must not wipe it out.
            saved[i] = {n, n->sum_, n->min_, n->max_, n->count_};
            n->accumulate();
        }
        for (const auto& g : d_.groups) ++g->recordCount_;
        // A report without detail bands, such as one of totals, counts its records as printed and
        // keeps their sums.
        bool printed = details_.isEmpty();
        // The call stands first in the condition so that each detail band gets its turn even after
        // one has printed.
        for (Band* b : details_) printed = printFlow(*b) || printed;
        if (!printed) {
            for (const Aggregate& a : saved) {
                a.cell->sum_ = a.sum;
                a.cell->min_ = a.min;
                a.cell->max_ = a.max;
                a.cell->count_ = a.count;
            }
            // The groups' counts go back with the sums, but recordNumber keeps counting a record
            // that printed nothing.
            for (const auto& g : d_.groups) --g->recordCount_;
        }
        if (!src) break;
        takeSnapshot();
        src->next();
    }
    if (d_.recordNumber > 0) closeGroups(0);
    // The summary sees the last record, as the source is at its end by now.
    d_.snapshotActive = needSnapshot_ && d_.recordNumber > 0;
    for (Band* b : summaries_) printFlow(*b);
    d_.snapshotActive = false;
    finishPage();

    // The page count is known now, so the deferred texts can be filled in: on the second of five
    // pages the pattern is expanded with 2 and 5. Pages without such texts lost their painter in
    // finishPage.
    const int count = int(pages_.size());
    for (int i = 0; i < count; ++i) {
        Page& page = *pages_[i];
        if (page.painter) {
            PaintContext c(*page.painter, i + 1, d_.printDate, page.deferred);
            for (const DeferredText& t : page.deferred)
                drawText(c, t.rect, t.font, t.color, t.flags, expandSystemText(t.pattern, i + 1, count, d_.printDate));
            page.painter->end();
            page.painter.reset();
        }
    }
    // The painters must be gone before the recorder finishes the pages they painted on.
    pages_.clear();
    return PreparedReport(d_.setup, d_.title, recorder_->finish());
}

} // namespace detail

Report::Report(const QString& title) : d(std::make_unique<Impl>()) { d->title = title; }
Report::~Report() = default;

QString Report::title() const { return d->title; }
void Report::setTitle(const QString& title) { d->title = title; }

void Report::setPageSize(QPageSize::PageSizeId id) { d->setup.sizeId = id; }
void Report::setCustomPageSize(const QSizeF& mm) {
    d->setup.sizeId = QPageSize::Custom;
    d->setup.customSizeMm = mm;
}
void Report::setOrientation(QPageLayout::Orientation o) { d->setup.orientation = o; }
void Report::setMargins(const QMarginsF& mm) { d->margins = mm; }
QMarginsF Report::margins() const { return d->margins; }
const PageSetup& Report::pageSetup() const { return d->setup; }
QSizeF Report::pageSize() const { return d->setup.sizeUnits(); }

// The page without its margins, in report units: 210 x 297 mm with margins of 10 gives 190 x 277
// mm, converted. Room for page footers is not taken off here; Engine::limit does that.
QRectF Report::bodyRect() const {
    const QSizeF s = pageSize();
    const QMarginsF& m = d->margins;
    return QRectF(fromMm(m.left()), fromMm(m.top()), s.width() - fromMm(m.left() + m.right()),
                  s.height() - fromMm(m.top() + m.bottom()));
}

QFont Report::defaultFont() const { return d->defaultFont; }
void Report::setDefaultFont(const QFont& font) { d->defaultFont = toReportFont(font); }

// Group bands are refused because they must belong to a group, while a band made here has none.
// The reference stays valid as more bands are added, since each is held by pointer.
Band& Report::addBand(BandType type, double height, const QString& name) {
    if (type == BandType::GroupHeader || type == BandType::GroupFooter)
        throw Error(QStringLiteral("Gruppenbänder entstehen mit addGroup."));
    d->bands.push_back(std::make_unique<Band>(*this, type, height, nullptr));
    d->bands.back()->setName(name);
    return *d->bands.back();
}

Group& Report::addGroup(const QString& keyField) {
    return addGroup([keyField](Report& r) { return r.value(keyField); });
}

// The values form one list as the key, so a change in any of the fields starts a new group.
Group& Report::addGroup(const QStringList& keyFields) {
    return addGroup([keyFields](Report& r) {
        QVariantList key;
        for (const QString& f : keyFields) key.append(r.value(f));
        return QVariant(key);
    });
}

// The order of the calls is the nesting: the first group added is the outermost.
Group& Report::addGroup(Group::KeyFunction key) {
    d->groups.push_back(std::make_unique<Group>(*this, std::move(key)));
    return *d->groups.back();
}

// Plain bands come first, then headers and footers group by group; band() returns the first match
// in this order.
QList<Band*> Report::bands() const {
    QList<Band*> list;
    for (const auto& b : d->bands) list.append(b.get());
    for (const auto& g : d->groups) list += g->headers() + g->footers();
    return list;
}

QList<Band*> Report::bands(BandType type) const {
    QList<Band*> list;
    for (Band* b : bands())
        if (b->type() == type) list.append(b);
    return list;
}

Band* Report::band(const QString& name, Qt::CaseSensitivity cs) const {
    for (Band* b : bands())
        if (b->name().compare(name, cs) == 0) return b;
    return nullptr;
}

QList<Group*> Report::groups() const {
    QList<Group*> list;
    for (const auto& g : d->groups) list.append(g.get());
    return list;
}

// The caller keeps ownership, so the source must live as long as the report uses it. A source
// owned before is destroyed here.
void Report::setRowSource(RowSource* source) {
    d->ownedSource.reset();
    d->source = source;
}

void Report::setRowSource(std::unique_ptr<RowSource> source) {
    d->ownedSource = std::move(source);
    d->source = d->ownedSource.get();
}

void Report::setRowCallback(CallbackRowSource::Fetch fetch, CallbackRowSource::Value value) {
    setRowSource(std::make_unique<CallbackRowSource>(std::move(fetch), std::move(value)));
}

RowSource* Report::rowSource() const { return d->source; }

// The snapshot is asked before the end test, because the last group footers and the summary print
// when the source is at its end. No source, or a source at its end without a kept value, gives an
// invalid QVariant.
QVariant Report::value(const QString& fieldName) const {
    if (!d->source) return {};
    if (d->snapshotActive) {
        const auto it = d->snapshot.constFind(fieldName);
        if (it != d->snapshot.constEnd()) return *it;
    }
    if (d->source->eof()) return {};
    if (d->trackFields) d->seenFields.insert(fieldName);
    return d->source->value(fieldName);
}

int Report::pageNumber() const { return d->pageNumber; }
int Report::recordNumber() const { return d->recordNumber; }
QDateTime Report::printDate() const { return d->printDate; }
bool Report::isLayingOut() const { return d->layingOut; }
// Counts the pages of the last finished layout; while a new one is running this is still the
// earlier result.
int Report::pageCount() const { return d->prepared.pageCount(); }

void Report::setBeforePrint(Hook hook) { d->beforePrint = std::move(hook); }
void Report::setPageStarting(Hook hook) { d->pageStarting = std::move(hook); }
void Report::setAfterPrint(Hook hook) { d->afterPrint = std::move(hook); }

// A hook that calls this during a layout gets an error, as both runs would share the state in
// Impl. The result is assigned after the engine is done, so a failed layout leaves the earlier
// pages in place. The returned reference shows the new pages after the next call.
const PreparedReport& Report::prepare() {
    if (d->layingOut) throw Error(QStringLiteral("Der Bericht wird bereits aufgebaut."));
    d->layingOut = true;
    try {
        detail::Engine engine(*this, *d);
        d->prepared = engine.run();
    } catch (...) {
        // Without this reset every later call would be refused as already running.
        d->layingOut = false;
        d->snapshotActive = false;
        throw;
    }
    d->layingOut = false;
    return d->prepared;
}

const PreparedReport& Report::prepared() const { return d->prepared; }

// Not owned; a null pointer makes run() use its default printer.
void Report::setPrinter(QPrinter* printer) { d->printer = printer; }
void Report::setPrintDialog(bool show) { d->printDialog = show; }
void Report::setHtmlExport(bool on) { d->htmlExport = on; }

namespace {
QPrinter* defaultPrinterForTesting = nullptr;
} // namespace

void setDefaultPrinterForTesting(QPrinter* printer) {
    defaultPrinterForTesting = printer;
}

// Lays out and shows or prints the report. A preview gives true whatever the user does in it;
// printing gives false when the printer dialog is cancelled or the printer fails. Errors other
// than PrinterError, such as those thrown by hooks, go on to the caller.
bool Report::run(bool preview, QWidget* parent) {
    if (preview) {
        prepare();
        if (d->afterPrint) d->afterPrint(*this);
        PreviewDialog dialog(d->prepared, parent);
        dialog.setHtmlExport(d->htmlExport);
        dialog.exec();
        return true;
    }
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = d->printer ? d->printer : defaultPrinterForTesting;
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    // An empty report carrying just setup and title gives the printer its page layout, so the
    // dialog opens with it and no layout work is done if the user cancels.
    PreparedReport(d->setup, d->title, detail::DisplayList{}).applyPageLayout(*printer);
    if (d->printDialog) {
        QPrintDialog dialog(printer, parent);
        if (dialog.exec() != QDialog::Accepted) return false;
    }
    prepare();
    // Runs once the pages are laid out, before they are printed, so it does not tell that printing
    // worked.
    if (d->afterPrint) d->afterPrint(*this);
    try {
        d->prepared.print(*printer);
    } catch (const PrinterError& e) {
        // The list's other outputs do not depend on the printer: the caller
        // goes on to write them, and the failure is told after them.
        notePrintFailure(d->title, e.message());
        return false;
    }
    return true;
}

} // namespace report
