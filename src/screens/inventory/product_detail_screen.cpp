/*
 * Shows one product as a read-only page of section cards and rebuilds the whole loaded page on
 * every render. `onFirstShow` reads the detail, form, inventory and auth notifiers and re-renders
 * when any of them changes, and on theme and language changes. `render` chooses between
 * LoadStates' loading and error views and `renderLoaded`, which rebuilds the app-bar actions and a
 * scroll area and keeps the old scroll position. The edit button pushes the edit route with the
 * product. Archiving goes through a confirmation sheet and then the shared ProductFormNotifier,
 * and the notifier's `saved` signal makes the page leave.
 */
#include "screens/inventory/product_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
#include "screens/inventory/product_texts.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "utils/json_helpers.h"
#include "widgets/app_icon.h"
#include "widgets/load_states.h"
#include "widgets/app_layout.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/form_submit_button.h"
#include "widgets/page_app_bar.h"
#include "widgets/responsive_body.h"
#include "widgets/run_action.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/status_badge.h"
#include "widgets/text_label.h"

namespace {

// Checked on each loaded render; only holders of this permission see the edit action and the
// archive button.
const QString manageProducts = QStringLiteral("products:manage");

// A label at the start (taking the free width) and a value at the end, 24 apart.
QWidget* infoRow(const QString& name, const QString& label, QWidget* value, QWidget* parent) {
  auto* row = new QWidget(parent);
  // The row's object name joins the prefix and `name`, for example "infoRow_unit" for the unit
  // row.
  row->setObjectName(QStringLiteral("infoRow_") + name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 6, 0, 6);
  line->setSpacing(24);
  QLabel* caption = makeLabel(row, "bodySmall", label, "muted");
  caption->setObjectName(QStringLiteral("infoLabel"));
  caption->setWordWrap(true);
  // The caption has stretch 1 and the value stretch 0, so the caption takes all the free width and
  // wraps, while the value keeps its own width at the end.
  line->addWidget(caption, 1);
  // The value becomes the row's child, so callers pass values with no parent and the row owns
  // them.
  value->setParent(row);
  line->addWidget(value, 0, Qt::AlignRight | Qt::AlignVCenter);
  return row;
}

QWidget* infoRow(const QString& name, const QString& label, const QString& value, QWidget* parent) {
  // Wraps the text in a right-aligned, word-wrapping label with no parent and hands it to the
  // widget overload, which reparents it.
  QLabel* text = makeLabel(nullptr, "bodyMedium", value);
  text->setObjectName(QStringLiteral("infoValue"));
  text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  text->setWordWrap(true);
  return infoRow(name, label, text, parent);
}

// The unit in a small rounded pill.
class UnitPill : public QLabel {
 public:
  UnitPill(const QString& unit, QWidget* parent) : QLabel(unit, parent) {
    setObjectName(QStringLiteral("infoValue"));
    asPlainTextLabel(this, "labelMedium");
    setContentsMargins(10, 3, 10, 3);
  }

 protected:
  // Draws the pill itself instead of QLabel's painting. A radius of half the height gives fully
  // round ends: a box 24 high gets radius 12.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(c.surfaceContainerHighest);
    // Moving the edges in by half a pixel keeps the 1-pixel outline inside the widget rather than
    // clipped at its border.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    p.setPen(c.onSurface);
    // The text is centred in `contentsRect()`, that is, inside the 10/3 margins set in the
    // constructor.
    p.drawText(contentsRect(), Qt::AlignCenter, text());
  }
};

// The stock figure in its stock colour, or "N/A" without one.
QLabel* stockLabel(const Product& product, const AppLocalizations& l10n) {
  // A product without a stock quantity gets a muted "N/A" label with no stock tone.
  if (!product.stockQuantity) {
    QLabel* label = makeLabel(nullptr, "bodyMedium", l10n.text(QStringLiteral("N/A"), QStringLiteral("Haipo")), "muted");
    label->setObjectName(QStringLiteral("infoValue"));
    return label;
  }
  QLabel* label = makeLabel(nullptr, "titleSmall",
                            ProductTexts::decimalText(*product.stockQuantity) + QLatin1Char(' ') + product.unit);
  label->setObjectName(QStringLiteral("infoValue"));
  // `stockToneOf` weighs the quantity against `reorderLevel`; its three results map to the error,
  // warning and success tones.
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

// Rows stack with no spacing; the gap between them comes from each row's own 6-pixel top and
// bottom margins.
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
  // The product goes along as the route's value. The task awaits the push, so the detached task
  // lasts until the push completes.
  auto pushing = router.push(Routes::editProduct(product.id), product);
  co_await std::move(pushing);
}

}  // namespace

