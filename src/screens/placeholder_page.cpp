/*
 * Builds a non-scrolling page with the screen's name as a large centred title and, only when
 * `detail` is not empty, a smaller centred line under it; a stretch above and below keeps the
 * block in the vertical middle.
 */
#include "screens/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "widgets/text_label.h"

PlaceholderPage::PlaceholderPage(ProviderContainer& container, const QString& screenName, const QString& detail,
                                 QWidget* parent)
    : Page(container, {.name = QStringLiteral("placeholder"), .scrolls = false}, parent) {
  // The object name carries the screen's name, so "NewSaleScreen" gives
  // "placeholder:NewSaleScreen".
  setObjectName("placeholder:" + screenName);
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->addStretch();
  QLabel* title = makeLabel(content, "titleLarge", screenName);
  title->setObjectName("placeholderTitle");
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  if (!detail.isEmpty()) {
    QLabel* line = makeLabel(content, "bodyMedium", detail);
    line->setObjectName("placeholderDetail");
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
  }
  layout->addStretch();
  setContent(content);
}
