/*
 * Builds the content of report bands and groups. Band creates its elements through one template,
 * add, and owns them; Group does the same for its header and footer bands, which carry a pointer
 * back to the group. The references handed out stay valid as more are added, because the vectors
 * hold pointers to separately allocated objects, and they end with their owner.
 */
#include "report/Band.h"

#include "report/Report.h"

namespace report {

Band::Band(Report& report, BandType type, double height, Group* group)
    : report_(report), type_(type), group_(group), height_(height), keepWithNext_(type == BandType::GroupHeader) {}

Band::~Band() = default;

double Band::width() const { return report_.bodyWidth(); }

// The definition is visible in this file alone, so callers elsewhere go through the typed
// functions below. The element gets this band as its first constructor argument.
template <class T, class... A> T& Band::add(A&&... args) {
    auto e = std::make_unique<T>(*this, std::forward<A>(args)...);
    T& ref = *e;
    elements_.push_back(std::move(e));
    return ref;
}

Label& Band::addLabel(const QRectF& g, const QString& text) { return add<Label>(g, text); }
FieldText& Band::addField(const QRectF& g, const QString& field) { return add<FieldText>(g, field); }
NumberCell& Band::addNumber(const QRectF& g, const QString& field, int decimals) {
    return add<NumberCell>(g, field, decimals);
}
NumberCell& Band::addAggregate(const QRectF& g, NumberCell::Aggregate aggregate, const QString& field, int decimals) {
    // The cell starts as a plain number cell and becomes an aggregate through the second call.
    NumberCell& cell = add<NumberCell>(g, field, decimals);
    cell.setAggregate(aggregate, field);
    return cell;
}
SystemText& Band::addSystemText(const QRectF& g, const QString& pattern) { return add<SystemText>(g, pattern); }
ImageElement& Band::addImage(const QRectF& g, const QImage& image) { return add<ImageElement>(g, image); }
LineElement& Band::addLine(const QRectF& g, LineElement::Direction d) { return add<LineElement>(g, d); }
FrameElement& Band::addFrame(const QRectF& g) { return add<FrameElement>(g); }
EllipseElement& Band::addEllipse(const QRectF& g) { return add<EllipseElement>(g); }
CustomElement& Band::addCustom(const QRectF& g, CustomElement::Draw draw) { return add<CustomElement>(g, std::move(draw)); }

QList<Element*> Band::elements() const {
    QList<Element*> list;
    list.reserve(qsizetype(elements_.size()));
    // The list borrows the pointers; the band keeps ownership.
    for (const auto& e : elements_) list.append(e.get());
    return list;
}

Element* Band::element(const QString& name, Qt::CaseSensitivity cs) const {
    // Names need not be unique; the element added first wins.
    for (const auto& e : elements_)
        if (e->name().compare(name, cs) == 0) return e.get();
    return nullptr;
}

Group::Group(Report& report, KeyFunction key) : report_(report), keyFunction_(std::move(key)) {}
Group::~Group() = default;

Band& Group::addHeader(double height, const QString& name) {
    // Passing this links the band to its group; the order of the calls is the order headers()
    // returns.
    headers_.push_back(std::make_unique<Band>(report_, BandType::GroupHeader, height, this));
    headers_.back()->setName(name);
    return *headers_.back();
}

Band& Group::addFooter(double height, const QString& name) {
    footers_.push_back(std::make_unique<Band>(report_, BandType::GroupFooter, height, this));
    footers_.back()->setName(name);
    return *footers_.back();
}

QList<Band*> Group::headers() const {
    QList<Band*> list;
    for (const auto& b : headers_) list.append(b.get());
    return list;
}

QList<Band*> Group::footers() const {
    QList<Band*> list;
    for (const auto& b : footers_) list.append(b.get());
    return list;
}

} // namespace report
