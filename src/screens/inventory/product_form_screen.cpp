/*
 * Creates or edits one product. Given a product, the form fills its fields from it and offers
 * archive; without one it adds an initial-quantity field. Unit, category, active state and expiry
 * date live in members that the widgets update and render from, while the text fields are read
 * only when the form submits. `onFirstShow` makes the page leave unless the user holds
 * "products:manage", and otherwise sets `allowed_` and reads the notifiers; `submit`, archive and
 * new category do nothing until then. Submitting validates every field, builds the request map and
 * runs create or update on ProductFormNotifier, leaving on success. `relabel` sets all texts on
 * each language change and re-renders the lists.
 */
#include "screens/inventory/product_form_screen.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "screens/inventory/product_texts.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/json_helpers.h"
#include "utils/number_reader.h"
#include "widgets/app_icons.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/date_picker_sheet.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/named_item_sheet.h"
#include "widgets/run_action.h"
#include "widgets/section_card.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

namespace {

// Checked once, in `onFirstShow`.
const QString manageProducts = QStringLiteral("products:manage");

// The rounded box of the active switch.
class ToggleBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // A filled rounded box with radius 12 and no outline, in the surface-container-highest colour.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors(this).surfaceContainerHighest);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
  }
};

// Every card's column uses no margins and 14 between fields.
QVBoxLayout* cardColumn(QWidget* body) {
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  return column;
}

// A field over a drop-down list named `objectName`.
FormField* choiceField(const QString& objectName, QComboBox*& box, QWidget* parent) {
  // `box` is an out parameter, so the caller keeps the combo box while the returned FormField
  // holds it in the layout.
  box = new QComboBox;
  box->setObjectName(objectName);
  box->setMinimumHeight(48);
  return new FormField(box, parent);
}

}  // namespace

