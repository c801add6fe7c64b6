// The sign-up pickers: the three fields empty, with a choice and with a value outside their
// tables, and the business-type and region sheets open.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "preview_registry.h"
#include "theme/theme_controller.h"
#include "widgets/registration/business_type_dropdown.h"
#include "widgets/registration/referral_source_dropdown.h"
#include "widgets/registration/region_dropdown.h"
#include "widgets/text_label.h"

namespace {

// A page of the window's background with a form column at most 560 wide.
QWidget* page(QVBoxLayout*& column) {
  // The page is at least 700 high and filled with the app background colour taken from the theme.
  auto* page = new QWidget;
  page->setMinimumHeight(700);
  page->setAutoFillBackground(true);
  QPalette pal = page->palette();
  pal.setColor(QPalette::Window, appBackground(page));
  page->setPalette(pal);
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(24, 24, 24, 24);
  auto* form = new QWidget(page);
  // The form column is fixed at 560 wide and centred inside the 24-pixel margins.
  form->setFixedWidth(560);
  column = new QVBoxLayout(form);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  outer->addWidget(form, 1, Qt::AlignHCenter);
  return page;
}

// Adds a muted heading, then the three dropdowns with the given values and callbacks that do
// nothing, then 12 pixels of space. std::nullopt leaves a field empty.
void addGroup(QVBoxLayout* column, const QString& heading, const std::optional<QString>& type,
              const std::optional<QString>& referral, const std::optional<QString>& region) {
  QWidget* parent = column->parentWidget();
  column->addWidget(makeLabel(parent, "titleSmall", heading, "muted"));
  column->addWidget(new BusinessTypeDropdown(type, [](QString) {}, parent));
  column->addWidget(new ReferralSourceDropdown(referral, [](QString) {}, parent));
  column->addWidget(new RegionDropdown(region, [](QString) {}, parent));
  column->addSpacing(12);
}

}  // namespace

ZORVEK_PREVIEW("registration-pickers") {
  QVBoxLayout* column = nullptr;
  QWidget* root = page(column);
  addGroup(column, QStringLiteral("Empty"), std::nullopt, std::nullopt, std::nullopt);
  addGroup(column, QStringLiteral("Chosen"), QStringLiteral("salon_barber"), QStringLiteral("existing_customer"),
           QStringLiteral("dar_es_salaam"));
  // These three values are outside the tables of their pickers.
  addGroup(column, QStringLiteral("Value outside the table"), QStringLiteral("kiosk"), QStringLiteral("radio"),
           QStringLiteral("nairobi"));
  column->addStretch(1);
  // No field focused: the picture shows the resting look.
  QTimer::singleShot(0, root, [root] {
    // Focus is cleared one loop turn later, once the page is in a window.
    if (QWidget* focused = root->window()->focusWidget()) focused->clearFocus();
  });
  return root;
}

ZORVEK_PREVIEW("business-type-sheet") {
  QVBoxLayout* column = nullptr;
  QWidget* root = page(column);
  auto* field = new BusinessTypeDropdown(QStringLiteral("other"), [](QString) {}, root);
  column->addWidget(field);
  column->addStretch(1);
  // The sheet opens after the preview has returned and the field sits in a window.
  QTimer::singleShot(0, field, [field] { field->openSheet(); });
  return root;
}

ZORVEK_PREVIEW("region-sheet") {
  QVBoxLayout* column = nullptr;
  QWidget* root = page(column);
  auto* field = new RegionDropdown(std::nullopt, [](QString) {}, root);
  column->addWidget(field);
  column->addStretch(1);
  // The sheet opens first. On the following turn "pemba" is typed into the search field, which is
  // looked up by the name "searchQuery" across the whole window; if it is absent, nothing is
  // typed.
  QTimer::singleShot(0, field, [field, root] {
    field->openSheet();
    QTimer::singleShot(0, root, [root] {
      if (auto* query = root->window()->findChild<QLineEdit*>("searchQuery")) query->setText(QStringLiteral("pemba"));
    });
  });
  return root;
}
