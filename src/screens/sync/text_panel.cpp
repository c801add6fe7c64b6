/*
 * Lays out and paints a TextPanel. visibleLines wraps the text with QTextLayout at the inner
 * width. Past maxLines_, it folds everything that remains into one elided last line.
 * heightForWidth and paintEvent both work from that list, so the height requested fits the lines
 * drawn. The colours come from the ThemeColor callbacks each time the panel paints.
 */
#include "screens/sync/text_panel.h"

#include <QPainter>
#include <QTextLayout>

#include <cmath>

TextPanel::TextPanel(QString text, ThemeColor foreground, ThemeColor background, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), foreground_(foreground), background_(background) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setAccessibleName(text_);
}

QStringList TextPanel::visibleLines(int width) const {
  const int inner = std::max(1, width - 2 * padding_);
  QString prepared = text_;
  prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(prepared, font());
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  std::vector<int> starts;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(inner);
    starts.push_back(line.textStart());
    lines << prepared.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  if (maxLines_ > 0 && lines.size() > maxLines_) {
    QString rest = prepared.mid(starts[size_t(maxLines_ - 1)]);
    rest.replace(QChar::LineSeparator, QLatin1Char(' '));
    lines = lines.mid(0, maxLines_ - 1);
    rest = rest.simplified();
    QString last = fontMetrics().elidedText(rest, Qt::ElideRight, inner);
    // The rest may fit on one line once its line breaks are gone; it is still cut, so say so.
    if (last == rest) last = fontMetrics().elidedText(rest + QChar(0x2026), Qt::ElideRight, inner);
    if (!last.endsWith(QChar(0x2026))) last += QChar(0x2026);
    lines << last;
  }
  return lines;
}

int TextPanel::heightForWidth(int width) const {
  // Even an empty text reserves one line. Three lines of 16 px at factor 1.3 with padding 12 give
  // 63 + 24 = 87.
  const int lineCount = std::max<qsizetype>(1, visibleLines(width).size());
  return int(std::ceil(lineCount * fontMetrics().height() * lineHeight_)) + 2 * padding_;
}

QSize TextPanel::sizeHint() const { return {320, heightForWidth(320)}; }
// Height follows the width through heightForWidth; the minimum only asks for one line.
QSize TextPanel::minimumSizeHint() const {
  return {80, int(std::ceil(fontMetrics().height() * lineHeight_)) + 2 * padding_};
}

void TextPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background_(this));
  p.drawRoundedRect(rect(), radius_, radius_);
  p.setPen(foreground_(this));
  p.setFont(font());
  const qreal step = fontMetrics().height() * lineHeight_;
  // lead centres each font-height box inside its taller step. A factor of 1.3 on 16 px gives a
  // step of 20.8 and a lead of 2.4.
  const qreal lead = (step - fontMetrics().height()) / 2;
  qreal y = padding_ + lead;
  for (const QString& line : visibleLines(width())) {
    p.drawText(QRectF(padding_, y, width() - 2 * padding_, fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter,
               line);
    y += step;
  }
}