ProductDetailScreen::ProductDetailScreen(ProviderContainer& container, QString productId, QWidget* parent)
    : Page(container, {.name = QStringLiteral("productDetail"), .maxWidth = QWIDGETSIZE_MAX, .scrolls = false}, parent),
      productId_(std::move(productId)) {
  // Holds the app-bar buttons. `clearActions` empties it on every render and `renderLoaded`
  // refills it.
  actions_ = new QWidget;
  actions_->setObjectName(QStringLiteral("productDetailActions"));
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  addAction(actions_);

  // The loaded page is built anew on every render, inside this holder.
  auto* loaded = new QWidget;
  loadedColumn_ = new QVBoxLayout(loaded);
  loadedColumn_->setContentsMargins(0, 0, 0, 0);
  // One LoadStates switches between the shimmer while loading, an error message with a retry
  // button, and the `loaded` holder.
  states_ = new LoadStates({.name = QStringLiteral("productDetailStates"),
                            .loading = new ShimmerDetailBody,
                            .error = MessageView::Options{.name = QStringLiteral("productDetailFailed"),
                                                          .icon = QStringLiteral("error_outline"),
                                                          .error = true,
                                                          .outlinedAction = true,
                                                          .textName = QStringLiteral("productDetailError"),
                                                          .actionName = QStringLiteral("productDetailRetry")}},
                           loaded);
  QPushButton* retry = states_->errorView()->actionButton();
  connect(states_, &LoadStates::retryPressed, this, &ProductDetailScreen::retry);
  setContent(states_);

  // A language change sets the retry text and re-renders, which rebuilds the loaded page's texts
  // too.
  relabelOnLanguageChange(this, [this, retry](const AppLocalizations& l10n) {
    const QString text = l10n.text(QStringLiteral("Retry"), QStringLiteral("Jaribu tena"));
    retry->setText(text);
    retry->setAccessibleName(text);
    render();
  });
}

void ProductDetailScreen::onFirstShow() {
  // The notifiers are read only here. Until then `detail_` is null and `render` only sets the
  // title.
  detail_ = container().read(productDetailProvider, productId_);
  form_ = &container().read(productFormProvider);
  inventory_ = &container().read(inventoryProvider);
  // Detail changes bring new product data, inventory changes bring new category names, and auth
  // changes can add or remove the manage permission; each rebuilds the page.
  watchNotifier(*detail_, this, [this] { render(); });
  watchNotifier(*inventory_, this, [this] { render(); });
  watchNotifier(container().read(authProvider), this, [this] { render(); });
  // A save runs here or in the edit form over this page; the page shows it busy meanwhile.
  watchNotifier(*form_, this, [this] {
    // `renderLoaded` stores the busy flag it last drew in `shownBusy_`. A form change rebuilds the
    // page only when `isLoading` differs from it, so form updates that leave `isLoading` as it was
    // do not rebuild.
    if (form_->state().isLoading != shownBusy_) render();
  });
  // After a save or an archive of a product the page leaves (once the form over it is gone).
  connect(form_, &ProductFormNotifier::saved, this, [this] { leave(); });
  followTheme(this, [this] { render(); });
  // Starts the first load; the result comes back through the `detail_` watcher above.
  detach(detail_->reload(), QStringLiteral("product detail"));
}

void ProductDetailScreen::render() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  const QString pageTitle = l10n.text(QStringLiteral("Product Detail"), QStringLiteral("Maelezo ya Bidhaa"));
  if (!detail_) {
    setTitle(pageTitle);
    return;
  }
  const AsyncValue<Product>& state = detail_->state();
  // With a product value the loaded page is built. Otherwise the actions are removed, busy is
  // cleared, and LoadStates shows the error when there is one, else the loading view.
  if (state.hasValue()) {
    renderLoaded(*state.value);
    return;
  }
  clearActions();
  setTitle(pageTitle);
  setBusy(false);
  states_->showLoad({.loading = !state.hasError(), .error = state.error});
}

void ProductDetailScreen::clearActions() {
  // Only direct children of the holder are removed. Each is hidden and unparented now so the
  // layout drops it at once, and deleted later because the clicked button may be the object whose
  // signal led here.
  for (QWidget* action : actions_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    action->hide();
    action->setParent(nullptr);
    action->deleteLater();
  }
}

