/*
 * Builds one tappable row of the home tab's recent orders from a SaleOrder. The status picks the
 * colour of the dot and icon; the first line holds the customer and formatted total, the second
 * the short number and local time. A left click released inside the row, or Return, Enter or
 * Space, runs the tap callback passed in. Apart from a focus ring while it has focus, the row
 * paints nothing itself.
 */
#include "screens/home/recent_order_row.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "screens/home/home_texts.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_icon.h"
#include "widgets/text_label.h"

namespace {

// Status colour and icon of an order.
std::pair<QColor, QString> statusLook(const QString& status, const QWidget* w) {
  if (status == QLatin1String("completed")) return {semanticColors(w).success, QStringLiteral("check_circle")};
  if (status == QLatin1String("pending")) return {semanticColors(w).warning, QStringLiteral("schedule")};
  if (status == QLatin1String("cancelled")) return {colors(w).error, QStringLiteral("cancel")};
  // Any status other than the three known ones gets the muted colour and a help icon.
  return {colors(w).onSurfaceVariant, QStringLiteral("help_outline")};
}

// A small round dot in one colour.
class Dot : public QWidget {
 public:
  Dot(QColor color, QWidget* parent) : QWidget(parent), color_(color) { setFixedSize(10, 10); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color_);
    p.drawEllipse(rect());
  }

 private:
  QColor color_;
};

}  // namespace

RecentOrderRow::RecentOrderRow(const SaleOrder& order, bool swahili, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
  // The order id in the object name gives each row a name of its own.
  setObjectName(QStringLiteral("recentOrder_") + order.id);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  const auto [statusColor, statusIcon] = statusLook(order.status, this);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 10, 4, 10);
  row->setSpacing(12);
  row->addWidget(new Dot(statusColor, this), 0, Qt::AlignVCenter);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* firstLine = new QHBoxLayout;
  // A missing or empty customer name falls back to a placeholder label in the chosen language.
  const QString customer = order.customerName && !order.customerName->isEmpty()
                               ? *order.customerName
                               : (swahili ? QStringLiteral("N/A") : QStringLiteral("Walk-in Customer"));
  title_ = makeLabel(this, "titleSmall", customer);
  title_->setMinimumWidth(40);
  // Ignored width lets a long customer name shrink down to 40 pixels while the total beside it
  // keeps its full width.
  title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  auto* total = new QLabel(formatTzs(order.totalAmount), this);
  total->setObjectName(QStringLiteral("orderTotal"));
  setTextStyle(total, "titleSmall");
  firstLine->addWidget(title_, 1);
  firstLine->addWidget(total);

  auto* secondLine = new QHBoxLayout;
  QString subtitle = QLatin1Char('#') + order.shortNumber();
  // The creation time is preferred over the order time; with neither, the subtitle is just the
  // number.
  if (const auto when = order.createdAt ? order.createdAt : order.orderedAt)
    subtitle += QStringLiteral(" · ") + home_texts::orderTimeText(*when);
  subtitle_ = makeLabel(this, "bodySmall", subtitle, "muted");
  auto* icon = new AppIcon(statusIcon, 16, this);
  icon->setColor(statusColor);
  secondLine->addWidget(subtitle_, 1);
  secondLine->addWidget(icon);

  texts->addLayout(firstLine);
  texts->addLayout(secondLine);
  row->addLayout(texts, 1);
  setAccessibleName(customer + QStringLiteral(", ") + total->text());
}

QString RecentOrderRow::titleText() const { return title_->text(); }
QString RecentOrderRow::subtitleText() const { return subtitle_->text(); }

void RecentOrderRow::mouseReleaseEvent(QMouseEvent* e) {
  // The release must land inside the row, so pressing and then dragging off it cancels the tap.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void RecentOrderRow::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  // Keys other than these three go on to the base handler, which ignores them so they can reach
  // the parent.
  QWidget::keyPressEvent(e);
}

void RecentOrderRow::paintEvent(QPaintEvent*) {
  // A keyboard stop shows where it is.
  if (!hasFocus()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colors(this).onSurface, 2));
  p.setBrush(Qt::NoBrush);
  // Inset by one pixel so the 2-pixel pen lies wholly inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
}
