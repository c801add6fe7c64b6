/*
 * Reads an audit entry's change map into rows of field name and before and after values, and lays
 * them out in a "Changes" card. flatten accepts three shapes of map and keeps the server's key
 * order. format turns each value into text. The constructor builds one row per entry, with a
 * divider between rows, and wraps them in a SectionCard. Each ValueBlock paints its own rounded
 * box, tinted by side, behind its label and text.
 */
#include "screens/audit/changes_card.h"

#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/section_card.h"
#include "widgets/long_text.h"
#include "widgets/text_label.h"

namespace {

const QString kDash = QStringLiteral("—");

// Uses fixed notation with QLocale's shortest precision, so a number never shows in exponent form.
QString numberText(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); }

// A scalar's text, or compact JSON for an object or a list.
QString elementText(const OrderedJson& v) {
  switch (v.type()) {
    case OrderedJson::Type::null: return kDash;
    case OrderedJson::Type::boolean: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case OrderedJson::Type::number: return numberText(v.toDouble());
    case OrderedJson::Type::string: return v.toString();
    case OrderedJson::Type::array:
    case OrderedJson::Type::object: return QString::fromUtf8(v.toJson());
  }
  // Reached only for a type value outside the listed cases.
  return kDash;
}

// Used in place of a before or after side that is not an object. This lets the loops in flatten
// treat both sides the same way.
const OrderedJson& emptyObject() {
  static const OrderedJson empty = OrderedJson::object();
  return empty;
}

// Copies the member into the row. A missing key gives nullopt, which format shows as a dash.
std::optional<OrderedJson> valueOf(const OrderedJson& object, const QString& key) {
  if (const OrderedJson* v = object.member(key)) return *v;
  return std::nullopt;
}

}  // namespace

// For example, {"before":{"a":1,"b":2},"after":{"b":3,"c":4}} gives a(1, none), b(2, 3) and
// c(none, 4). Input that is not an object gives no rows.
std::vector<ChangeEntry> ChangesCard::flatten(const OrderedJson& changes) {
  std::vector<ChangeEntry> rows;
  if (!changes.isObject()) return rows;
  // A snapshot row has no before side, so it shows as a single "Value".
  if (const OrderedJson* snapshot = changes.member(u"snapshot"); snapshot && snapshot->isObject()) {
    for (const auto& [key, value] : snapshot->members()) rows.push_back({key, std::nullopt, value});
    return rows;
  }
  const OrderedJson* before = changes.member(u"before");
  const OrderedJson* after = changes.member(u"after");
  // When only one of "before" and "after" is present, the map falls to the per-key rule. That side
  // then becomes a row of its own.
  if (before && after) {
    const OrderedJson& b = before->isObject() ? *before : emptyObject();
    const OrderedJson& a = after->isObject() ? *after : emptyObject();
    for (const auto& [key, value] : b.members()) rows.push_back({key, value, valueOf(a, key)});
    for (const auto& [key, value] : a.members())
      if (!b.contains(key)) rows.push_back({key, std::nullopt, value});
    return rows;
  }
  for (const auto& [key, value] : changes.members()) {
    const OrderedJson* was = value.member(u"before");
    const OrderedJson* is = value.member(u"after");
    // For example, {"price":{"before":1,"after":2}} gives price(1, 2), and {"name":"x"} gives
    // name(none, "x").
    if (was && is)
      rows.push_back({key, *was, *is});
    else
      rows.push_back({key, std::nullopt, value});
  }
  return rows;
}

// For example, [1, "a", null] gives "1, a, —".
QString ChangesCard::format(const std::optional<OrderedJson>& value) {
  if (!value || value->isNull()) return kDash;
  if (value->isArray()) {
    if (value->elements().empty()) return QStringLiteral("(empty)");
    QStringList parts;
    for (const OrderedJson& element : value->elements()) parts << elementText(element);
    return parts.join(QStringLiteral(", "));
  }
  return elementText(*value);
}

ChangesCard::ChangesCard(const OrderedJson& changes, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("auditChangesCard"));
  auto* rows = new QWidget;
  auto* column = new QVBoxLayout(rows);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  const std::vector<ChangeEntry> entries = flatten(changes);
  for (size_t i = 0; i < entries.size(); ++i) {
    const ChangeEntry& entry = entries[i];
    // A divider goes before every row except the first.
    if (i > 0) {
      auto* line = new QFrame(rows);
      setVariant(line, Variant::divider);
      line->setFixedHeight(1);
      column->addWidget(line);
    }
    auto* row = new QWidget(rows);
    row->setObjectName(QStringLiteral("auditChangeRow"));
    auto* rowColumn = new QVBoxLayout(row);
    rowColumn->setContentsMargins(0, 0, 0, 0);
    rowColumn->setSpacing(6);
    QLabel* name = makeLabel(row, "titleSmall", LongText::shown(entry.field));
    name->setObjectName(QStringLiteral("auditChangeField"));
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setWordWrap(true);
    rowColumn->addWidget(name);
    // A before that is null counts as absent. For example, before null and after 5 gives one block
    // labelled "Value" showing 5.
    const bool hasBefore = entry.before && !entry.before->isNull();
    if (hasBefore) rowColumn->addWidget(new ValueBlock(QStringLiteral("Before"), format(entry.before), ValueBlock::Side::before, row));
    rowColumn->addWidget(
        new ValueBlock(hasBefore ? QStringLiteral("After") : QStringLiteral("Value"), format(entry.after), ValueBlock::Side::after, row));
    column->addWidget(row);
  }
  // The card is given the rows widget.
  auto* card = new SectionCard(QStringLiteral("Changes"), rows);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(card);
}

ValueBlock::ValueBlock(const QString& label, const QString& value, Side side, QWidget* parent)
    : QWidget(parent), side_(side) {
  setObjectName(QStringLiteral("auditValueBlock"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 8, 12, 8);
  column->setSpacing(4);
  QLabel* title = makeLabel(this, "labelSmall", label, side == Side::before ? "error" : "success");
  title->setObjectName(QStringLiteral("auditValueLabel"));
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  auto* text = new LongTextLabel("bodyMedium", value, this);
  text->label()->setObjectName(QStringLiteral("auditValueText"));
  column->addWidget(title);
  column->addWidget(text);
}

// The rect is inset by half a pixel so the 1 px stroke falls on pixel centres and is not blurred
// across two pixels.
void ValueBlock::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = side_ == Side::before ? colors(this).error : semanticColors(this).success;
  QColor fill = color;
  // The fill is 8 % of the side's colour and the border 25 %, both taken from the same colour.
  fill.setAlphaF(0.08f);
  QColor border = color;
  border.setAlphaF(0.25f);
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  p.fillPath(box, fill);
  p.setPen(QPen(border, 1));
  p.drawPath(box);
}
