#include "screens/inventory/product_form_screen.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHBoxLayout>
#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "router/route_state.h"
#include "router/router_provider.h"
#include "screens/inventory/new_category_sheet.h"
#include "widgets/page_app_bar.h"
#include "screens/inventory/product_texts.h"
#include "widgets/routed_page.h"
#include "screens/shell_style.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/json_helpers.h"
#include "utils/number_reader.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/dismiss_keyboard_on_tap.h"
#include "widgets/form_submit_button.h"
#include "widgets/responsive_body.h"
#include "widgets/section_card.h"

namespace {

const QString manageProducts = QStringLiteral("products:manage");

// An on/off switch in the primary colour.
class ToggleSwitch : public QAbstractButton {
 public:
  explicit ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  }
  QSize sizeHint() const override { return {52, 32}; }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(e);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(isChecked() ? Qt::NoPen : QPen(c.outline, 2));
    p.setBrush(isChecked() ? c.primary : c.surfaceContainerHighest);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal diameter = isChecked() ? track.height() - 8 : track.height() - 14;
    const qreal cx = isChecked() ? track.right() - 4 - diameter / 2 : track.left() + 7 + diameter / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? c.onPrimary : c.outline);
    p.drawEllipse(QPointF(cx, track.center().y()), diameter / 2, diameter / 2);
    if (hasFocus()) {
      p.setBrush(Qt::NoBrush);
      p.setPen(QPen(c.primary, 2));
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    }
  }
};

// The rounded box of the active switch.
class ToggleBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors(this).surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

QLineEdit* lineEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumHeight(48);
  return edit;
}

QLabel* fieldLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFont(AppTypography::bodyMedium().font());
  setTextTone(label, "muted");
  return label;
}

QWidget* fieldColumn(QWidget* parent, QLabel* label, QWidget* editorRow, QLabel* error) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  column->addWidget(label);
  column->addWidget(editorRow);
  column->addWidget(error);
  return box;
}

}  // namespace

const QStringList& productUnitOptions() {
  static const QStringList units{"pcs", "kg", "g", "L", "mL", "box", "pack", "pair", "set", "m", "cm"};
  return units;
}

