#include "screens/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString& screenName, const QString& detail, QWidget* parent) : QWidget(parent) {
  setObjectName("placeholder:" + screenName);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  auto* title = new QLabel(screenName, this);
  title->setObjectName("placeholderTitle");
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  QFont font = title->font();
  // The application font is sized in pixels; a point size is only there without it.
  if (font.pixelSize() > 0) {
    font.setPixelSize(font.pixelSize() * 8 / 5);
  } else {
    font.setPointSizeF(font.pointSizeF() * 1.6);
  }
  font.setBold(true);
  title->setFont(font);
  layout->addWidget(title);
  if (!detail.isEmpty()) {
    auto* line = new QLabel(detail, this);
    line->setObjectName("placeholderDetail");
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
  }
  layout->addStretch();
}