void ProductDetailScreen::renderLoaded(const Product& product) {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  // The permission is read again on every render rather than cached, so an auth change shows or
  // hides the manage controls.
  const bool mayManage = container().read(authProvider).state().hasPermission(manageProducts);
  const bool busy = form_->state().isLoading;
  shownBusy_ = busy;

  setTitle(product.name);
  clearActions();
  // The busy state is shown only to managers, since only they can start the save or archive that
  // sets it.
  setBusy(mayManage && busy);
  if (mayManage) {
    // The edit button is left out while a save or archive runs.
    if (!busy) {
      QToolButton* edit = makeAppBarIconButton(QStringLiteral("edit"), QStringLiteral("productDetailEdit"), actions_);
      const QString tip = t("Edit product", "Hariri bidhaa");
      edit->setToolTip(tip);
      edit->setAccessibleName(tip);
      // The lambda captures a copy of `product`, so the edit form gets the product as this render
      // drew it.
      connect(edit, &QToolButton::clicked, this, [this, product] {
        detach(pushEditForm(container().read(routerProvider), product), QStringLiteral("edit product"));
      });
      actions_->layout()->addWidget(edit);
    }
  }

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);

  QList<QWidget*> info{
      infoRow(QStringLiteral("name"), t("Name", "Jina"), product.name, body),
      infoRow(QStringLiteral("unit"), t("Unit", "Kitengo"), new UnitPill(product.unit, nullptr), body)};
  // The category row appears only when the product has a category id that matches an entry in the
  // inventory's list; otherwise the card has just name and unit.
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

  // With a date, the text is what `dateToApi` makes of it, or empty if that gives nothing; without
  // one, "None".
  const QString expiry = product.expiryDate ? dateToApi(product.expiryDate).value_or(QString()) : t("None", "Hakuna");
  // Repeats the stock figure in plain text: the same number and unit as the status card, without
  // the stock colour.
  const QString stock = product.stockQuantity
                            ? ProductTexts::decimalText(*product.stockQuantity) + QLatin1Char(' ') + product.unit
                            : t("N/A", "Haipo");
  QList<QWidget*> inventory{infoRow(QStringLiteral("reorder"), t("Reorder Level", "Kiwango cha Kuagiza Tena"),
                                    QString::number(product.reorderLevel) + QLatin1Char(' ') + product.unit, body),
                            infoRow(QStringLiteral("expiry"), t("Expiry Date", "Tarehe ya Kuisha Muda"), expiry, body),
                            infoRow(QStringLiteral("stock"), t("Stock Quantity", "Kiasi cha Stoki"), stock, body)};
  column->addWidget(new SectionCard(t("Inventory", "Stoki"), sectionBody(body, inventory), std::nullopt, body));

  // The archive button shows only for an active product and a manager. While the form is busy it
  // shows as loading.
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
  // The new scroll area starts at the top, so the old page's scroll position is read before the
  // old page is removed and applied again below.
  int keepScroll = 0;
  if (loadedPage_) {
    if (auto* old = qobject_cast<QScrollArea*>(loadedPage_)) keepScroll = old->verticalScrollBar()->value();
    // Out of the page at once; deleted later, as a click on it may be what re-rendered.
    loadedPage_->setParent(nullptr);
    loadedPage_->deleteLater();
  }
  loadedPage_ = scroll;
  loadedColumn_->addWidget(scroll);
  // Empty options mean neither loading nor error, so LoadStates shows the loaded holder.
  states_->showLoad({});
  // The position is set on the next event-loop turn, once layout has given the scroll bar its
  // range. The timer's context is `scroll`, so the call is dropped if that page has already been
  // replaced.
  QTimer::singleShot(0, scroll, [scroll, keepScroll] { scroll->verticalScrollBar()->setValue(keepScroll); });
}

void ProductDetailScreen::retry() {
  // Does nothing before `onFirstShow` has read the notifier.
  if (detail_) detach(detail_->reload(), QStringLiteral("product detail retry"));
}

QCoro::Task<> ProductDetailScreen::confirmArchive(Product product) {
  QPointer<ProductDetailScreen> self(this);
  // The notifier pointer is copied before the await so the action lambda does not reach it through
  // `this`.
  ProductFormNotifier* form = form_;
  auto asking =
      ConfirmationSheet::show(this, ProductTexts::archiveConfirmation(AppLocalizations::of(this), product.name));
  const bool confirmed = co_await std::move(asking);
  // Stops if the page was deleted while the sheet was open, if the user declined, or if the page
  // is no longer shown.
  if (!self || !confirmed || !isStillShown()) co_return;
  // The page leaves on the notifier's `saved`; a failure shows as a toast.
  runAction<Product>(this, ActionBusy(), [form, id = productId_] { return form->archiveProduct(id); });
}
