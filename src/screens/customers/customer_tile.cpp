/*
 * Draws one customer as a widget whose labels sit on a child content widget that a swipe offset
 * moves sideways. Press, move and release share pressAt_, dragging_ and offset_. A press arms a
 * gesture only on a managing tile, and movement past a slop turns it into a drag. On release the
 * content springs back and may ask to delete, or the gesture counts as a tap. Painting reads
 * offset_ to show the delete background in the strip the content has left, and keys and the
 * context menu reach the same two callbacks.
 */
#include "screens/customers/customer_tile.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/row_keys.h"
#include "widgets/app_icons.h"
#include "widgets/motion/motion.h"
#include "widgets/status_badge.h"
#include "widgets/text_label.h"

namespace {
constexpr int kAvatar = 40;
// A press moves this far before it counts as a drag rather than a click.
constexpr int kDragSlop = 8;
}  // namespace

CustomerTile::CustomerTile(Customer customer, bool canManage, std::function<void()> onTap,
                           std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent),
      customer_(std::move(customer)),
      canManage_(canManage),
      onTap_(std::move(onTap)),
      onDelete_(std::move(onDelete)) {
  setObjectName(QStringLiteral("customerTile"));
  // A tile without managing rights takes no keyboard focus, so it gets no keys.
  setFocusPolicy(canManage_ ? Qt::StrongFocus : Qt::NoFocus);
  if (canManage_) setCursor(Qt::PointingHandCursor);
  setAccessibleName(customer_.name);
  content_ = new QWidget(this);
  // The labels let mouse events pass through, so presses on them reach this tile's drag and tap
  // handling.
  content_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* row = new QHBoxLayout(content_);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(12);
  // An empty name shows "?"; otherwise the first UTF-16 unit is upper-cased, e.g. "ocean traders"
  // gives "O".
  const QString initial = customer_.name.isEmpty() ? QStringLiteral("?") : customer_.name.left(1).toUpper();
  avatar_ = makeLabel(content_, "titleMedium", initial, "primary");
  avatar_->setObjectName(QStringLiteral("customerAvatar"));
  avatar_->setFixedSize(kAvatar, kAvatar);
  avatar_->setAlignment(Qt::AlignCenter);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  name_ = makeLabel(content_, "bodyLarge", customer_.name);
  name_->setObjectName(QStringLiteral("customerName"));
  contact_ = makeLabel(content_, "bodySmall", {}, "muted");
  contact_->setObjectName(QStringLiteral("customerContact"));
  texts->addWidget(name_);
  texts->addWidget(contact_);
  badge_ = new StatusBadge(customer_.isActive ? QStringLiteral("active") : QStringLiteral("inactive"), content_);
  badge_->setObjectName(QStringLiteral("customerStatus"));
  row->addWidget(avatar_);
  row->addLayout(texts, 1);
  row->addWidget(badge_);
  // content_ is placed by hand rather than by a layout of the tile, so the tile's minimum height
  // is taken from the content's own size hint.
  setMinimumHeight(content_->sizeHint().height());
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

QString CustomerTile::contactLine(const Customer& customer, const QString& none) {
  if (customer.phone && !customer.phone->isEmpty()) return *customer.phone;
  if (customer.email && !customer.email->isEmpty()) return *customer.email;
  return none;
}

void CustomerTile::relabel() {
  const auto& l = AppLocalizations::of(this);
  // Only the fallback text follows the language; a phone or e-mail shows as stored.
  contact_->setText(contactLine(
      customer_, l.text(QStringLiteral("No contact info"), QStringLiteral("Hakuna maelezo ya mawasiliano"))));
}

void CustomerTile::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The content must follow the new size so it still covers the whole tile at the current offset.
  placeContent();
}

// The offset is truncated to whole pixels; at rest the content fills the tile exactly.
void CustomerTile::placeContent() { content_->setGeometry(int(offset_), 0, width(), height()); }

void CustomerTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& c = colors(this);
  if (offset_ < 0) {
    // The delete background shows where the tile has moved away.
    p.fillRect(rect(), c.errorContainer);
    const int size = 24;
    p.drawPixmap(width() - 24 - size, (height() - size) / 2,
                 AppIcons::pixmap(QStringLiteral("delete"), size, c.onErrorContainer, devicePixelRatioF()));
  }
  // Example: width 400 and offset -50 draw the tile surface over x -50..349, so the error fill
  // shows only at x 350..399, where the 24 px icon sits at x 352.
  const QRect tile = rect().translated(int(offset_), 0);
  p.fillRect(tile, hasFocus() || underMouse() ? c.surfaceContainerLow : c.surface);
  // The avatar's circle behind its letter.
  const QRect circle = avatar_->geometry().translated(content_->pos());
  p.setPen(Qt::NoPen);
  p.setBrush(c.primaryContainer);
  p.drawEllipse(circle);
  if (hasFocus()) paintFocusRing(p, QRectF(tile), 8, this);
}

void CustomerTile::mousePressEvent(QMouseEvent* e) {
  // Only a left press on a managing tile starts a gesture; without pressAt_ the move and release
  // handlers do nothing.
  if (e->button() == Qt::LeftButton && canManage_) pressAt_ = e->position().toPoint();
  QWidget::mousePressEvent(e);
}

void CustomerTile::mouseMoveEvent(QMouseEvent* e) {
  if (!pressAt_) return;
  const int dx = e->position().toPoint().x() - pressAt_->x();
  // Once the pointer has moved more than 8 px either way, the gesture stays a drag until release,
  // even if the pointer comes back.
  if (!dragging_ && std::abs(dx) > kDragSlop) dragging_ = true;
  if (!dragging_) return;
  // Only towards the start (the left in a left-to-right window).
  offset_ = std::min(0, layoutDirection() == Qt::RightToLeft ? -dx : dx);
  placeContent();
  update();
}

void CustomerTile::mouseReleaseEvent(QMouseEvent* e) {
  if (!pressAt_ || e->button() != Qt::LeftButton) return;
  pressAt_.reset();
  if (dragging_) {
    dragging_ = false;
    // Read before springBack, which may reset offset_ to 0 at once. Example: offset -100 meets the
    // 96 threshold; -90 does not.
    const bool farEnough = -offset_ >= kSwipeThreshold;
    springBack();
    if (farEnough && onDelete_) onDelete_();
    return;
  }
  // A press that never became a drag is a tap only if it is released inside the tile.
  if (rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void CustomerTile::keyPressEvent(QKeyEvent* e) {
  // Delete is checked first, then Return, Enter and Space open; other keys try stepping between
  // rows before the base handler.
  if (canManage_ && e->key() == Qt::Key_Delete && onDelete_) {
    onDelete_();
    return;
  }
  if (canManage_ && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  if (stepBetweenRows(this, e)) return;
  QWidget::keyPressEvent(e);
}

void CustomerTile::contextMenuEvent(QContextMenuEvent* e) {
  if (!canManage_) return;
  const auto& l = AppLocalizations::of(this);
  // The menu deletes itself when closed and pops up without blocking; each action checks its
  // callback before calling it.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("customerTileMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addAction(l.text(QStringLiteral("Edit"), QStringLiteral("Hariri")), this, [this] {
    if (onTap_) onTap_();
  });
  auto* remove = menu->addAction(l.text(QStringLiteral("Delete"), QStringLiteral("Futa")), this, [this] {
    if (onDelete_) onDelete_();
  });
  remove->setObjectName(QStringLiteral("customerDeleteAction"));
  menu->popup(e->globalPos());
}

void CustomerTile::springBack() {
  // The animation is built once and reused; on every frame its value drives offset_, the content
  // position and a repaint.
  if (!spring_) {
    spring_ = new QVariantAnimation(this);
    spring_->setEasingCurve(QEasingCurve::OutCubic);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      offset_ = v.toDouble();
      placeContent();
      update();
    });
  }
  // Stopping first keeps a running spring from writing stale values after the new start.
  spring_->stop();
  // With instant motion the tile snaps to rest and no animation runs.
  if (Motion::instant()) {
    offset_ = 0.0;
    placeContent();
    update();
    return;
  }
  spring_->setDuration(Motion::ms(Motion::medium));
  spring_->setStartValue(offset_);
  spring_->setEndValue(0.0);
  spring_->start();
}
