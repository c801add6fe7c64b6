/*
 * Draws each staff row as a rounded card with QPainter, reading the member from StaffListModel by
 * row. paint stacks three lines from the top of the inner rectangle: the name with an optional
 * Inactive chip, the staff ID and contact, then the role chip and an optional Pending login chip.
 * The avatar sits at the left, and the menu icon at the right when hasMenu allows it.
 * menuButtonRect is static, so the list's event handling can hit-test the same square that paint
 * draws the icon in. chipColors takes readable text and fill for each chip from the theme of a
 * context widget.
 */
#include "screens/staff/staff_card_delegate.h"

#include <QPainter>
#include <QPainterPath>

#include "screens/staff/staff_list_model.h"
#include "theme/app_semantic_colors.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/row_look.h"

namespace {

// In pixels: the horizontal inset of the card's content, the avatar diameter, and the side of the
// square menu hit area.
constexpr int kPadding = 16;
constexpr int kAvatar = 44;
constexpr int kMenuSize = 40;

// A pill with `text` in `colors`; answers its width.
int paintChip(QPainter* p, int left, int top, const QString& text, const StaffCardDelegate::ChipColors& colors) {
  const QFont font = AppTypography::labelSmall().withWeight(600).font();
  // The pill is the text advance plus 8 on each side and a fixed 20 high, with radius 10 so the
  // ends are half circles. For example, a 40-pixel label gives a 56-pixel pill. The returned width
  // lets the caller place whatever comes next.
  const int width = QFontMetrics(font).horizontalAdvance(text) + 16;
  const QRectF pill(left, top, width, 20);
  QPainterPath path;
  path.addRoundedRect(pill, 10, 10);
  p->fillPath(path, colors.fill);
  p->setFont(font);
  p->setPen(colors.text);
  p->drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, text);
  return width;
}

}  // namespace

StaffCardDelegate::StaffCardDelegate(QWidget* view) : QStyledItemDelegate(view), view_(view) {}

// Every row is kCardHeight tall whatever it shows, which fits the list's uniform item sizes.
QSize StaffCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return {100, kCardHeight}; }

StaffCardDelegate::ChipColors StaffCardDelegate::chipColors(Chip chip, const QWidget* context) {
  const auto& c = colors(context);
  const auto& s = semanticColors(context);
  switch (chip) {
    case Chip::inactive:
      return {readableOn(c.error, c.errorContainer), c.errorContainer};
    case Chip::pendingLogin:
      return {readableOn(s.warning, s.warningContainer), s.warningContainer};
    case Chip::role:
      break;
  }
  // Neutral: the primary colour is the error red, and a role is no fault.
  return {readableOn(c.onSecondaryContainer, c.secondaryContainer), c.secondaryContainer};
}

QRect StaffCardDelegate::menuButtonRect(const QRect& row) {
  // Example: a 400 by 112 row at the origin has right() 399 and center().y() 55, giving a 40-pixel
  // square from x 347 and y 35. That is kPadding minus 4 in from the right edge, centred
  // vertically.
  return QRect(row.right() - kPadding + 4 - kMenuSize, row.center().y() - kMenuSize / 2, kMenuSize, kMenuSize);
}

void StaffCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // Rows of any other model paint nothing.
  const auto* model = qobject_cast<const StaffListModel*>(index.model());
  if (!model) return;
  const StaffUser& member = model->memberAt(index.row());
  const auto& c = colors(view_);
  // The pixel ratio lets the menu icon pixmap be rendered at device resolution; it is 1.0 when the
  // painter has no device.
  const qreal dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
  p->save();
  p->setRenderHint(QPainter::Antialiasing);

  // The half-pixel insets put the 1-pixel outline on pixel centres so it draws crisply. The extra
  // 4 pixels at top and bottom leave a gap between neighbouring cards.
  const QRectF card = QRectF(option.rect).adjusted(0.5, 4.5, -0.5, -4.5);
  QPainterPath outline;
  outline.addRoundedRect(card, 12, 12);
  const RowLook look(option, view_, c.surface);
  p->fillPath(outline, look.fill());
  p->setPen(QPen(c.outlineVariant, 1));
  p->drawPath(outline);
  look.paintRing(*p, card, 12);

  const QRect inner = card.toRect().adjusted(kPadding, 12, -kPadding, -12);
  // Avatar.
  const QRectF avatar(inner.left(), inner.center().y() - kAvatar / 2.0, kAvatar, kAvatar);
  p->setPen(Qt::NoPen);
  p->setBrush(c.primaryContainer);
  p->drawEllipse(avatar);
  p->setFont(AppTypography::titleMedium().withWeight(700).font());
  p->setPen(readableOn(c.onPrimaryContainer, c.primaryContainer));
  p->drawText(avatar, Qt::AlignCenter | Qt::TextSingleLine, StaffListModel::avatarText(member.name));

  const bool menu = StaffListModel::hasMenu(member);
  const QRect menuRect = menuButtonRect(option.rect);
  if (menu)
    p->drawPixmap(menuRect.center().x() - 12, menuRect.center().y() - 12,
                  AppIcons::pixmap(QStringLiteral("more_vert"), 24, c.onSurfaceVariant, dpr));

  const int textLeft = int(avatar.right()) + 14;
  // Text stops 8 pixels before the menu square when there is one, otherwise at the inner right
  // edge.
  const int textRight = (menu ? menuRect.left() - 8 : inner.right());
  int y = inner.top();

  // The name, then "Inactive".
  const QFont nameFont = AppTypography::titleSmall().font();
  const QFontMetrics nameMetrics(nameFont);
  const QString inactive = QStringLiteral("Inactive");
  // Room for the Inactive chip is reserved before eliding the name. It is the label width plus 16
  // for the pill's padding and 8 for the gap, which matches paintChip's width and the +8 offset
  // used below.
  const int chipRoom = member.isActive ? 0 : QFontMetrics(AppTypography::labelSmall().withWeight(600).font())
                                                     .horizontalAdvance(inactive) + 24;
  const QString name = nameMetrics.elidedText(member.name, Qt::ElideRight, textRight - textLeft - chipRoom);
  p->setFont(nameFont);
  p->setPen(look.text(c.onSurface));
  const QRect nameRect(textLeft, y, textRight - textLeft, 22);
  p->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
  if (!member.isActive)
    paintChip(p, textLeft + nameMetrics.horizontalAdvance(name) + 8, y + 1, inactive, chipColors(Chip::inactive, view_));
  y += 24;

  // Staff ID (bold), then the e-mail or phone number, or "—".
  const QFont lineFont = AppTypography::bodySmall().font();
  const QFontMetrics lineMetrics(lineFont);
  int x = textLeft;
  // An empty staff ID counts as absent, so the contact then starts at textLeft.
  if (member.staffId && !member.staffId->isEmpty()) {
    const QFont idFont = AppTypography::bodySmall().withWeight(700).font();
    p->setFont(idFont);
    p->setPen(look.text(c.onSurface));
    const QString id = QFontMetrics(idFont).elidedText(*member.staffId, Qt::ElideRight, textRight - x);
    p->drawText(QRect(x, y, textRight - x, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, id);
    // x moves past the drawn, possibly elided ID plus a 10-pixel gap. When the ID fills the line,
    // x reaches textRight and the contact below is skipped.
    x += QFontMetrics(idFont).horizontalAdvance(id) + 10;
  }
  const QString contact = StaffListModel::contactLine(member);
  if (!contact.isEmpty() && x < textRight) {
    p->setFont(lineFont);
    p->setPen(look.text(c.onSurfaceVariant));
    p->drawText(QRect(x, y, textRight - x, 18), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                lineMetrics.elidedText(contact, Qt::ElideRight, textRight - x));
  }
  y += 24;

  // Role, then "Pending login".
  int chipLeft = textLeft;
  // The role chip's returned width plus a 6-pixel gap places the Pending login chip.
  chipLeft += paintChip(p, chipLeft, y, member.roleLabel(), chipColors(Chip::role, view_)) + 6;
  if (member.mustChangePassword)
    paintChip(p, chipLeft, y, QStringLiteral("Pending login"), chipColors(Chip::pendingLogin, view_));
  p->restore();
}