ProductFormScreen::ProductFormScreen(ProviderContainer& container, std::optional<Product> product, QWidget* parent)
    : QWidget(parent), container_(container), product_(std::move(product)) {
  setObjectName(QStringLiteral("productFormScreen"));
  if (product_) {
    unit_ = product_->unit;
    categoryId_ = product_->categoryId;
    isActive_ = product_->isActive;
    if (product_->expiryDate) expiryDate_ = product_->expiryDate->date();
  }

  appBar_ = new PageAppBar([this] { goBack(); }, this);
  archive_ = makeAppBarIconButton(QStringLiteral("archive"), QStringLiteral("productFormArchive"), appBar_);
  archive_->setVisible(isEditing());
  connect(archive_, &QToolButton::clicked, this,
          [this] { detach(confirmArchive(), QStringLiteral("archive product")); });
  appBar_->addAction(archive_);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("productFormScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  column_ = new QWidget;
  auto* column = new QVBoxLayout(column_);
  column->setSpacing(16);

  // Basic details.
  auto* basic = new QWidget;
  auto* basicColumn = new QVBoxLayout(basic);
  basicColumn->setContentsMargins(0, 0, 0, 0);
  basicColumn->setSpacing(14);
  nameEdit_ = lineEdit(basic, QStringLiteral("productNameField"));
  if (product_) nameEdit_->setText(product_->name);
  name_ = {fieldLabel(basic), nameEdit_, ShellStyle::errorLabel(basic, QStringLiteral("productNameError"))};
  basicColumn->addWidget(fieldColumn(basic, name_.label, nameEdit_, name_.error));

  unitBox_ = new QComboBox(basic);
  unitBox_->setObjectName(QStringLiteral("productUnitField"));
  unitBox_->setMinimumHeight(48);
  unitField_ = {fieldLabel(basic), unitBox_, ShellStyle::errorLabel(basic, QStringLiteral("productUnitError"))};
  basicColumn->addWidget(fieldColumn(basic, unitField_.label, unitBox_, unitField_.error));
  connect(unitBox_, &QComboBox::activated, this, [this](int index) { unit_ = unitBox_->itemData(index).toString(); });

  auto* categoryRow = new QWidget(basic);
  auto* categoryLine = new QHBoxLayout(categoryRow);
  categoryLine->setContentsMargins(0, 0, 0, 0);
  categoryLine->setSpacing(8);
  categoryBox_ = new QComboBox(categoryRow);
  categoryBox_->setObjectName(QStringLiteral("productCategoryField"));
  categoryBox_->setMinimumHeight(52);
  categoryBox_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  categoryBox_->setMinimumContentsLength(8);
  categoryLine->addWidget(categoryBox_, 1);
  newCategory_ = new QToolButton(categoryRow);
  newCategory_->setObjectName(QStringLiteral("productNewCategory"));
  newCategory_->setFixedSize(52, 52);
  newCategory_->setCursor(Qt::PointingHandCursor);
  newCategory_->setIconSize(QSize(24, 24));
  setVariant(newCategory_, Variant::outlined);
  followTheme(newCategory_,
              [b = newCategory_] { b->setIcon(AppIcons::icon(QStringLiteral("add"), colors(b).primary)); });
  categoryLine->addWidget(newCategory_);
  category_ = {fieldLabel(basic), categoryBox_, ShellStyle::errorLabel(basic, QStringLiteral("productCategoryError"))};
  basicColumn->addWidget(fieldColumn(basic, category_.label, categoryRow, category_.error));
  connect(categoryBox_, &QComboBox::activated, this, [this](int index) {
    const QVariant id = categoryBox_->itemData(index);
    categoryId_ = id.isNull() ? std::nullopt : std::optional<QString>(id.toString());
  });
  connect(newCategory_, &QToolButton::clicked, this,
          [this] { detach(showNewCategorySheet(), QStringLiteral("new category")); });
  basicCard_ = new SectionCard(QString(), basic);
  column->addWidget(basicCard_);

  // Pricing.
  auto* pricing = new QWidget;
  auto* pricingColumn = new QVBoxLayout(pricing);
  pricingColumn->setContentsMargins(0, 0, 0, 0);
  pricingColumn->setSpacing(14);
  costEdit_ = lineEdit(pricing, QStringLiteral("productCostField"));
  sellingEdit_ = lineEdit(pricing, QStringLiteral("productSellingField"));
  for (QLineEdit* edit : {costEdit_, sellingEdit_}) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  if (product_) {
    if (product_->costPrice) costEdit_->setText(ProductTexts::decimalText(*product_->costPrice));
    sellingEdit_->setText(ProductTexts::decimalText(product_->sellingPrice));
  }
  cost_ = {fieldLabel(pricing), costEdit_, ShellStyle::errorLabel(pricing, QStringLiteral("productCostError"))};
  selling_ = {fieldLabel(pricing), sellingEdit_,
              ShellStyle::errorLabel(pricing, QStringLiteral("productSellingError"))};
  pricingColumn->addWidget(fieldColumn(pricing, cost_.label, costEdit_, cost_.error));
  pricingColumn->addWidget(fieldColumn(pricing, selling_.label, sellingEdit_, selling_.error));
  pricingCard_ = new SectionCard(QString(), pricing);
  column->addWidget(pricingCard_);

  // Inventory.
  auto* stock = new QWidget;
  auto* stockColumn = new QVBoxLayout(stock);
  stockColumn->setContentsMargins(0, 0, 0, 0);
  stockColumn->setSpacing(14);
  if (!isEditing()) {
    initialQuantityEdit_ = lineEdit(stock, QStringLiteral("productInitialQuantityField"));
    initialQuantityEdit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    initialQuantity_ = {fieldLabel(stock), initialQuantityEdit_,
                        ShellStyle::errorLabel(stock, QStringLiteral("productInitialQuantityError"))};
    stockColumn->addWidget(fieldColumn(stock, initialQuantity_.label, initialQuantityEdit_, initialQuantity_.error));
  }
  reorderEdit_ = lineEdit(stock, QStringLiteral("productReorderField"));
  reorderEdit_->setInputMethodHints(Qt::ImhDigitsOnly);
  reorderEdit_->setText(product_ ? QString::number(product_->reorderLevel) : QStringLiteral("0"));
  reorder_ = {fieldLabel(stock), reorderEdit_, ShellStyle::errorLabel(stock, QStringLiteral("productReorderError"))};
  stockColumn->addWidget(fieldColumn(stock, reorder_.label, reorderEdit_, reorder_.error));

  // A read-only field: a click, Enter or Space opens the date picker; the end shows a calendar
  // without a date and a clear button with one.
  expiryField_ = lineEdit(stock, QStringLiteral("productExpiryField"));
  expiryField_->setReadOnly(true);
  expiryField_->setCursor(Qt::PointingHandCursor);
  expiryCalendar_ = expiryField_->addAction(QIcon(), QLineEdit::TrailingPosition);
  expiryCalendar_->setObjectName(QStringLiteral("productExpiryCalendar"));
  expiryClear_ = expiryField_->addAction(QIcon(), QLineEdit::TrailingPosition);
  expiryClear_->setObjectName(QStringLiteral("productExpiryClear"));
  followTheme(expiryField_, [this] {
    expiryCalendar_->setIcon(
        AppIcons::icon(QStringLiteral("calendar_today"), colors(expiryField_).onSurfaceVariant, 20));
    expiryClear_->setIcon(AppIcons::icon(QStringLiteral("close"), colors(expiryField_).onSurfaceVariant, 20));
  });
  expiry_ = {fieldLabel(stock), expiryField_, ShellStyle::errorLabel(stock, QStringLiteral("productExpiryError"))};
  stockColumn->addWidget(fieldColumn(stock, expiry_.label, expiryField_, expiry_.error));
  connect(expiryCalendar_, &QAction::triggered, this,
          [this] { detach(pickExpiryDate(), QStringLiteral("expiry date")); });
  connect(expiryClear_, &QAction::triggered, this, [this] {
    expiryDate_.reset();
    renderExpiry();
  });

  auto* toggle = new ToggleBox(stock);
  toggle->setObjectName(QStringLiteral("productActiveToggle"));
  auto* toggleRow = new QHBoxLayout(toggle);
  toggleRow->setContentsMargins(16, 12, 16, 12);
  auto* toggleTexts = new QVBoxLayout;
  toggleTexts->setSpacing(2);
  activeTitle_ = new QLabel(toggle);
  activeTitle_->setFont(AppTypography::labelLarge().font());
  activeSubtitle_ = new QLabel(toggle);
  activeSubtitle_->setWordWrap(true);
  activeSubtitle_->setFont(AppTypography::bodySmall().font());
  setTextTone(activeSubtitle_, "muted");
  toggleTexts->addWidget(activeTitle_);
  toggleTexts->addWidget(activeSubtitle_);
  toggleRow->addLayout(toggleTexts, 1);
  auto* activeSwitch = new ToggleSwitch(toggle);
  activeSwitch->setObjectName(QStringLiteral("productActiveSwitch"));
  activeSwitch->setChecked(isActive_);
  activeSwitch_ = activeSwitch;
  toggleRow->addWidget(activeSwitch);
  connect(activeSwitch, &QAbstractButton::toggled, this, [this](bool on) { isActive_ = on; });
  stockColumn->addWidget(toggle);
  inventoryCard_ = new SectionCard(QString(), stock);
  column->addWidget(inventoryCard_);

  submit_ = new FormSubmitButton({.label = QString(), .onPressed = [this] { submit(); }}, column_);
  submit_->setObjectName(QStringLiteral("productFormSubmit"));
  column->addSpacing(8);
  column->addWidget(submit_);
  column->addStretch(1);

  scroll->setWidget(new ResponsiveContent(new DismissKeyboardOnTap(column_), 900));

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(appBar_);
  outer->addWidget(scroll, 1);

  // Enter steps through the fields; in the reorder level (the last one) it submits.
  QList<QLineEdit*> road{nameEdit_, costEdit_, sellingEdit_};
  if (initialQuantityEdit_) road << initialQuantityEdit_;
  road << reorderEdit_;
  for (int i = 0; i + 1 < road.size(); ++i) {
    QLineEdit* next = road[i + 1];
    connect(road[i], &QLineEdit::returnPressed, this, [next] { next->setFocus(Qt::TabFocusReason); });
  }
  connect(reorderEdit_, &QLineEdit::returnPressed, this, [this] {
    if (submit_->isEnabled()) submit();
  });
  expiryField_->installEventFilter(this);

  appBar_->setBackVisible(false);
  renderUnits();
  renderCategories();
  renderExpiry();
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  setFocusProxy(nameEdit_);
}

QWidget* ProductFormScreen::forRoute(ProviderContainer& container, const RouteState& state) {
  std::optional<Product> product;
  if (state.pattern.endsWith(QStringLiteral("/edit")))
    if (const Product* handed = state.extraAs<Product>()) product = *handed;
  return new ProductFormScreen(container, std::move(product));
}

void ProductFormScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  // After the first frame.
  QTimer::singleShot(0, this, &ProductFormScreen::start);
}

void ProductFormScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appBackground(this)); }

void ProductFormScreen::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int padding = AppLayout::pagePadding(this);
  column_->layout()->setContentsMargins(padding, padding, padding, padding);
}

bool ProductFormScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == expiryField_) {
    const bool click =
        event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    bool key = false;
    if (event->type() == QEvent::KeyPress) {
      const int pressed = static_cast<QKeyEvent*>(event)->key();
      key = pressed == Qt::Key_Return || pressed == Qt::Key_Enter || pressed == Qt::Key_Space;
    }
    if (click || key) {
      detach(pickExpiryDate(), QStringLiteral("expiry date"));
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void ProductFormScreen::start() {
  // Without the key the server refuses the write; a product made here would only fail later.
  if (!container_.read(authProvider).state().hasPermission(manageProducts)) {
    RoutedPage::close(container_, this);
    return;
  }
  allowed_ = true;
  appBar_->setBackVisible(container_.isCreated(routerProvider) && container_.read(routerProvider).canPop());
  inventory_ = &container_.read(inventoryProvider);
  form_ = &container_.read(productFormProvider);
  watchNotifier(*inventory_, this, [this] {
    if (inventory_->state().categories != categories_) renderCategories();
  });
  renderCategories();
  detach(inventory_->loadProducts(), QStringLiteral("product form"));
  // The state lives for the whole run and may still hold the last form's outcome.
  form_->reset();
  watchNotifier(*form_, this, [this] { onFormState(); });
  onFormState();
  if (!nameEdit_->hasFocus()) nameEdit_->setFocus(Qt::OtherFocusReason);
}

void ProductFormScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  appBar_->setTitle(isEditing() ? t("Edit Product", "Hariri Bidhaa") : t("New Product", "Bidhaa Mpya"));
  const QString archive = t("Archive product", "Hifadhi bidhaa");
  archive_->setToolTip(archive);
  archive_->setAccessibleName(archive);
  static_cast<SectionCard*>(basicCard_)->setTitle(t("Basic Details", "Maelezo ya Msingi").toUpper());
  static_cast<SectionCard*>(pricingCard_)->setTitle(t("Pricing", "Bei").toUpper());
  static_cast<SectionCard*>(inventoryCard_)->setTitle(t("Inventory", "Stoki").toUpper());
  auto label = [](const Field& field, const QString& text) {
    field.label->setText(text);
    field.editor->setAccessibleName(text);
  };
  label(name_, t("Name *", "Jina *"));
  label(unitField_, t("Unit *", "Kitengo *"));
  label(category_, t("Category", "Kundi"));
  label(cost_, t("Cost Price *", "Bei ya Gharama *"));
  label(selling_, t("Selling Price *", "Bei ya Kuuza *"));
  if (initialQuantityEdit_) {
    label(initialQuantity_, t("Initial Quantity", "Kiasi cha Awali"));
    initialQuantityEdit_->setPlaceholderText(t("Current stock on hand (optional)", "Stoki iliyopo sasa (hiari)"));
  }
  label(reorder_, t("Reorder Level", "Kiwango cha Kuagiza Tena"));
  label(expiry_, t("Expiry Date", "Tarehe ya Kuisha Muda"));
  const QString newCategory = t("New Category", "Kundi Jipya");
  newCategory_->setToolTip(newCategory);
  newCategory_->setAccessibleName(newCategory);
  const QString clear = t("Clear", "Futa");
  expiryClear_->setToolTip(clear);
  expiryClear_->setText(clear);
  expiryCalendar_->setToolTip(expiry_.label->text());
  activeTitle_->setText(t("Active", "Hai"));
  activeSubtitle_->setText(t("Product is available for sale", "Bidhaa inapatikana kwa uuzaji"));
  activeSwitch_->setAccessibleName(activeTitle_->text());
  submit_->setLabel(isEditing() ? t("Update Product", "Sasisha Bidhaa") : t("Create Product", "Unda Bidhaa"));
  renderCategories();
  renderExpiry();
}

void ProductFormScreen::renderUnits() {
  const QSignalBlocker block(unitBox_);
  unitBox_->clear();
  for (const QString& unit : productUnitOptions()) unitBox_->addItem(unit, unit);
  // A unit from elsewhere stays as it was stored until the user picks another.
  if (!productUnitOptions().contains(unit_)) unitBox_->addItem(unit_, unit_);
  unitBox_->setCurrentIndex(unitBox_->findData(unit_));
}

void ProductFormScreen::renderCategories() {
  if (inventory_) categories_ = inventory_->state().categories;
  const QSignalBlocker block(categoryBox_);
  categoryBox_->clear();
  categoryBox_->addItem(AppLocalizations::of(this).text(QStringLiteral("None"), QStringLiteral("Hakuna")), QVariant());
  for (const Category& category : categories_) categoryBox_->addItem(category.name, category.id);
  if (!categoryId_) {
    categoryBox_->setCurrentIndex(0);
    return;
  }
  int index = categoryBox_->findData(*categoryId_);
  if (index < 0) {
    // A category this device does not know: kept, and shown by what is stored.
    categoryBox_->addItem(*categoryId_, *categoryId_);
    index = categoryBox_->count() - 1;
  }
  categoryBox_->setCurrentIndex(index);
}

void ProductFormScreen::renderExpiry() {
  const AppLocalizations& l = AppLocalizations::of(this);
  expiryField_->setText(expiryDate_ ? dateToApi(QDateTime(*expiryDate_, QTime(0, 0))).value_or(QString()) : QString());
  expiryField_->setPlaceholderText(l.text(QStringLiteral("None"), QStringLiteral("Hakuna")));
  expiryCalendar_->setVisible(!expiryDate_.has_value());
  expiryClear_->setVisible(expiryDate_.has_value());
}

void ProductFormScreen::onFormState() {
  const ProductFormState& state = form_->state();
  submit_->setLoading(state.isLoading);
  archive_->setVisible(isEditing() && !state.isLoading);
  if (state.savedProduct && !saveSeen_) {
    saveSeen_ = true;
    QTimer::singleShot(0, this, [this] {
      if (RoutedPage::isShown(container_, this)) RoutedPage::close(container_, this);
    });
  }
  if (state.errorMessage && !pendingToast_) {
    pendingToast_ = true;
    const QString text = *state.errorMessage;
    QTimer::singleShot(0, this, [this, text] {
      if (RoutedPage::isShown(container_, this)) showAppToast(this, text, true);
      pendingToast_ = false;
    });
  }
}

void ProductFormScreen::showFieldError(const Field& field, const std::optional<QString>& error) {
  ShellStyle::showError(field.error, error, field.editor);
}

bool ProductFormScreen::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) {
    return std::optional<QString>(l.text(QString::fromUtf8(en), QString::fromUtf8(sw)));
  };
  bool valid = true;
  auto show = [&](const Field& field, std::optional<QString> error) {
    showFieldError(field, error);
    if (error) valid = false;
  };

  show(name_, nameEdit_->text().trimmed().isEmpty() ? t("Name is required", "Jina linahitajika") : std::nullopt);
  show(unitField_, unit_.isEmpty() ? t("Unit is required", "Kitengo kinahitajika") : std::nullopt);

  const QString cost = costEdit_->text().trimmed();
  std::optional<QString> costError;
  if (cost.isEmpty())
    costError = t("Cost price is required", "Bei ya gharama inahitajika");
  else if (const auto number = readDecimal(cost); !number)
    costError = t("Enter a valid number", "Ingiza nambari halali");
  else if (*number <= 0)
    costError = t("Cost price must be greater than 0", "Bei ya gharama lazima iwe zaidi ya 0");
  show(cost_, costError);

  const QString selling = sellingEdit_->text().trimmed();
  std::optional<QString> sellingError;
  if (selling.isEmpty())
    sellingError = t("Selling price is required", "Bei ya kuuza inahitajika");
  else if (!readDecimal(selling))
    sellingError = t("Enter a valid number", "Ingiza nambari halali");
  show(selling_, sellingError);

  if (initialQuantityEdit_) {
    const QString quantity = initialQuantityEdit_->text().trimmed();
    std::optional<QString> quantityError;
    if (!quantity.isEmpty()) {
      const auto number = readDecimal(quantity);
      if (!number)
        quantityError = t("Enter a valid number", "Ingiza nambari halali");
      else if (*number < 0)
        quantityError = t("Quantity cannot be negative", "Kiasi hakiwezi kuwa hasi");
    }
    show(initialQuantity_, quantityError);
  }

  const QString reorder = reorderEdit_->text().trimmed();
  show(reorder_, !reorder.isEmpty() && !readWholeNumber(reorder) ? t("Enter a whole number", "Ingiza nambari kamili")
                                                                 : std::nullopt);
  return valid;
}

