/*
 * Builds the settings-style menu: MenuRow is a keyboard-focusable button row with an icon, a
 * title, an optional subtitle, optional trailing widgets and a chevron. It paints only a
 * translucent wash for hover, press or keyboard focus. MenuGroup stacks rows in a rounded,
 * outlined card and puts an indented divider before every row after the first. The free helpers
 * make the muted section caption and the 1-pixel dividers that MenuGroup uses.
 */
#include "screens/more/menu_group.h"

#include <QHBoxLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "screens/sync/icon_tile.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/text_label.h"

MenuRow::MenuRow(const QString& icon, const QString& title, std::optional<QString> subtitle,
                 std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
  // Strong focus puts rows in the Tab order; WA_Hover makes hover changes repaint, so the wash can
  // follow the mouse.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 12, 12);
  row->setSpacing(16);
  auto* leading = icon_ = new AppIcon(icon, 22, this);
  leading->setObjectName(QStringLiteral("menuRowIcon"));
  followTheme(leading, [this] { recolour(); });
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = makeLabel(this, "bodyLarge");
  title_->setObjectName(QStringLiteral("menuRowTitle"));
  subtitle_ = makeLabel(this, "bodySmall", {}, "muted");
  subtitle_->setObjectName(QStringLiteral("menuRowSubtitle"));
  subtitle_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  auto* chevron = chevron_ = new AppIcon(QStringLiteral("chevron_right"), 20, this);
  followTheme(chevron, [chevron] { chevron->setColor(colors(chevron).onSurfaceVariant); });
  // The children let mouse events through, so hover, press and click always reach the row itself.
  for (QWidget* w : {static_cast<QWidget*>(leading), static_cast<QWidget*>(title_), static_cast<QWidget*>(subtitle_),
                     static_cast<QWidget*>(chevron)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(leading, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
  setTitle(title);
  setSubtitle(std::move(subtitle));
  // Without an action the row still emits clicked but runs nothing itself.
  if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

QString MenuRow::title() const { return title_->text(); }

void MenuRow::setErrorTone() {
  errorTone_ = true;
  setTextTone(title_, "error");
  recolour();
}

void MenuRow::setIconSquare(ThemeColor iconColor, ThemeColor fill) {
  if (iconSquare_) return;
  // Only the first call builds the tile, reusing the row's icon name. The plain icon is hidden
  // rather than deleted, so recolour can still reach it.
  iconSquare_ = new IconTile(icon_->name(), 22, 40, iconColor, fill, 1.0, 10, this);
  iconSquare_->setObjectName(QStringLiteral("menuRowIconSquare"));
  iconSquare_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout()->replaceWidget(icon_, iconSquare_);
  icon_->hide();
}

void MenuRow::addTrailing(QWidget* widget) {
  widget->setParent(this);
  widget->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = static_cast<QHBoxLayout*>(layout());
  // Trailing widgets go just before the chevron, which stays last. Example: with icon, texts and
  // chevron (count 3), the first widget goes in at 2; the next goes in at 3, after the first and
  // still before the chevron.
  row->insertWidget(row->count() - 1, widget, 0, Qt::AlignVCenter);
}

void MenuRow::setChevronVisible(bool visible) { chevron_->setVisible(visible); }

void MenuRow::recolour() { icon_->setColor(errorTone_ ? colors(this).error : colors(this).onSurfaceVariant); }

std::optional<QString> MenuRow::subtitle() const {
  // isHidden reads the explicit hide flag, so the answer is correct even before the row has been
  // shown.
  if (subtitle_->isHidden()) return std::nullopt;
  return subtitle_->text();
}

void MenuRow::setTitle(const QString& title) {
  title_->setText(title);
  // The button text and accessible name carry the title too, so assistive tools read the row by
  // its title.
  setText(title);
  setAccessibleName(title);
}

void MenuRow::setSubtitle(std::optional<QString> subtitle) {
  subtitle_->setText(subtitle.value_or(QString()));
  // A missing subtitle hides its label. updateGeometry lets the layout pick up the changed height.
  subtitle_->setVisible(subtitle.has_value());
  setAccessibleDescription(subtitle.value_or(QString()));
  updateGeometry();
}

// Rows are at least 52 px tall, even when the layout asks for less.
QSize MenuRow::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(0, 52)); }

void MenuRow::paintEvent(QPaintEvent*) {
  const bool focusShown = keyboardFocus_ && hasFocus();
  // At rest nothing is painted, and the group's surface shows through.
  if (!underMouse() && !focusShown && !isDown()) return;
  QPainter p(this);
  QColor wash = colors(this).onSurface;
  // Pressing gives the strongest wash (0.12), keyboard focus a middle one (0.10) and hover the
  // faintest (0.05). Focus gained by a mouse click shows no wash.
  wash.setAlphaF(isDown() ? 0.12f : focusShown ? 0.10f : 0.05f);
  p.fillRect(rect(), wash);
}

void MenuRow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // Return and Enter activate the row; other keys, including Space, keep the base button's
    // handling.
    click();
    return;
  }
  QAbstractButton::keyPressEvent(e);
}

void MenuRow::focusInEvent(QFocusEvent* e) {
  const Qt::FocusReason reason = e->reason();
  // Only Tab, Backtab and shortcut focus count as keyboard focus. The flag is set before the base
  // handler so the repaint it triggers already sees it.
  keyboardFocus_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
  QAbstractButton::focusInEvent(e);
}

void MenuRow::focusOutEvent(QFocusEvent* e) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(e);
}

MenuGroup::MenuGroup(QWidget* parent) : QFrame(parent) {
  column_ = new QVBoxLayout(this);
  // The 1 px margin keeps rows from covering the card's 1 px outline.
  column_->setContentsMargins(1, 1, 1, 1);
  column_->setSpacing(0);
}

QWidget* MenuGroup::addRow(QWidget* row) {
  QWidget* divider = nullptr;
  // No divider comes before the first row, so the returned pointer is null then. Later rows get a
  // divider indented 48 px.
  if (column_->count() > 0) column_->addWidget(divider = makeDivider(48, this));
  column_->addWidget(row);
  return divider;
}

void MenuGroup::addFullDivider() { column_->addWidget(makeDivider(0, this)); }

void MenuGroup::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(c.outlineVariant, 1));
  p.setBrush(c.surface);
  // Inset by half a pixel, so the 1 px outline falls on whole pixels instead of blurring across
  // two.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

QLabel* makeSectionLabel(const QString& text, QWidget* parent) {
  QLabel* label = makeLabel(parent, "labelMedium", text, "muted");
  label->setContentsMargins(4, 0, 0, 0);
  return label;
}

QWidget* makeDivider(int indent, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* row = new QHBoxLayout(holder);
  // The indent is a left margin on a 1 px-high holder, so the line starts that far in and still
  // reaches the right edge.
  row->setContentsMargins(indent, 0, 0, 0);
  auto* line = new QFrame(holder);
  setVariant(line, Variant::divider);
  line->setFixedHeight(1);
  row->addWidget(line);
  holder->setFixedHeight(1);
  return holder;
}