ProductFormScreen::ProductFormScreen(ProviderContainer& container, std::optional<Product> product, QWidget* parent)
    : Page(container, {.name = QStringLiteral("productForm"), .maxWidth = 900}, parent), product_(std::move(product)) {
  // The choice members are seeded from the product, and the widgets are later rendered from these
  // members, not from `product_`. Only the date part of the expiry is kept.
  if (product_) {
    unit_ = product_->unit;
    categoryId_ = product_->categoryId;
    isActive_ = product_->isActive;
    if (product_->expiryDate) expiryDate_ = product_->expiryDate->date();
  }

  archive_ = addIconAction(QStringLiteral("archive"), QStringLiteral("productFormArchive"));
  // Hidden when creating; `confirmArchive` also returns early without a product.
  archive_->setVisible(isEditing());
  connect(archive_, &QToolButton::clicked, this,
          [this] { detach(confirmArchive(), QStringLiteral("archive product")); });

  // Basic details.
  auto* basic = new QWidget;
  auto* basicColumn = cardColumn(basic);
  name_ = FormField::line(QStringLiteral("productNameField"), basic);
  if (product_) name_->setText(product_->name);
  basicColumn->addWidget(name_);

  unitField_ = choiceField(QStringLiteral("productUnitField"), unitBox_, basic);
  basicColumn->addWidget(unitField_);
  // `activated` fires only for a user's choice, so `renderUnits` refilling the box never changes
  // `unit_`.
  connect(unitBox_, &QComboBox::activated, this, [this](int index) { unit_ = unitBox_->itemData(index).toString(); });

  // The category's list with the button that makes a new one beside it.
  auto* categoryRow = new QWidget;
  categoryRow->setObjectName(QStringLiteral("productCategoryRow"));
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
  // The FormField wraps the whole row, so its caption and error line span both the list and the
  // add button.
  category_ = new FormField(categoryRow, basic);
  category_->captionLabel()->setObjectName(QStringLiteral("productCategoryLabel"));
  category_->captionLabel()->setBuddy(categoryBox_);
  category_->errorLabel()->setObjectName(QStringLiteral("productCategoryError"));
  basicColumn->addWidget(category_);
  connect(categoryBox_, &QComboBox::activated, this, [this](int index) {
    const QVariant id = categoryBox_->itemData(index);
    // The "None" entry carries a null QVariant, which clears the category; any other entry carries
    // the category id.
    categoryId_ = id.isNull() ? std::nullopt : std::optional<QString>(id.toString());
  });
  connect(newCategory_, &QToolButton::clicked, this,
          [this] { detach(showNewCategorySheet(), QStringLiteral("new category")); });
  // The card titles stay empty until `relabel` sets them.
  basicCard_ = new SectionCard(QString(), basic);
  body()->addWidget(basicCard_);

  // Pricing.
  auto* pricing = new QWidget;
  auto* pricingColumn = cardColumn(pricing);
  cost_ = new NumberField(QStringLiteral("productCostField"), pricing);
  selling_ = new NumberField(QStringLiteral("productSellingField"), pricing);
  if (product_) {
    // Cost is filled only when the product has one; both prices use the same decimal text as the
    // detail page.
    if (product_->costPrice) cost_->setText(ProductTexts::decimalText(*product_->costPrice));
    selling_->setText(ProductTexts::decimalText(product_->sellingPrice));
  }
  pricingColumn->addWidget(cost_);
  pricingColumn->addWidget(selling_);
  pricingCard_ = new SectionCard(QString(), pricing);
  body()->addWidget(pricingCard_);

  // Inventory.
  auto* stock = new QWidget;
  auto* stockColumn = cardColumn(stock);
  // Only a new product gets this field. When editing, `initialQuantity_` stays null, and every
  // later use checks it.
  if (!isEditing()) {
    initialQuantity_ = new NumberField(QStringLiteral("productInitialQuantityField"), stock);
    stockColumn->addWidget(initialQuantity_);
  }
  reorder_ = new NumberField(QStringLiteral("productReorderField"), stock);
  // The hint asks for digits only; `validate` still checks for a whole number.
  reorder_->input()->setInputMethodHints(Qt::ImhDigitsOnly);
  // A new product starts at "0".
  reorder_->setText(product_ ? QString::number(product_->reorderLevel) : QStringLiteral("0"));
  stockColumn->addWidget(reorder_);

  // A read-only field: a click, Enter or Space opens the date picker; the end shows a calendar
  // without a date and a clear button with one.
  expiry_ = FormField::line(QStringLiteral("productExpiryField"), stock);
  expiryField_ = expiry_->lineEdit();
  // Read-only, so the text comes only from `renderExpiry`; clicks and keys reach the picker
  // through `eventFilter`.
  expiryField_->setReadOnly(true);
  expiryField_->setCursor(Qt::PointingHandCursor);
  // Two trailing actions share the end of the field, and `renderExpiry` shows only one at a time:
  // the calendar without a date, the clear button with one.
  expiryCalendar_ = expiryField_->addAction(QIcon(), QLineEdit::TrailingPosition);
  expiryCalendar_->setObjectName(QStringLiteral("productExpiryCalendar"));
  expiryClear_ = expiryField_->addAction(QIcon(), QLineEdit::TrailingPosition);
  expiryClear_->setObjectName(QStringLiteral("productExpiryClear"));
  // Both icons are rebuilt on each theme change so they follow its colours.
  followTheme(expiryField_, [this] {
    expiryCalendar_->setIcon(
        AppIcons::icon(QStringLiteral("calendar_today"), colors(expiryField_).onSurfaceVariant, 20));
    expiryClear_->setIcon(AppIcons::icon(QStringLiteral("close"), colors(expiryField_).onSurfaceVariant, 20));
  });
  stockColumn->addWidget(expiry_);
  connect(expiryCalendar_, &QAction::triggered, this,
          [this] { detach(pickExpiryDate(), QStringLiteral("expiry date")); });
  connect(expiryClear_, &QAction::triggered, this, [this] {
    // Clearing just resets the member and redraws; the request then sends a null expiry.
    expiryDate_.reset();
    renderExpiry();
  });

  auto* toggle = new ToggleBox(stock);
  toggle->setObjectName(QStringLiteral("productActiveToggle"));
  auto* toggleRow = new QHBoxLayout(toggle);
  toggleRow->setContentsMargins(16, 12, 16, 12);
  auto* toggleTexts = new QVBoxLayout;
  toggleTexts->setSpacing(2);
  activeTitle_ = makeLabel(toggle, "labelLarge");
  activeSubtitle_ = makeLabel(toggle, "bodySmall", {}, "muted");
  activeSubtitle_->setWordWrap(true);
  toggleTexts->addWidget(activeTitle_);
  toggleTexts->addWidget(activeSubtitle_);
  toggleRow->addLayout(toggleTexts, 1);
  auto* activeSwitch = new ToggleSwitch(toggle);
  activeSwitch->setObjectName(QStringLiteral("productActiveSwitch"));
  activeSwitch->setChecked(isActive_);
  activeSwitch_ = activeSwitch;
  toggleRow->addWidget(activeSwitch);
  // The switch writes `isActive_`, which the request map reads.
  connect(activeSwitch, &QAbstractButton::toggled, this, [this](bool on) { isActive_ = on; });
  stockColumn->addWidget(toggle);
  inventoryCard_ = new SectionCard(QString(), stock);
  body()->addWidget(inventoryCard_);

  // Created without a parent; adding it to `body()` reparents it. A press calls `submit` directly.
  submit_ = new FormSubmitButton({.label = QString(), .onPressed = [this] { submit(); }});
  submit_->setObjectName(QStringLiteral("productFormSubmit"));
  body()->addSpacing(8);
  body()->addWidget(submit_);
  body()->addStretch(1);

  // Enter steps through the fields; in the reorder level (the last one) it submits.
  QList<QLineEdit*> road{name_->lineEdit(), cost_->lineEdit(), selling_->lineEdit()};
  if (initialQuantity_) road << initialQuantity_->lineEdit();
  road << reorder_->lineEdit();
  for (int i = 0; i + 1 < road.size(); ++i) {
    QLineEdit* next = road[i + 1];
    connect(road[i], &QLineEdit::returnPressed, this, [next] { next->setFocus(Qt::TabFocusReason); });
  }
  // Enter in the last field submits unless the button is disabled.
  connect(reorder_->lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (submit_->isEnabled()) submit();
  });
  expiryField_->installEventFilter(this);

  renderUnits();
  renderCategories();
  renderExpiry();
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // Giving the page focus puts it in the name field.
  setFocusProxy(name_->lineEdit());
}

