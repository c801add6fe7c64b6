#include "screens/inventory/csv_drop_area.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/busy_spinner.h"
#include "widgets/text_label.h"

namespace {
constexpr int glyphSize = 36;
}

CsvDropArea::CsvDropArea(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);  // a click opens the dialog without leaving the area ringed
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
  // No style sheet rule names this class, so nothing resets the floor.
  setMinimumHeight(minimumHeight);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(6);
  column->addStretch(1);
  spinner_ = new BusySpinner(32, 3, this);
  spinner_->setObjectName(QStringLiteral("bulkDropSpinner"));
  spinner_->hide();
  column->addWidget(spinner_, 0, Qt::AlignHCenter);
  icon_ = new QLabel(this);
  icon_->setObjectName(QStringLiteral("bulkDropIcon"));
  icon_->setFixedSize(glyphSize, glyphSize);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  title_ = makeLabel(this, "bodyMedium");
  title_->setObjectName(QStringLiteral("bulkDropTitle"));
  subtitle_ = makeLabel(this, "bodySmall", {}, "muted");
  subtitle_->setObjectName(QStringLiteral("bulkDropSubtitle"));
  for (QLabel* label : {title_, subtitle_}) {
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);  // a long file name or a narrow window: more lines, never overlap
    column->addWidget(label);
  }
  column->addStretch(1);
  // The labels are only drawings on the button: presses go to it.
  for (QWidget* child : {static_cast<QWidget*>(spinner_), static_cast<QWidget*>(icon_),
                         static_cast<QWidget*>(title_), static_cast<QWidget*>(subtitle_)})
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CsvDropArea::setBusy(bool busy) {
  spinner_->setVisible(busy);
  icon_->setVisible(!busy);
  title_->setVisible(!busy);
  subtitle_->setVisible(!busy);
  setEnabled(!busy);
}

void CsvDropArea::showIcon(const QString& icon, const QColor& color) {
  icon_->setPixmap(AppIcons::icon(icon, color, glyphSize).pixmap(icon_->size()));
  icon_->setProperty("icon", icon);  // the glyph's name: the accessible tree does not tell it
}

void CsvDropArea::setTexts(const QString& title, const QString& subtitle, bool titleStrong) {
  title_->setText(title);
  setTextStyle(title_, titleStrong ? "titleSmall" : "bodyMedium");
  subtitle_->setText(subtitle);
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  updateGeometry();
}

void CsvDropArea::paintEvent(QPaintEvent*) {
  const AppColorScheme& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The focus ring thickens the line in the text colour, as on every other button.
  const double line = hasFocus() ? 2.0 : 1.0;
  QPainterPath box;
  box.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
  if (isEnabled() && (underMouse() || isDown())) p.fillPath(box, withAlpha(c.primary, isDown() ? 0.12 : 0.08));
  QColor edge = hasFocus() ? c.onSurface : c.primary;
  if (!isEnabled()) edge = withAlpha(c.onSurface, 0.12);
  p.setPen(QPen(edge, line));
  p.drawPath(box);
}
