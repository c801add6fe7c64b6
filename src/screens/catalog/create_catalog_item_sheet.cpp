#include "screens/catalog/create_catalog_item_sheet.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/services/service_form_screen.h"
#include "screens/services/services_list_screen.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/sheet_handle.h"
#include "widgets/text_label.h"

namespace {

// One choice of the sheet: an icon tile, the label and a chevron in a rounded, outlined row.
class OptionCard : public QAbstractButton {
 public:
  OptionCard(QString icon, QWidget* parent) : QAbstractButton(parent), icon_(std::move(icon)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
  }
  void setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label);
    update();
  }
  QSize sizeHint() const override { return {280, 72}; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    const auto& c = colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double line = hasFocus() ? 2.0 : 1.0;
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2), 12, 12);
    p.fillPath(box, underMouse() || isDown() ? c.surfaceContainerLow : c.surface);
    p.setPen(QPen(hasFocus() ? c.primary : c.outlineVariant, line));
    p.drawPath(box);

    const qreal dpr = devicePixelRatioF();
    const QRect tile(16, (height() - 44) / 2, 44, 44);
    p.setPen(Qt::NoPen);
    p.setBrush(c.primaryContainer);
    p.drawRoundedRect(tile, 10, 10);
    p.drawPixmap(tile.left() + 11, tile.top() + 11, AppIcons::pixmap(icon_, 22, c.primary, dpr));
    const QRect chevron(width() - 16 - 24, (height() - 24) / 2, 24, 24);
    p.drawPixmap(chevron.topLeft(), AppIcons::pixmap(QStringLiteral("chevron_right"), 24, c.onSurfaceVariant, dpr));
    p.setFont(AppTextStyle{15, 600, 0, 1.3}.font());
    p.setPen(c.onSurface);
    const QRect text(tile.right() + 1 + 16, 0, chevron.left() - 8 - (tile.right() + 1 + 16), height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(label_, Qt::ElideRight, text.width()));
  }

 private:
  QString icon_;
  QString label_;
};

}  // namespace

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

  const AuthState& session = container_.read(authProvider).state();
  const bool products = session.hasPermission(QStringLiteral("products:manage"));
  const bool services = session.hasPermission(QStringLiteral("services:manage"));
  OptionCard* product = nullptr;
  OptionCard* service = nullptr;
  if (products) {
    product = new OptionCard(QStringLiteral("inventory_2"), this);
    product->setObjectName(QStringLiteral("newProductOption"));
    connect(product, &QAbstractButton::clicked, this, &CreateCatalogItemSheet::openNewProduct);
    column->addWidget(product);
  }
  if (products && services) column->addSpacing(12);
  if (services) {
    service = new OptionCard(ServicesListScreen::serviceIcon(), this);
    service->setObjectName(QStringLiteral("newServiceOption"));
    connect(service, &QAbstractButton::clicked, this, &CreateCatalogItemSheet::openNewService);
    column->addWidget(service);
  }
  firstOption_ = product ? product : static_cast<QWidget*>(service);

  relabelOnLanguageChange(this, [this, product, service](const AppLocalizations& l10n) {
    title_->setText(l10n.text(QStringLiteral("Add new"), QStringLiteral("Ongeza kipya")));
    if (product) product->setLabel(l10n.text(QStringLiteral("New Product"), QStringLiteral("Bidhaa Mpya")));
    if (service) service->setLabel(l10n.text(QStringLiteral("New Service"), QStringLiteral("Huduma Mpya")));
  });
}

void CreateCatalogItemSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The keyboard starts on the first option (once the sheet stands in its window).
  if (firstOption_ && !firstOption_->hasFocus()) firstOption_->setFocus(Qt::PopupFocusReason);
}

void CreateCatalogItemSheet::openNewProduct() {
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
  auto opened = showAppBottomSheet<bool>(context, new CreateCatalogItemSheet(container), std::move(options));
  co_await std::move(opened);
}