bool ProductFormScreen::eventFilter(QObject* watched, QEvent* event) {
  if (watched == expiryField_) {
    // A left-button release or Return, Enter or Space opens the picker. Returning true consumes
    // the event so the read-only line edit does not handle it as well; every other event goes to
    // `Page`.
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
  return Page::eventFilter(watched, event);
}

void ProductFormScreen::onFirstShow() {
  // Without the key the server refuses the write; a product made here would only fail later.
  if (!container().read(authProvider).state().hasPermission(manageProducts)) {
    leave();
    return;
  }
  allowed_ = true;
  inventory_ = &container().read(inventoryProvider);
  form_ = &container().read(productFormProvider);
  watchNotifier(*inventory_, this, [this] {
    // The list is redrawn only when the inventory's categories differ from the copy in
    // `categories_`, so other inventory changes leave the box alone.
    if (inventory_->state().categories != categories_) renderCategories();
  });
  renderCategories();
  QLineEdit* name = name_->lineEdit();
  // The focus is set only if the name field does not have it already.
  if (!name->hasFocus()) name->setFocus(Qt::OtherFocusReason);
}

void ProductFormScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  setTitle(isEditing() ? t("Edit Product", "Hariri Bidhaa") : t("New Product", "Bidhaa Mpya"));
  const QString archive = t("Archive product", "Hifadhi bidhaa");
  archive_->setToolTip(archive);
  archive_->setAccessibleName(archive);
  // The card titles are shown in upper case in both languages.
  basicCard_->setTitle(t("Basic Details", "Maelezo ya Msingi").toUpper());
  pricingCard_->setTitle(t("Pricing", "Bei").toUpper());
  inventoryCard_->setTitle(t("Inventory", "Stoki").toUpper());
  name_->setCaption(t("Name *", "Jina *"));
  unitField_->setCaption(t("Unit *", "Kitengo *"));
  category_->setCaption(t("Category", "Kundi"));
  // The category box is read out with the same text as its caption.
  categoryBox_->setAccessibleName(category_->caption());
  cost_->setCaption(t("Cost Price *", "Bei ya Gharama *"));
  selling_->setCaption(t("Selling Price *", "Bei ya Kuuza *"));
  if (initialQuantity_) {
    initialQuantity_->setCaption(t("Initial Quantity", "Kiasi cha Awali"));
    initialQuantity_->setHint(t("Current stock on hand (optional)", "Stoki iliyopo sasa (hiari)"));
  }
  reorder_->setCaption(t("Reorder Level", "Kiwango cha Kuagiza Tena"));
  expiry_->setCaption(t("Expiry Date", "Tarehe ya Kuisha Muda"));
  const QString newCategory = t("New Category", "Kundi Jipya");
  newCategory_->setToolTip(newCategory);
  newCategory_->setAccessibleName(newCategory);
  const QString clear = t("Clear", "Futa");
  expiryClear_->setToolTip(clear);
  expiryClear_->setText(clear);
  expiryCalendar_->setToolTip(expiry_->caption());
  activeTitle_->setText(t("Active", "Hai"));
  activeSubtitle_->setText(t("Product is available for sale", "Bidhaa inapatikana kwa uuzaji"));
  activeSwitch_->setAccessibleName(activeTitle_->text());
  submit_->setLabel(isEditing() ? t("Update Product", "Sasisha Bidhaa") : t("Create Product", "Unda Bidhaa"));
  // Re-rendering translates the "None" entry and the expiry placeholder.
  renderCategories();
  renderExpiry();
}

