#include "screens/inventory/product_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "router/route_state.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "widgets/page_app_bar.h"
#include "screens/inventory/product_texts.h"
#include "widgets/routed_page.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "utils/json_helpers.h"
#include "widgets/app_icon.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/form_submit_button.h"
#include "widgets/responsive_body.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/status_badge.h"

namespace {

enum Page { loadingPage = 0, failedPage = 1, loadedPage = 2 };

const QString manageProducts = QStringLiteral("products:manage");

QLabel* plainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A label at the start (taking the free width) and a value at the end, 24 apart.
QWidget* infoRow(const QString& name, const QString& label, QWidget* value, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("infoRow_") + name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 6, 0, 6);
  line->setSpacing(24);
  auto* caption = plainLabel(label, row);
  caption->setObjectName(QStringLiteral("infoLabel"));
  caption->setWordWrap(true);
  caption->setFont(AppTypography::bodySmall().font());
  setTextTone(caption, "muted");
  line->addWidget(caption, 1);
  value->setParent(row);
  line->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

QWidget* infoRow(const QString& name, const QString& label, const QString& value, QWidget* parent) {
  auto* text = plainLabel(value, nullptr);
  text->setObjectName(QStringLiteral("infoValue"));
  text->setFont(AppTypography::bodyMedium().font());
  text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  text->setWordWrap(true);
  return infoRow(name, label, text, parent);
}

// The unit in a small rounded pill.
class UnitPill : public QLabel {
 public:
  UnitPill(const QString& unit, QWidget* parent) : QLabel(unit, parent) {
    setObjectName(QStringLiteral("infoValue"));
    setTextFormat(Qt::PlainText);
    setFont(AppTypography::labelMedium().font());
    setContentsMargins(10, 3, 10, 3);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(c.surfaceContainerHighest);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(c.onSurface);
    p.drawText(contentsRect(), Qt::AlignCenter, text());
  }
};

// The stock figure in its stock colour, or "N/A" without one.
QLabel* stockLabel(const Product& product, const AppLocalizations& l10n) {
  auto* label = new QLabel;
  label->setObjectName(QStringLiteral("infoValue"));
  label->setTextFormat(Qt::PlainText);
  if (!product.stockQuantity) {
    label->setText(l10n.text(QStringLiteral("N/A"), QStringLiteral("Haipo")));
    label->setFont(AppTypography::bodyMedium().font());
    setTextTone(label, "muted");
    return label;
  }
  label->setText(ProductTexts::decimalText(*product.stockQuantity) + QLatin1Char(' ') + product.unit);
  label->setFont(AppTypography::titleSmall().font());
  switch (ProductTexts::stockToneOf(*product.stockQuantity, product.reorderLevel)) {
    case ProductTexts::StockTone::out:
      setTextTone(label, "error");
      break;
    case ProductTexts::StockTone::low:
      setTextTone(label, "warning");
      break;
    case ProductTexts::StockTone::ok:
      setTextTone(label, "success");
      break;
  }
  return label;
}

QWidget* sectionBody(QWidget* parent, const QList<QWidget*>& rows) {
  auto* body = new QWidget(parent);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (QWidget* row : rows) column->addWidget(row);
  return body;
}

// Opens the edit form with the product handed along.
QCoro::Task<> pushEditForm(AppRouter& router, Product product) {
  auto pushing = router.push(Routes::editProduct(product.id), product);
  co_await std::move(pushing);
}

}  // namespace

ProductDetailScreen::ProductDetailScreen(ProviderContainer& container, QString productId, QWidget* parent)
    : QWidget(parent), container_(container), productId_(std::move(productId)) {
  setObjectName(QStringLiteral("productDetailScreen"));
  appBar_ = new PageAppBar([this] { goBack(); }, this);
  appBar_->setBackVisible(false);
  actions_ = new QWidget(appBar_);
  actions_->setObjectName(QStringLiteral("productDetailActions"));
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  appBar_->addAction(actions_);

  states_ = new QStackedWidget(this);
  states_->setObjectName(QStringLiteral("productDetailStates"));
  states_->addWidget(new ShimmerDetailBody(states_));

  failedPage_ = new QWidget(states_);
  failedPage_->setObjectName(QStringLiteral("productDetailFailed"));
  auto* failedColumn = new QVBoxLayout(failedPage_);
  failedColumn->setContentsMargins(32, 32, 32, 32);
  failedColumn->setSpacing(12);
  failedColumn->addStretch(1);
  auto* icon = new AppIcon(QStringLiteral("error_outline"), 48, failedPage_);
  followTheme(icon, [icon] { icon->setColor(colors(icon).error); });
  failedColumn->addWidget(icon, 0, Qt::AlignHCenter);
  failure_ = plainLabel(QString(), failedPage_);
  failure_->setObjectName(QStringLiteral("productDetailError"));
  failure_->setWordWrap(true);
  failure_->setAlignment(Qt::AlignCenter);
  failure_->setFont(AppTypography::bodyMedium().font());
  setTextTone(failure_, "muted");
  failedColumn->addWidget(failure_);
  auto* retry = new QPushButton(failedPage_);
  retry->setObjectName(QStringLiteral("productDetailRetry"));
  retry->setCursor(Qt::PointingHandCursor);
  setVariant(retry, Variant::outlined);
  connect(retry, &QPushButton::clicked, this, &ProductDetailScreen::retry);
  failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
  failedColumn->addStretch(2);
  states_->addWidget(failedPage_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(appBar_);
  column->addWidget(states_, 1);

  relabelOnLanguageChange(this, [this, retry](const AppLocalizations& l10n) {
    const QString text = l10n.text(QStringLiteral("Retry"), QStringLiteral("Jaribu tena"));
    retry->setText(text);
    retry->setAccessibleName(text);
    render();
  });
}

QWidget* ProductDetailScreen::forRoute(ProviderContainer& container, const RouteState& state) {
  return new ProductDetailScreen(container, state.pathParameter(QStringLiteral("id")));
}

void ProductDetailScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  QTimer::singleShot(0, this, &ProductDetailScreen::start);
}

void ProductDetailScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appBackground(this)); }

void ProductDetailScreen::start() {
  appBar_->setBackVisible(container_.isCreated(routerProvider) && container_.read(routerProvider).canPop());
  detail_ = &container_.read(productDetailProvider, productId_);
  form_ = &container_.read(productFormProvider);
  inventory_ = &container_.read(inventoryProvider);
  // An earlier form's saved product would otherwise hide this page's own archive.
  form_->reset();
  lastFormState_ = form_->state();
  watchNotifier(*detail_, this, [this] { render(); });
  watchNotifier(*inventory_, this, [this] { render(); });
  watchNotifier(container_.read(authProvider), this, [this] { render(); });
  watchNotifier(*form_, this, [this] { onFormState(); });
  followTheme(this, [this] { render(); });
  detach(detail_->reload(), QStringLiteral("product detail"));
}

void ProductDetailScreen::render() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  const QString pageTitle = l10n.text(QStringLiteral("Product Detail"), QStringLiteral("Maelezo ya Bidhaa"));
  if (!detail_) {
    appBar_->setTitle(pageTitle);
    return;
  }
  const AsyncValue<Product>& state = detail_->state();
  if (state.hasValue()) {
    renderLoaded(*state.value);
    return;
  }
  clearActions();
  appBar_->setTitle(pageTitle);
  if (state.hasError()) {
    failure_->setText(*state.error);
    states_->setCurrentIndex(failedPage);
  } else {
    states_->setCurrentIndex(loadingPage);
  }
}

void ProductDetailScreen::clearActions() {
  for (QWidget* action : actions_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    action->hide();
    action->setParent(nullptr);
    action->deleteLater();
  }
}