OrderedJsonObject ProductFormScreen::requestMap() const {
  OrderedJsonObject map;
  map.insert(QStringLiteral("name"), nameEdit_->text().trimmed());
  map.insert(QStringLiteral("unit"), unit_);
  map.insert(QStringLiteral("selling_price"), *readDecimal(sellingEdit_->text().trimmed()));
  map.insert(QStringLiteral("cost_price"), *readDecimal(costEdit_->text().trimmed()));
  const QString reorder = reorderEdit_->text().trimmed();
  map.insert(QStringLiteral("reorder_level"), reorder.isEmpty() ? 0 : *readWholeNumber(reorder));
  if (categoryId_) map.insert(QStringLiteral("category_id"), *categoryId_);
  map.insert(QStringLiteral("is_active"), isActive_);
  const std::optional<QString> expiry =
      expiryDate_ ? dateToApi(QDateTime(*expiryDate_, QTime(0, 0))) : std::optional<QString>();
  map.insert(QStringLiteral("expiry_date"), expiry ? QJsonValue(*expiry) : QJsonValue(QJsonValue::Null));
  if (initialQuantityEdit_) {
    const QString quantity = initialQuantityEdit_->text().trimmed();
    if (!quantity.isEmpty()) map.insert(QStringLiteral("initial_quantity"), *readDecimal(quantity));
  }
  return map;
}