void ProductFormScreen::renderUnits() {
  // The blocker keeps the combo box from emitting signals while it is refilled.
  const QSignalBlocker block(unitBox_);
  unitBox_->clear();
  for (const QString& unit : productUnitOptions()) unitBox_->addItem(unit, unit);
  // A unit from elsewhere stays as it was stored until the user picks another.
  if (!productUnitOptions().contains(unit_)) unitBox_->addItem(unit_, unit_);
  unitBox_->setCurrentIndex(unitBox_->findData(unit_));
}

void ProductFormScreen::renderCategories() {
  // Before `onFirstShow`, `inventory_` is null and the list from the last render is reused, so at
  // construction the box holds only "None" and any unknown stored id.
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
  // An id with no matching category is appended with the id itself as its text, so saving keeps it
  // unchanged.
  if (index < 0) {
    // A category this device does not know: kept, and shown by what is stored.
    categoryBox_->addItem(*categoryId_, *categoryId_);
    index = categoryBox_->count() - 1;
  }
  categoryBox_->setCurrentIndex(index);
}

void ProductFormScreen::renderExpiry() {
  const AppLocalizations& l = AppLocalizations::of(this);
  // The date is formatted at midnight through `dateToApi`; if that gives nothing, the field is
  // empty and the "None" placeholder shows.
  expiryField_->setText(expiryDate_ ? dateToApi(QDateTime(*expiryDate_, QTime(0, 0))).value_or(QString()) : QString());
  expiryField_->setPlaceholderText(l.text(QStringLiteral("None"), QStringLiteral("Hakuna")));
  expiryCalendar_->setVisible(!expiryDate_.has_value());
  expiryClear_->setVisible(expiryDate_.has_value());
}

bool ProductFormScreen::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  bool valid = true;
  // Every field gets its error set, and an empty string clears the old one. Since each check runs,
  // all errors appear at once, and any non-empty error makes the form invalid.
  auto show = [&valid](FormField* field, const QString& error) {
    field->setError(error);
    if (!error.isEmpty()) valid = false;
  };

  show(name_, name_->text().trimmed().isEmpty() ? t("Name is required", "Jina linahitajika") : QString());
  show(unitField_, unit_.isEmpty() ? t("Unit is required", "Kitengo kinahitajika") : QString());

  QString costError;
  // Cost must be present, numeric and above zero: "" says required, "abc" says enter a valid
  // number, "0" says it must be greater than 0.
  if (cost_->text().trimmed().isEmpty())
    costError = t("Cost price is required", "Bei ya gharama inahitajika");
  else if (const auto number = cost_->value(); !number)
    costError = t("Enter a valid number", "Ingiza nambari halali");
  else if (*number <= 0)
    costError = t("Cost price must be greater than 0", "Bei ya gharama lazima iwe zaidi ya 0");
  show(cost_, costError);

  QString sellingError;
  // Selling price is checked only for being present and numeric.
  if (selling_->text().trimmed().isEmpty())
    sellingError = t("Selling price is required", "Bei ya kuuza inahitajika");
  else if (!selling_->value())
    sellingError = t("Enter a valid number", "Ingiza nambari halali");
  show(selling_, sellingError);

  if (initialQuantity_) {
    QString quantityError;
    // The initial quantity is optional. Blank passes, "-3" is refused as negative, and "x" as not
    // a number.
    if (!initialQuantity_->text().trimmed().isEmpty()) {
      const auto number = initialQuantity_->value();
      if (!number)
        quantityError = t("Enter a valid number", "Ingiza nambari halali");
      else if (*number < 0)
        quantityError = t("Quantity cannot be negative", "Kiasi hakiwezi kuwa hasi");
    }
    show(initialQuantity_, quantityError);
  }

  const QString reorder = reorder_->text().trimmed();
  // A blank reorder level passes; any other text must be read by `readWholeNumber`.
  show(reorder_, !reorder.isEmpty() && !readWholeNumber(reorder) ? t("Enter a whole number", "Ingiza nambari kamili")
                                                                 : QString());
  return valid;
}