void ProductDetailScreen::renderLoaded(const Product& product) {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  const bool mayManage = container_.read(authProvider).state().hasPermission(manageProducts);
  const bool busy = form_->state().isLoading;

  appBar_->setTitle(product.name);
  clearActions();
  if (mayManage) {
    if (busy) {
      auto* spinner = new BusySpinner(20, 2, actions_);
      spinner->setObjectName(QStringLiteral("productDetailBusy"));
      spinner->setColor(colors(this).primary);
      actions_->layout()->addWidget(spinner);
    } else {
      QToolButton* edit = makeAppBarIconButton(QStringLiteral("edit"), QStringLiteral("productDetailEdit"), actions_);
      const QString tip = t("Edit product", "Hariri bidhaa");
      edit->setToolTip(tip);
      edit->setAccessibleName(tip);
      connect(edit, &QToolButton::clicked, this, [this, product] {
        detach(pushEditForm(container_.read(routerProvider), product), QStringLiteral("edit product"));
      });
      actions_->layout()->addWidget(edit);
    }
  }

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  const int padding = AppLayout::pagePadding(this);
  column->setContentsMargins(padding, padding, padding, padding);
  column->setSpacing(16);

  QList<QWidget*> info{
      infoRow(QStringLiteral("name"), t("Name", "Jina"), product.name, body),
      infoRow(QStringLiteral("unit"), t("Unit", "Kitengo"), new UnitPill(product.unit, nullptr), body)};
  for (const Category& category : inventory_->state().categories)
    if (product.categoryId && category.id == *product.categoryId) {
      info << infoRow(QStringLiteral("category"), t("Category", "Kundi"), category.name, body);
      break;
    }
  column->addWidget(
      new SectionCard(t("Product Info", "Maelezo ya Bidhaa"), sectionBody(body, info), std::nullopt, body));

  auto* badge = new StatusBadge(product.isActive ? QStringLiteral("active") : QStringLiteral("inactive"));
  badge->setObjectName(QStringLiteral("productStatusBadge"));
  QList<QWidget*> status{
      infoRow(QStringLiteral("status"), t("Status", "Hali"), badge, body),
      infoRow(QStringLiteral("stockLabel"), t("Stock Quantity", "Kiasi cha Stoki"), stockLabel(product, l), body)};
  column->addWidget(new SectionCard(t("Status", "Hali"), sectionBody(body, status), std::nullopt, body));

  QList<QWidget*> pricing;
  if (product.costPrice)
    pricing << infoRow(QStringLiteral("cost"), t("Cost Price", "Bei ya Gharama"), formatTzs(*product.costPrice), body);
  pricing << infoRow(QStringLiteral("selling"), t("Selling Price", "Bei ya Kuuza"), formatTzs(product.sellingPrice),
                     body);
  column->addWidget(new SectionCard(t("Pricing", "Bei"), sectionBody(body, pricing), std::nullopt, body));

  const QString expiry = product.expiryDate ? dateToApi(product.expiryDate).value_or(QString()) : t("None", "Hakuna");
  const QString stock = product.stockQuantity
                            ? ProductTexts::decimalText(*product.stockQuantity) + QLatin1Char(' ') + product.unit
                            : t("N/A", "Haipo");
  QList<QWidget*> inventory{infoRow(QStringLiteral("reorder"), t("Reorder Level", "Kiwango cha Kuagiza Tena"),
                                    QString::number(product.reorderLevel) + QLatin1Char(' ') + product.unit, body),
                            infoRow(QStringLiteral("expiry"), t("Expiry Date", "Tarehe ya Kuisha Muda"), expiry, body),
                            infoRow(QStringLiteral("stock"), t("Stock Quantity", "Kiasi cha Stoki"), stock, body)};
  column->addWidget(new SectionCard(t("Inventory", "Stoki"), sectionBody(body, inventory), std::nullopt, body));

  if (product.isActive && mayManage) {
    auto* archive = new FormSubmitButton(
        {.label = t("Archive Product", "Hifadhi Bidhaa"),
         .onPressed = [this, product] { detach(confirmArchive(product), QStringLiteral("archive product")); },
         .isLoading = busy,
         .color = colors(this).error},
        body);
    archive->setObjectName(QStringLiteral("productDetailArchive"));
    column->addSpacing(8);
    column->addWidget(archive);
  }
  column->addStretch(1);

  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("productDetailBody"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(new ResponsiveContent(body, 960));
  int keepScroll = 0;
  if (loadedPage_) {
    if (auto* old = qobject_cast<QScrollArea*>(loadedPage_)) keepScroll = old->verticalScrollBar()->value();
    states_->removeWidget(loadedPage_);
    // Out of the page at once; deleted later, as a click on it may be what re-rendered.
    loadedPage_->setParent(nullptr);
    loadedPage_->deleteLater();
  }
  loadedPage_ = scroll;
  states_->addWidget(scroll);
  states_->setCurrentWidget(scroll);
  QTimer::singleShot(0, scroll, [scroll, keepScroll] { scroll->verticalScrollBar()->setValue(keepScroll); });
}

void ProductDetailScreen::onFormState() {
  const ProductFormState state = form_->state();
  const ProductFormState before = lastFormState_;
  lastFormState_ = state;
  if (state.savedProduct && !before.savedProduct) {
    QTimer::singleShot(0, this, [this] {
      if (RoutedPage::isShown(container_, this)) RoutedPage::close(container_, this);
    });
  }
  if (state.errorMessage && !before.errorMessage) {
    const QString text = *state.errorMessage;
    // The edit form over this page shows the same error: one toast, from the page on top.
    QTimer::singleShot(0, this, [this, text] {
      const bool shown = container_.isCreated(routerProvider) ? RoutedPage::isTop(container_, this) : isVisible();
      if (shown) showAppToast(this, text, true);
    });
  }
  if (state.isLoading != before.isLoading) render();
}

void ProductDetailScreen::retry() {
  if (detail_) detach(detail_->reload(), QStringLiteral("product detail retry"));
}

void ProductDetailScreen::goBack() {
  if (!container_.isCreated(routerProvider)) return;
  AppRouter& router = container_.read(routerProvider);
  if (router.canPop()) router.pop();
}

QCoro::Task<> ProductDetailScreen::confirmArchive(Product product) {
  QPointer<ProductDetailScreen> self(this);
  ProductFormNotifier* form = form_;
  auto asking =
      ConfirmationSheet::show(this, ProductTexts::archiveConfirmation(AppLocalizations::of(this), product.name));
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed) co_return;
  detach(form->archiveProduct(productId_), QStringLiteral("archive product"));
}
