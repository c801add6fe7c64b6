/*
 * Turns an audit entry's action, user name and date range into what the audit screens show: badge
 * colours and a painted badge, an avatar initial, a display name and the date chip's text.
 * AuditChip is a button that paints itself. Its highlighted flag changes only its colours and
 * border width. Its label sets both the painted text and the size hint. ActionPicker fills a
 * bottom sheet with an "All actions" line and one line per known action, and closes the sheet with
 * an ActionChoice. That choice holds the picked action, or none for "All actions".
 */
#include "screens/audit/audit_widgets.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"

namespace audit {

// Built once on first call and returned by reference. The order here is the order of the picker's
// lines after "All actions", and badgeStyleFor has a colour branch for each of these nine names.
const QStringList& knownActions() {
  static const QStringList actions{QStringLiteral("create"),  QStringLiteral("update"),
                                   QStringLiteral("delete"),  QStringLiteral("archive"),
                                   QStringLiteral("cancel"),  QStringLiteral("issue"),
                                   QStringLiteral("login"),   QStringLiteral("password_changed"),
                                   QStringLiteral("permissions_changed")};
  return actions;
}

namespace {

// The kind's tone on its fill, the text in the tone's shade that reads there.
BadgeStyle readable(const QColor& tone, const QColor& fill) { return {readableOn(tone, fill), fill}; }

}  // namespace

// Matches the action against fixed names, one theme pair per group. Anything unmatched, such as an
// empty or unknown action, falls through to the neutral on-surface-variant pair at the end. Each
// text colour goes through readable with its own fill, so it is never used raw.
BadgeStyle badgeStyleFor(const QString& action, const QWidget* context) {
  const auto& c = colors(context);
  const auto& s = semanticColors(context);
  if (action == QLatin1String("create")) return readable(s.success, s.successContainer);
  if (action == QLatin1String("update") || action == QLatin1String("permissions_changed"))
    return readable(s.info, s.infoContainer);
  if (action == QLatin1String("delete") || action == QLatin1String("cancel")) return readable(c.error, c.errorContainer);
  if (action == QLatin1String("archive")) return readable(s.warning, s.warningContainer);
  if (action == QLatin1String("issue") || action == QLatin1String("login") ||
      action == QLatin1String("password_changed"))
    return readable(c.secondary, c.surfaceContainerHighest);
  return readable(c.onSurfaceVariant, c.surfaceContainerHighest);
}

// The box is the text width plus 16 and the font's line height plus 6. For example, text 40 px
// wide gives a badge 56 px wide, with the text centred. The width is returned so the caller can
// place what follows.
int paintBadge(QPainter* p, QPoint at, const QString& action, const QWidget* context) {
  const BadgeStyle style = badgeStyleFor(action, context);
  const QFont font = AppTypography::labelSmall().withWeight(600).font();
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(action) + 16;
  const QRectF box(at.x(), at.y(), width, metrics.height() + 6);
  // save and restore leave the caller's pen, font and render hints as they were before the badge.
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(box, 6, 6);
  p->fillPath(path, style.background);
  p->setFont(font);
  p->setPen(style.text);
  p->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, action);
  p->restore();
  return width;
}

QString initialOf(const std::optional<QString>& userName) {
  if (!userName || userName->isEmpty()) return QStringLiteral("?");
  // A character outside the first plane is two UTF-16 units.
  const int length = userName->at(0).isHighSurrogate() && userName->size() > 1 ? 2 : 1;
  // For a one-unit name, size() > 1 fails and only that unit is taken, even if it is a high
  // surrogate.
  return userName->left(length).toUpper();
}

QString nameOf(const std::optional<QString>& userName) {
  return userName && !userName->isEmpty() ? *userName : QStringLiteral("Unknown user");
}

// A range with only one end set still shows the placeholder. Both ends are turned into local time
// first, so the chip shows the user's own calendar days.
QString dateChipLabel(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end) {
  if (!start || !end) return QStringLiteral("Date range");
  const QString format = QStringLiteral("MM/dd");
  return start->toLocalTime().toString(format) + QStringLiteral(" – ") + end->toLocalTime().toString(format);
}

}  // namespace audit

// StrongFocus makes the chip a Tab stop. The fixed size policy keeps it at sizeHint.
AuditChip::AuditChip(const QString& icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// updateGeometry is needed because sizeHint follows the text width. Without it, a longer label
// would be clipped to the old size.
void AuditChip::setLabel(const QString& label) {
  setText(label);
  setAccessibleName(label);
  updateGeometry();
  update();
}

void AuditChip::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  update();
}

