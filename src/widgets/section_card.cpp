/*
 * Builds a titled card as one column: a title row padded 16 on three sides, a 24-high divider
 * band, then the caller's child inside its padding, all over a rounded surface fill. The title,
 * divider and fill take their colours from the current theme each time they are painted.
 */
#include "widgets/section_card.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"

namespace {
// A 24-high band with a one-pixel line through its middle.
class DividerBand : public QWidget {
 public:
  explicit DividerBand(QWidget* parent) : QWidget(parent) { setFixedHeight(24); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The line sits at half the band's height, so in the 24-high band it is drawn one pixel tall
    // at y = 12.
    p.fillRect(QRect(0, height() / 2, width(), 1), colors(this).outlineVariant);
  }
};
}  // namespace

SectionCard::SectionCard(const QString& title, QWidget* child, std::optional<QMargins> padding, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title)), child_(child) {
  setObjectName("sectionCard");
  title_->setObjectName("sectionCardTitle");
  title_->setTextFormat(Qt::PlainText);
  setTextStyle(title_, "titleSmall");
  setTextTone(title_, "muted");

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* titleRow = new QVBoxLayout;
  titleRow->setContentsMargins(16, 16, 16, 0);
  titleRow->addWidget(title_);
  column->addLayout(titleRow);
  column->addWidget(new DividerBand(this));
  auto* body = new QVBoxLayout;
  // Without a padding the child gets 16 on every side; a given QMargins replaces all four.
  body->setContentsMargins(padding.value_or(QMargins(16, 16, 16, 16)));
  body->addWidget(child_);
  column->addLayout(body);
}

void SectionCard::setTitle(const QString& title) { title_->setText(title); }

void SectionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colors(this).surface);
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}
