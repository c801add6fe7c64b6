/*
 * Builds the "Add new" bottom sheet: a handle, a title and one option card for each catalog kind
 * the session may manage. The permissions are read once, when the sheet is built. Picking an
 * option closes the sheet first and then opens the product route or the service form. The static
 * show() presents the sheet and completes when it closes.
 */
#include "screens/catalog/create_catalog_item_sheet.h"

#include <QLabel>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/services/service_form_screen.h"
#include "screens/services/services_list_screen.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/option_card.h"
#include "widgets/sheet_handle.h"
#include "widgets/text_label.h"

CreateCatalogItemSheet::CreateCatalogItemSheet(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), title_(makeLabel(this, "titleLarge")) {
  setObjectName(QStringLiteral("createCatalogItemSheet"));
  title_->setObjectName(QStringLiteral("createCatalogItemTitle"));

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 10, 24, 24);
  column->setSpacing(0);
  column->addWidget(new SheetHandle(this, QSize(40, 4)), 0, Qt::AlignHCenter);
  column->addSpacing(18);
  column->addWidget(title_);
  column->addSpacing(16);

  // Read once here: a later change in the session does not add or remove cards while the sheet is
  // open.
  const AuthState& session = container_.read(authProvider).state();
  const bool products = session.hasPermission(QStringLiteral("products:manage"));
  const bool services = session.hasPermission(QStringLiteral("services:manage"));
  OptionCard* product = nullptr;
  OptionCard* service = nullptr;
  if (products) {
    product = new OptionCard(QStringLiteral("inventory_2"), 44, this);
    product->setObjectName(QStringLiteral("newProductOption"));
    connect(product, &QAbstractButton::clicked, this, &CreateCatalogItemSheet::openNewProduct);
    column->addWidget(product);
  }
  // The gap only goes between two cards, so a single card has no stray space under it.
  if (products && services) column->addSpacing(12);
  if (services) {
    service = new OptionCard(ServicesListScreen::serviceIcon(), 44, this);
    service->setObjectName(QStringLiteral("newServiceOption"));
    connect(service, &QAbstractButton::clicked, this, &CreateCatalogItemSheet::openNewService);
    column->addWidget(service);
  }
  // Focus target for showEvent: the product card if any, else the service card, or null when the
  // session may manage neither and the sheet holds only its title.
  firstOption_ = product ? product : static_cast<QWidget*>(service);

  // The lambda captures the card pointers, which are children of the sheet; a card left null is
  // skipped.
  relabelOnLanguageChange(this, [this, product, service](const AppLocalizations& l10n) {
    title_->setText(l10n.text(QStringLiteral("Add new"), QStringLiteral("Ongeza kipya")));
    if (product) product->setTexts(l10n.text(QStringLiteral("New Product"), QStringLiteral("Bidhaa Mpya")));
    if (service) service->setTexts(l10n.text(QStringLiteral("New Service"), QStringLiteral("Huduma Mpya")));
  });
}

void CreateCatalogItemSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keyboard starts on the first option (once the sheet stands in its window).
  if (firstOption_ && !firstOption_->hasFocus()) firstOption_->setFocus(Qt::PopupFocusReason);
}

void CreateCatalogItemSheet::openNewProduct() {
  // Copied to a local before closing, because closing may delete the sheet and container_ with it.
  ProviderContainer& container = container_;
  closeAppBottomSheet(this);
  container.read(routerProvider).pushDetached(Routes::newProduct());
}

void CreateCatalogItemSheet::openNewService() {
  ProviderContainer& container = container_;
  closeAppBottomSheet(this);
  ServiceFormScreen::open(container);
}

QCoro::Task<> CreateCatalogItemSheet::show(QWidget* context, ProviderContainer& container) {
  AppBottomSheetOptions options;
  options.presentation = OverlayPresentation::bottomSheet;
  options.cornerRadius = 20;
  options.objectName = QStringLiteral("createCatalogItemPanel");
  // Only the close is awaited; the bool result is dropped.
  auto opened = showAppBottomSheet<bool>(context, new CreateCatalogItemSheet(container), std::move(options));
  co_await std::move(opened);
}