// Mirrors paintEvent's layout: a 12 px margin, the 18 px icon, an 8 px gap, the text in
// labelLarge, then 14 px. For example, text 50 px wide gives 102 × 36.
QSize AuditChip::sizeHint() const {
  const QFontMetrics metrics(AppTypography::labelLarge().font());
  return {12 + 18 + 8 + metrics.horizontalAdvance(text()) + 14, 36};
}

// Return and Enter click the chip. Any other key, Space included, goes on to QAbstractButton.
void AuditChip::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

void AuditChip::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal border = highlighted_ ? 1.5 : 1.0;
  // The stroke is centred on the path, so an inset of half its width keeps it inside the widget.
  // For example, a border 1.5 wide is inset by 0.75 on each side.
  const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
  QPainterPath path;
  path.addRoundedRect(box, 10, 10);
  p.fillPath(path, highlighted_ ? c.primaryContainer : c.surface);
  p.setPen(QPen(highlighted_ ? c.primary : c.outlineVariant, border));
  p.drawPath(path);
  if (hasFocus()) {
    // The house focus ring, 2 px in the on-surface colour: a primary ring would vanish into
    // the primary border of a highlighted chip.
    p.setPen(QPen(c.onSurface, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
  }
  const QColor ink = highlighted_ ? c.primary : c.onSurfaceVariant;
  const qreal dpr = devicePixelRatioF();
  // The icon is centred vertically: for the height of 36 its top is (36 - 18) / 2 = 9. It is drawn
  // at the device pixel ratio so it stays sharp on dense screens.
  p.drawPixmap(12, (height() - 18) / 2, AppIcons::pixmap(icon_, 18, ink, dpr));
  p.setFont(AppTypography::labelLarge().font());
  p.setPen(highlighted_ ? c.primary : c.onSurface);
  // The text starts at 38, just past the icon and its gap, and keeps 12 px clear on the right.
  p.drawText(QRect(38, 0, width() - 38 - 12, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

namespace {

// One line of the picker: the action text and, for the current one, a check mark.
QPushButton* pickerLine(const QString& label, bool current, QWidget* parent) {
  auto* line = new QPushButton(parent);
  line->setObjectName(QStringLiteral("auditActionLine"));
  line->setProperty("auditAction", label);
  setVariant(line, Variant::text);
  line->setCursor(Qt::PointingHandCursor);
  line->setMinimumHeight(44);
  line->setAccessibleName(label);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(12, 0, 12, 0);
  QLabel* text = makeLabel(line, "bodyLarge", label);
  // The label lets clicks fall through to the button beneath it.
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text, 1);
  if (current) {
    auto* check = new AppIcon(QStringLiteral("check"), 20, line);
    check->setObjectName(QStringLiteral("auditActionCheck"));
    check->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The check's colour is set through followTheme, with a lambda that reads the primary colour
    // from the check's own context.
    followTheme(check, [check] { check->setColor(colors(check).primary); });
    row->addWidget(check);
  }
  return line;
}

}  // namespace

// The lines live in child(), the content widget handed to the sheet. "All actions" carries the
// check when current is empty. An action line carries it when current equals that action.
ActionPicker::ActionPicker(std::optional<QString> current, QWidget* parent)
    : AppBottomSheetContent(QStringLiteral("Filter by action"), new QWidget, {}, parent) {
  setObjectName(QStringLiteral("auditActionPicker"));
  auto* column = new QVBoxLayout(child());
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* all = pickerLine(QStringLiteral("All actions"), !current, child());
  // The filter lets Enter on a focused line choose it (see eventFilter).
  all->installEventFilter(this);
  // An ActionChoice with no action means the filter is cleared.
  connect(all, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, ActionChoice{}); });
  column->addWidget(all);
  for (const QString& action : audit::knownActions()) {
    auto* line = pickerLine(action, current == action, child());
    line->installEventFilter(this);
    connect(line, &QPushButton::clicked, this, [this, action] { closeAppBottomSheet(this, ActionChoice{action}); });
    column->addWidget(line);
  }
}

bool ActionPicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Only Return or Enter on a QPushButton is consumed. Every other key or event goes on to the
    // base filter.
    if (auto* line = qobject_cast<QPushButton*>(watched); line && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
      line->click();
      return true;
    }
  }
  return AppBottomSheetContent::eventFilter(watched, event);
}
