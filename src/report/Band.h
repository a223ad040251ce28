#pragma once
// Bands: horizontal strips of a report that print as a whole, never split
// across pages. Groups: runs of records with the same key, each opened by its
// header bands and closed by its footer bands.
#include "report/Elements.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace report {

class Group;
class Report;

enum class BandType { Title, PageHeader, ColumnHeader, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

class Band {
public:
    // print starts as isVisible(); the hook may set the height, change elements
    // or clear print to leave the band out for this record.
    using Hook = std::function<void(Band& self, bool& print)>;
    using AfterHook = std::function<void(Band& self)>;

    Band(Report& report, BandType type, double height, Group* group);
    ~Band();
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    Report& report() const { return report_; }
    BandType type() const { return type_; }
    Group* group() const { return group_; }

    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    double height() const { return height_; }
    void setHeight(double height) { height_ = height; }
    // Width of the band: the page between the margins.
    double width() const;
    bool isVisible() const { return visible_; }
    void setVisible(bool visible) { visible_ = visible; }

    // The band grows to the bottom of its lowest printed element.
    void setAutoHeight(bool on) { autoHeight_ = on; }
    // A page break before the band (unless the page holds nothing else yet) or after it.
    void setNewPageBefore(bool on) { newPageBefore_ = on; }
    void setNewPageAfter(bool on) { newPageAfter_ = on; }
    // Group headers only (on by default): moves to the next page when the first
    // detail band would not fit below it.
    void setKeepWithNext(bool on) { keepWithNext_ = on; }
    // Page and column headers only: also on the first page (default on).
    void setPrintOnFirstPage(bool on) { printOnFirstPage_ = on; }

    void setBeforePrint(Hook hook) { beforePrint_ = std::move(hook); }
    void setAfterPrint(AfterHook hook) { afterPrint_ = std::move(hook); }

    // Where the band went on its last print: page (1-based) and top in page units.
    int printedPage() const { return printedPage_; }
    double printedTop() const { return printedTop_; }

    Label& addLabel(const QRectF& geometry, const QString& text);
    FieldText& addField(const QRectF& geometry, const QString& field);
    NumberCell& addNumber(const QRectF& geometry, const QString& field, int decimals = 0);
    NumberCell& addAggregate(const QRectF& geometry, NumberCell::Aggregate aggregate, const QString& field = {},
                             int decimals = 0);
    SystemText& addSystemText(const QRectF& geometry, const QString& pattern);
    ImageElement& addImage(const QRectF& geometry, const QImage& image = {});
    LineElement& addLine(const QRectF& geometry, LineElement::Direction direction = LineElement::Direction::Horizontal);
    FrameElement& addFrame(const QRectF& geometry);
    EllipseElement& addEllipse(const QRectF& geometry);
    CustomElement& addCustom(const QRectF& geometry, CustomElement::Draw draw);

    QList<Element*> elements() const;
    // First element of that name, case ignored by default; nullptr when none.
    Element* element(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    template <class T> T* elementAs(const QString& name) const { return dynamic_cast<T*>(element(name)); }

private:
    friend class detail::Engine;
    template <class T, class... A> T& add(A&&... args);

    Report& report_;
    BandType type_;
    Group* group_;
    QString name_;
    double height_;
    bool visible_ = true;
    bool autoHeight_ = false;
    bool newPageBefore_ = false;
    bool newPageAfter_ = false;
    bool keepWithNext_;
    bool printOnFirstPage_ = true;
    Hook beforePrint_;
    AfterHook afterPrint_;
    std::vector<std::unique_ptr<Element>> elements_;
    int printedPage_ = 0;
    double printedTop_ = 0;
};

class Group {
public:
    using KeyFunction = std::function<QVariant(Report& report)>;
    using Hook = std::function<void(Group& self)>;

    Group(Report& report, KeyFunction key);
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    Report& report() const { return report_; }
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    Band& addHeader(double height, const QString& name = {});
    Band& addFooter(double height, const QString& name = {});
    QList<Band*> headers() const;
    QList<Band*> footers() const;

    // Every group after the first starts on a new page.
    void setNewPageBefore(bool on) { newPageBefore_ = on; }
    // A page break after the group's footers.
    void setNewPageAfter(bool on) { newPageAfter_ = on; }
    // The headers print again at the top of each page the group continues on.
    void setRepeatHeader(bool on) { repeatHeader_ = on; }
    // Called when a group starts (before its headers) and after it ends (after its footers).
    void setOnBegin(Hook hook) { onBegin_ = std::move(hook); }
    void setOnEnd(Hook hook) { onEnd_ = std::move(hook); }

    // Key of the current group (in footers: of the group being closed).
    QVariant key() const { return key_; }
    // Records of the current group printed so far.
    int recordCount() const { return recordCount_; }
    // 1-based number of the current group within the enclosing group (within the report for the outermost).
    int number() const { return number_; }
    // True while the headers print again on a continuation page.
    bool isRepeating() const { return repeating_; }

private:
    friend class detail::Engine;
    Report& report_;
    KeyFunction keyFunction_;
    QString name_;
    std::vector<std::unique_ptr<Band>> headers_;
    std::vector<std::unique_ptr<Band>> footers_;
    bool newPageBefore_ = false;
    bool newPageAfter_ = false;
    bool repeatHeader_ = false;
    Hook onBegin_;
    Hook onEnd_;
    QVariant key_;
    int recordCount_ = 0;
    int number_ = 0;
    bool open_ = false;
    bool repeating_ = false;
};

} // namespace report