void ProductFormScreen::submit() {
  if (!allowed_ || form_->state().isLoading) return;
  if (!validate()) return;
  if (product_)
    detach(form_->updateProduct(product_->id, requestMap()), QStringLiteral("update product"));
  else
    detach(form_->createProduct(requestMap()), QStringLiteral("create product"));
}

QCoro::Task<> ProductFormScreen::confirmArchive() {
  if (!product_ || !allowed_) co_return;
  QPointer<ProductFormScreen> self(this);
  auto asking =
      ConfirmationSheet::show(this, ProductTexts::archiveConfirmation(AppLocalizations::of(this), product_->name));
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed || !RoutedPage::isShown(container_, this)) co_return;
  detach(form_->archiveProduct(product_->id), QStringLiteral("archive product"));
}

QCoro::Task<> ProductFormScreen::pickExpiryDate() {
  QPointer<ProductFormScreen> self(this);
  const QDate initial = expiryDate_.value_or(Clock::instance().now().date());
  auto picking = DatePickerSheet::show(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDate> picked = co_await std::move(picking);
  if (!self || !picked) co_return;
  expiryDate_ = *picked;
  renderExpiry();
}

QCoro::Task<> ProductFormScreen::showNewCategorySheet() {
  if (!allowed_) co_return;
  QPointer<ProductFormScreen> self(this);
  CategoryCreator* creator = &container_.read(categoryCreatorProvider);
  NewCategorySheet::Create create = [creator](QString name) { return creator->create(std::move(name)); };
  auto opening = NewCategorySheet::show(this, categories_, std::move(create));
  const std::optional<Category> created = co_await std::move(opening);
  if (!self || !created || !RoutedPage::isShown(container_, this)) co_return;
  categoryId_ = created->id;
  inventory_->syncNewCategory(*created);
  renderCategories();
}

void ProductFormScreen::goBack() {
  if (!container_.isCreated(routerProvider)) return;
  AppRouter& router = container_.read(routerProvider);
  if (router.canPop()) router.pop();
}
