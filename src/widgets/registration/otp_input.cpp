#include "widgets/registration/otp_input.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/motion/motion.h"

namespace {
constexpr int kMinGap = 6;

QString digitsOf(const QString& text, int upTo = -1) {
  QString digits;
  const int end = upTo < 0 ? int(text.size()) : std::min<int>(upTo, int(text.size()));
  for (int i = 0; i < end; ++i)
    if (text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9')) digits += text.at(i);
  return digits;
}
}  // namespace

OtpInput::OtpInput(int length, QWidget* parent) : QWidget(parent), length_(std::max(1, length)) {
  setObjectName(QStringLiteral("otpInput"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::IBeamCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  // The field is there for the keyboard, the clipboard and assistive technology; the cells show
  // its text. It is kept fully transparent rather than hidden, since a hidden widget takes no focus.
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("otpField"));
  field_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
  field_->setAccessibleName(QStringLiteral("One-time code"));
  field_->setFrame(false);
  field_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* invisible = new QGraphicsOpacityEffect(field_);
  invisible->setOpacity(0.0);
  field_->setGraphicsEffect(invisible);
  field_->installEventFilter(this);
  setFocusProxy(field_);
  connect(field_, &QLineEdit::textEdited, this, &OtpInput::edited);
  connect(field_, &QLineEdit::cursorPositionChanged, this, [this] { update(); });

  grow_ = new QVariantAnimation(this);
  grow_->setStartValue(0.7);
  grow_->setEndValue(1.0);
  grow_->setEasingCurve(QEasingCurve::OutCubic);
  connect(grow_, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

QString OtpInput::text() const { return text_; }

void OtpInput::setHasError(bool hasError) {
  if (hasError_ == hasError) return;
  hasError_ = hasError;
  update();
}

void OtpInput::clear() {
  text_.clear();
  field_->setText(QString());
  growingCell_ = -1;
  update();
}

void OtpInput::requestFocus() { field_->setFocus(Qt::OtherFocusReason); }

void OtpInput::edited(const QString& raw) {
  // Keep the digits, and the cursor after the same digits as before the filter.
  QString digits = digitsOf(raw);
  int cursor = int(digitsOf(raw, field_->cursorPosition()).size());
  if (digits.size() > length_) {
    if (text_.size() >= length_) {
      // A digit more than a full code: refused, the code stays as it was.
      field_->setText(text_);
      field_->setCursorPosition(int(text_.size()));
      return;
    }
    digits.truncate(length_);
  }
  cursor = std::min<int>(cursor, int(digits.size()));
  if (digits != raw) {
    field_->setText(digits);
    field_->setCursorPosition(cursor);
  }
  if (digits == text_) return;  // only letters were typed
  const bool grew = digits.size() > text_.size();
  text_ = digits;
  if (grew) {
    growingCell_ = int(text_.size()) - 1;
    grow_->stop();
    grow_->setDuration(std::max(1, Motion::ms(Motion::fast)));
    if (Motion::instant())
      growingCell_ = -1;
    else
      grow_->start();
  }
  update();
  const QString now = text_;
  if (onChanged) onChanged(now);
  if (now.size() == length_ && onCompleted) onCompleted(now);
}

QSize OtpInput::sizeHint() const { return {length_ * cellWidth + (length_ - 1) * 12, cellHeight}; }

QSize OtpInput::minimumSizeHint() const { return {length_ * cellWidth + (length_ - 1) * kMinGap, cellHeight}; }

QRect OtpInput::cellRect(int index) const {
  // Spread across the width: equal gaps between the cells, none outside them.
  const int spare = std::max(0, width() - length_ * cellWidth);
  const double gap = length_ > 1 ? double(spare) / (length_ - 1) : 0.0;
  const int left = length_ > 1 ? int(index * (cellWidth + gap)) : (width() - cellWidth) / 2;
  return {left, (height() - cellHeight) / 2, cellWidth, cellHeight};
}

void OtpInput::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColorScheme& c = colors(this);
  const bool enabled = isEnabled();
  QFont digitFont = AppTypography::headlineSmall().font();
  digitFont.setWeight(QFont::Bold);
  for (int i = 0; i < length_; ++i) {
    const QRectF cell = QRectF(cellRect(i)).adjusted(1, 1, -1, -1);
    const bool filled = i < text_.size();
    // The cell the next digit goes to carries the house focus ring, in the text colour: the
    // primary is the error's red and would make a field being typed in look refused.
    const bool active = enabled && field_->hasFocus() && i == text_.size();
    QColor border = c.outline;
    if (hasError_)
      border = c.error;
    else if (active)
      border = c.onSurface;
    else if (filled)
      border = c.primary;
    QPainterPath path;
    path.addRoundedRect(cell, 12, 12);
    if (filled) p.fillPath(path, withAlpha(c.primary, 0.08));
    p.setPen(QPen(border, active ? 2.0 : 1.2));
    p.drawPath(path);
    if (!filled) continue;
    p.save();
    double scale = 1.0;
    if (i == growingCell_ && grow_->state() == QAbstractAnimation::Running) scale = grow_->currentValue().toDouble();
    p.translate(cell.center());
    p.scale(scale, scale);
    p.translate(-cell.center());
    p.setFont(digitFont);
    p.setPen(enabled ? c.onSurface : withAlpha(c.onSurface, 0.5));
    p.drawText(cell, Qt::AlignCenter, text_.mid(i, 1));
    p.restore();
  }
}

void OtpInput::mousePressEvent(QMouseEvent* event) {
  requestFocus();
  event->accept();
}

void OtpInput::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the first frame, once the window can take the focus.
  QTimer::singleShot(0, this, [this] {
    if (isVisible() && isEnabled()) requestFocus();
  });
}

void OtpInput::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  field_->setGeometry(rect());
}

void OtpInput::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) update();
}

bool OtpInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
  return QWidget::eventFilter(watched, event);
}