// Call only after `validate` has passed: both prices and a non-blank reorder level are
// dereferenced without checks.
OrderedJsonObject ProductFormScreen::requestMap() const {
  OrderedJsonObject map;
  map.insert(QStringLiteral("name"), name_->text().trimmed());
  map.insert(QStringLiteral("unit"), unit_);
  map.insert(QStringLiteral("selling_price"), *selling_->value());
  map.insert(QStringLiteral("cost_price"), *cost_->value());
  const QString reorder = reorder_->text().trimmed();
  // A blank reorder level is sent as 0.
  map.insert(QStringLiteral("reorder_level"), reorder.isEmpty() ? 0 : *readWholeNumber(reorder));
  // `category_id` is left out without a category, while `expiry_date` is always sent, as null when
  // no date is set.
  if (categoryId_) map.insert(QStringLiteral("category_id"), *categoryId_);
  map.insert(QStringLiteral("is_active"), isActive_);
  const std::optional<QString> expiry =
      expiryDate_ ? dateToApi(QDateTime(*expiryDate_, QTime(0, 0))) : std::optional<QString>();
  map.insert(QStringLiteral("expiry_date"), expiry ? QJsonValue(*expiry) : QJsonValue(QJsonValue::Null));
  // The initial quantity is sent only when creating and only when the field parses.
  if (initialQuantity_)
    if (const std::optional<double> quantity = initialQuantity_->value())
      map.insert(QStringLiteral("initial_quantity"), *quantity);
  return map;
}

void ProductFormScreen::submit() {
  // Nothing is sent before `onFirstShow` has passed the permission check, or while any field is
  // invalid.
  if (!allowed_ || !validate()) return;
  ProductFormNotifier* form = form_;
  // An id means update; none means create.
  std::optional<QString> id = product_ ? std::optional<QString>(product_->id) : std::nullopt;
  // The map is built now and captured by value. While the request runs the submit button shows
  // busy and the archive action is hidden; success leaves the page.
  runAction<Product>(
      this, ActionBusy::of(submit_).and_(ActionBusy::hiding(archive_)),
      [form, id, map = requestMap()] { return id ? form->updateProduct(*id, map) : form->createProduct(map); },
      [this](const Product&) { leave(); });
}

QCoro::Task<> ProductFormScreen::confirmArchive() {
  // Only an existing product can be archived, and only after the permission check passed.
  if (!product_ || !allowed_) co_return;
  QPointer<ProductFormScreen> self(this);
  auto asking =
      ConfirmationSheet::show(this, ProductTexts::archiveConfirmation(AppLocalizations::of(this), product_->name));
  const bool confirmed = co_await std::move(asking);
  // Stops if the form was deleted while the sheet was open, if the user declined, or if the form
  // is no longer shown.
  if (!self || !confirmed || !isStillShown()) co_return;
  ProductFormNotifier* form = form_;
  runAction<Product>(
      this, ActionBusy::of(submit_).and_(ActionBusy::hiding(archive_)),
      [form, id = product_->id] { return form->archiveProduct(id); }, [this](const Product&) { leave(); });
}

QCoro::Task<> ProductFormScreen::pickExpiryDate() {
  QPointer<ProductFormScreen> self(this);
  // The picker opens at the chosen date, or at today's date from `Clock` without one, and is
  // limited to dates between 2000-01-01 and 2100-01-01.
  const QDate initial = expiryDate_.value_or(Clock::instance().now().date());
  auto picking = DatePickerSheet::show(this, initial, QDate(2000, 1, 1), QDate(2100, 1, 1));
  const std::optional<QDate> picked = co_await std::move(picking);
  // Dismissing the picker keeps the current date.
  if (!self || !picked) co_return;
  expiryDate_ = *picked;
  renderExpiry();
}

QCoro::Task<> ProductFormScreen::showNewCategorySheet() {
  if (!allowed_) co_return;
  QPointer<ProductFormScreen> self(this);
  InventoryNotifier* inventory = inventory_;
  QStringList existing;
  // The names of the known categories go to the sheet for its duplicate check.
  for (const Category& category : std::as_const(categories_)) existing << category.name;
  NamedItemSheetSpec spec{.objectName = QStringLiteral("newCategorySheet"),
                          .texts = ProductTexts::newCategory,
                          .panelName = QStringLiteral("newCategoryPanel"),
                          .presentation = OverlayPresentation::bottomSheet,
                          .cornerRadius = 20};
  // Creation goes through the inventory notifier, not the product form notifier.
  std::function<QCoro::Task<Category>(QString)> create = [inventory](QString name) {
    return inventory->createCategory(std::move(name));
  };
  auto opening = showNamedItemSheet<Category>(this, std::move(spec), std::move(existing), std::move(create));
  const std::optional<Category> created = co_await std::move(opening);
  // Stops if the form was deleted, nothing was created, or the form is no longer shown.
  if (!self || !created || !isStillShown()) co_return;
  // The catalog's list holds it already (createCategory stored and showed it).
  categoryId_ = created->id;
  renderCategories();
}
