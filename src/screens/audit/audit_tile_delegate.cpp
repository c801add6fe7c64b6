/*
 * Paints each audit list row with QPainter instead of widgets: a rounded card, a circle with the
 * name's initial, a chevron, single-line elided name and summary, and the action badge followed by
 * the relative age. The progress row is a three-quarter ring. Each row has one fixed height, with
 * a gap under the card.
 */
#include "screens/audit/audit_tile_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "screens/audit/audit_log_model.h"
#include "screens/audit/audit_widgets.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_icons.h"
#include "widgets/long_text.h"
#include "widgets/row_look.h"

namespace {
constexpr int kPadding = 14;
constexpr int kAvatar = 40;
}  // namespace

AuditTileDelegate::AuditTileDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

QSize AuditTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
  // The width is nominal because the view stretches rows. The height includes `kGap`, which
  // paint() cuts off the bottom of the rect so cards are spaced apart.
  return {200, kCardHeight + kGap};
}

void AuditTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* model = qobject_cast<const AuditLogModel*>(index.model());
  if (!model) return;
  const auto& c = colors(view_);
  p->save();
  p->setRenderHint(QPainter::Antialiasing);
  const QRect row = option.rect.adjusted(0, 0, 0, -kGap);

  if (model->isProgressRow(index.row())) {
    const QRectF ring(row.center().x() - 12, row.center().y() - 12, 24, 24);
    p->setPen(QPen(c.primary, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree. The arc starts at 12 o'clock (90°) and sweeps 270°
    // clockwise because the span is negative.
    p->drawArc(ring, 90 * 16, -270 * 16);
    p->restore();
    return;
  }

  const AuditLog& entry = model->entryAt(index.row());
  // The half-pixel inset puts the 1 px outline on pixel centres, so it is drawn sharp.
  const QRectF card = QRectF(row).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.addRoundedRect(card, 12, 12);
  const RowLook look(option, view_, c.surface);
  p->fillPath(outline, look.fill());
  p->setPen(QPen(c.outlineVariant, 1));
  p->drawPath(outline);
  look.paintRing(*p, card, 12);

  // Content sits 14 px in from the sides and 12 px in from the top and bottom.
  const QRect inner = row.adjusted(kPadding, 12, -kPadding, -12);
  // The avatar: the first character of the name.
  const QRectF avatar(inner.left(), inner.top(), kAvatar, kAvatar);
  p->setPen(Qt::NoPen);
  p->setBrush(c.primaryContainer);
  p->drawEllipse(avatar);
  p->setFont(AppTypography::titleMedium().font());
  p->setPen(readableOn(c.onPrimaryContainer, c.primaryContainer));
  p->drawText(avatar, Qt::AlignCenter, audit::initialOf(entry.userName));

  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  // `inner.right() + 1` is the exclusive right edge, so the 20 px chevron ends exactly at the
  // inner edge.
  const int chevronLeft = inner.right() + 1 - 20;
  p->drawPixmap(chevronLeft, row.center().y() - 10, AppIcons::pixmap(QStringLiteral("chevron_right"), 20, c.onSurfaceVariant, dpr));

  const int left = inner.left() + kAvatar + 12;
  // The text runs from 12 px after the avatar to 8 px before the chevron. For example, with
  // `inner.left()` at 14, the text starts at 66.
  const int width = chevronLeft - 8 - left;
  const QFont nameFont = AppTypography::titleSmall().font();
  p->setFont(nameFont);
  p->setPen(look.text(c.onSurface));
  const QRect nameRect(left, inner.top(), width, 20);
  p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              LongText::elidedLine(audit::nameOf(entry.userName), QFontMetrics(nameFont), width));
  const QFont summaryFont = AppTypography::bodyMedium().font();
  p->setFont(summaryFont);
  p->setPen(look.text(c.onSurfaceVariant));
  const QRect summaryRect(left, inner.top() + 20, width, 20);
  // Server text is drawn as it is: drawText never reads markup.
  p->drawText(summaryRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
              LongText::elidedLine(entry.summary, QFontMetrics(summaryFont), width));
  // The badge starts below the two 20 px text lines, plus 4 px.
  const int badgeTop = inner.top() + 44;
  const int badgeWidth = audit::paintBadge(p, QPoint(left, badgeTop), entry.action, view_);
  const QFont ageFont = AppTypography::bodySmall().font();
  p->setFont(ageFont);
  p->setPen(look.text(c.onSurfaceVariant));
  // The age starts 10 px after the width paintBadge() returns, and the same amount is taken off
  // the text width so the age stays clear of the chevron.
  p->drawText(QRect(left + badgeWidth + 10, badgeTop, width - badgeWidth - 10, 22),
              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, relativeTime(entry.createdAt));
  p->restore();
}
