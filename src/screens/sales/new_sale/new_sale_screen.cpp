/*
 * Runs the new-sale form: the sale type, customer and item lines on the left, and the summary,
 * payment, credit note, notes and confirm button on the right, all read from and written to the
 * SaleDraft in draft_. Each user action changes the draft and then calls changed(), which
 * re-renders every widget from the draft; syncRows matches row widgets to draft lines by key.
 * Widgets whose text or colour is fixed when they are made (the customer picker, the confirm
 * button and the line rows) are discarded and made again when the language or the sale type
 * changes. Searches run as coroutines that hold only a QPointer to the screen, and confirming
 * checks the fields, sends the order and resets the form on success.
 */
#include "screens/sales/new_sale/new_sale_screen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <any>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "providers/navigation_provider.h"
#include "providers/sale_lookups.h"
#include "providers/sales_provider.h"
#include "providers/services_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/sales/new_sale/choice_chip.h"
#include "screens/sales/new_sale/enter_presses.h"
#include "screens/sales/new_sale/line_rows.h"
#include "screens/sales/new_sale/quick_add_customer_sheet.h"
#include "screens/sales/new_sale/sale_success_sheet.h"
#include "screens/sales/new_sale/summary_row.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/app_sounds.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/app_toast.h"
#include "widgets/form_submit_button.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/reveal_answer.h"
#include "widgets/run_action.h"
#include "widgets/searchable_dropdown.h"
#include "widgets/section_card.h"
#include "widgets/text_label.h"

namespace {

// Passed to Page as the content's maximum width.
constexpr int kMaxContentWidth = 1320;
constexpr int kSectionSpacing = 16;

// One payment choice: value is what the draft stores and what render compares; icon names the
// chip's icon; english and swahili are the two label texts given to l.text in relabel.
struct PaymentMethod {
  const char* value;
  const char* icon;
  const char* english;
  const char* swahili;
};

// The order here fixes both the grid cell (two per row) and the index i shared by paymentChips_[i]
// and kPaymentMethods[i], which render and relabel rely on.
constexpr PaymentMethod kPaymentMethods[] = {
    {"cash", "payments", "Cash", "Fedha taslimu"},
    {"mobile_money", "phone_android", "Mobile Money", "Pesa za Simu"},
    {"card", "credit_card", "Card", "Kadi"},
    {"bank_transfer", "account_balance", "Bank Transfer", "Uhamisho wa Benki"},
};

// Passed as function pointers to ChoiceChip: the cash chip and the payment chips take the success
// colour, and the credit chip takes the warning colour.
QColor successOf(const QWidget* w) { return semanticColors(w).success; }
QColor warningOf(const QWidget* w) { return semanticColors(w).warning; }

// Makes a text-variant button whose icon is redrawn through followTheme, in the theme's primary
// colour at 18 px, so it changes with the theme; its text is set later by relabel.
QPushButton* textAction(const char* name, const char* icon, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setCursor(Qt::PointingHandCursor);
  setVariant(button, Variant::text);
  followTheme(button,
              [button, icon] { button->setIcon(AppIcons::icon(QLatin1String(icon), colors(button).primary, 18)); });
  return button;
}

// A margin-less column; callers cast its layout back to QVBoxLayout.
QWidget* plainBox(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(kSectionSpacing);
  return box;
}

// Answered to a picker whose screen has gone.
template <class T>
QCoro::Task<QList<T>> nothingFound() {
  // Finishes at once with an empty list, so the picker shows no matches and nothing of the screen
  // is read.
  co_return QList<T>{};
}

// Card titles are shown in capitals.
QString upper(const QString& text) { return text.toUpper(); }

// A replaced widget leaves at once for the eye and for lookups by name, then goes with the
// event loop (a handler further up the stack may still be running inside it).
void discard(QWidget* w) {
  w->setObjectName(QString());
  // Hidden at once, so it stops taking layout space before the event loop deletes it.
  w->hide();
  w->deleteLater();
}

}  // namespace

// The build steps below depend on their order: enterPresses_ must exist before buildContent
// installs it on buttons, and scroll_ must be set before keepTotalInSight can run. Until relabel
// has run, customerPicker_ is null and renderCustomer does nothing.
NewSaleScreen::NewSaleScreen(ProviderContainer& container, QWidget* parent)
    : Page(container,
           {.name = QStringLiteral("newSale"), .maxWidth = kMaxContentWidth, .dismissesKeyboard = false}, parent),
      container_(container) {
  enterPresses_ = new EnterPresses(this);
  scroll_ = scrollArea();
  // The columns keep their own margins, which follow the window's width.
  body()->setContentsMargins(0, 0, 0, 0);
  body()->addWidget(buildContent());

  // The pickers read these lists; reading them now starts their first load.
  container_.read(inventoryProvider);
  container_.read(servicesProvider);
  container_.read(salesProvider);
  // The "New customer" button's visibility depends on a permission, so the customer section is
  // drawn again whenever the auth state changes.
  watchNotifier(container_.read(authProvider), this, [this] { renderCustomer(); });
  // Loaded ahead so the first sale's sound is ready.
  AppSounds::ensureLoaded();

  // relabel also makes the customer picker, the confirm button and the line rows again, because
  // their texts are fixed when they are made.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // Places the right-hand cards and sets the column direction for the current width before the
  // scroll signals are connected.
  arrange();
  // valueChanged follows scrolling, and rangeChanged follows content that grows or shrinks as
  // lines are added, so both move the summary column.
  connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &NewSaleScreen::keepTotalInSight);
  connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, &NewSaleScreen::keepTotalInSight);
}

NewSaleScreen::~NewSaleScreen() = default;

// ---------------------------------------------------------------------------------------------
// Building

QWidget* NewSaleScreen::buildContent() {
  // columns_ starts top to bottom; arrange() switches it to side by side on wide windows.
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("newSaleContent"));
  columns_ = new QBoxLayout(QBoxLayout::TopToBottom, content_);
  columns_->setSpacing(24);
  left_ = plainBox(content_);
  right_ = plainBox(content_);
  left_->setObjectName(QStringLiteral("newSaleLeftColumn"));
  right_->setObjectName(QStringLiteral("newSaleRightColumn"));
  auto* leftColumn = static_cast<QVBoxLayout*>(left_->layout());
  leftColumn->addWidget(buildSaleType());
  leftColumn->addWidget(buildCustomer());
  leftColumn->addWidget(buildItems());
  leftColumn->addStretch(1);
  // These cards are parented to right_ but not added to its layout here; arrange() inserts them in
  // the order that suits the width.
  buildSummary();
  buildPayment();
  buildCreditNote();
  buildNotes();
  auto* confirmBox = new QWidget(right_);
  confirmSlot_ = new QVBoxLayout(confirmBox);
  confirmSlot_->setContentsMargins(0, 0, 0, 0);
  confirmBox->setObjectName(QStringLiteral("confirmSlot"));
  // Needs confirmSlot_, which is made just above.
  rebuildConfirmButton();
  columns_->addWidget(left_);
  columns_->addWidget(right_);
  return content_;
}

// The chips only report a request; their checked look comes from render(), which reads the sale
// type from the draft.
QWidget* NewSaleScreen::buildSaleType() {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  cashChip_ = new ChoiceChip(QStringLiteral("payments"), &successOf, body);
  cashChip_->setObjectName(QStringLiteral("cashSaleChoice"));
  creditChip_ = new ChoiceChip(QStringLiteral("schedule"), &warningOf, body);
  creditChip_->setObjectName(QStringLiteral("creditSaleChoice"));
  connect(cashChip_, &ChoiceChip::requested, this, [this] { setSaleType(QStringLiteral("cash")); });
  connect(creditChip_, &ChoiceChip::requested, this, [this] { setSaleType(QStringLiteral("credit")); });
  row->addWidget(cashChip_, 1);
  row->addWidget(creditChip_, 1);
  // The title stays empty until relabel sets it.
  saleTypeCard_ = new SectionCard(QString(), body, std::nullopt, this);
  saleTypeCard_->setObjectName(QStringLiteral("saleTypeSection"));
  return saleTypeCard_;
}

QWidget* NewSaleScreen::buildCustomer() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  // Stays empty until rebuildCustomerPicker puts a picker in it.
  customerPickerSlot_ = new QVBoxLayout;
  customerPickerSlot_->setContentsMargins(0, 0, 0, 0);
  column->addLayout(customerPickerSlot_);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  newCustomer_ = textAction("newCustomerButton", "person_add", body);
  walkIn_ = textAction("walkInButton", "person_outline", body);
  newCustomer_->installEventFilter(enterPresses_);
  walkIn_->installEventFilter(enterPresses_);
  // detach starts the sheet's coroutine without waiting for it; the text names the task.
  connect(newCustomer_, &QPushButton::clicked, this,
          [this] { detach(openQuickAddCustomer(), QStringLiteral("quick-add customer")); });
  // Choosing a walk-in sale clears the customer; render hides this button for credit sales.
  connect(walkIn_, &QPushButton::clicked, this, [this] {
    draft_.setCustomer(std::nullopt);
    changed();
  });
  actions->addWidget(newCustomer_);
  actions->addWidget(walkIn_);
  actions->addStretch(1);
  column->addLayout(actions);
  customerCard_ = new SectionCard(QString(), body, std::nullopt, this);
  customerCard_->setObjectName(QStringLiteral("customerSection"));
  return customerCard_;
}

QWidget* NewSaleScreen::buildItems() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // Filled and reordered only by syncRows.
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(12);
  column->addLayout(rowsLayout_);
  auto* actions = new QHBoxLayout;
  actions->setSpacing(8);
  addProduct_ = textAction("addProductButton", "add", body);
  addService_ = textAction("addServiceButton", "build", body);
  addProduct_->installEventFilter(enterPresses_);
  addService_->installEventFilter(enterPresses_);
  connect(addProduct_, &QPushButton::clicked, this, &NewSaleScreen::addProduct);
  connect(addService_, &QPushButton::clicked, this, &NewSaleScreen::addService);
  actions->addWidget(addProduct_);
  actions->addWidget(addService_);
  actions->addStretch(1);
  column->addLayout(actions);
  itemsCard_ = new SectionCard(QString(), body, std::nullopt, this);
  itemsCard_->setObjectName(QStringLiteral("itemsSection"));
  return itemsCard_;
}

QWidget* NewSaleScreen::buildSummary() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  subtotal_ = new SummaryRow(false, body);
  subtotal_->setObjectName(QStringLiteral("subtotalRow"));
  total_ = new SummaryRow(true, body);
  total_->setObjectName(QStringLiteral("totalRow"));
  column->addWidget(subtotal_);
  column->addWidget(total_);
  summaryCard_ = new SectionCard(QString(), body, std::nullopt, right_);
  summaryCard_->setObjectName(QStringLiteral("summarySection"));
  return summaryCard_;
}

QWidget* NewSaleScreen::buildPayment() {
  auto* body = new QWidget;
  auto* grid = new QGridLayout(body);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(8);
  int index = 0;
  // Each chip's position comes from the running index: for example, index 3 (bank transfer) goes
  // to row 3 / 2 = 1 and column 3 % 2 = 1.
  for (const PaymentMethod& method : kPaymentMethods) {
    auto* chip = new ChoiceChip(QLatin1String(method.icon), &successOf, body);
    chip->setObjectName(QStringLiteral("paymentChip_") + QLatin1String(method.value));
    // Copied into the lambda, since method is a loop reference.
    const QString value = QLatin1String(method.value);
    connect(chip, &ChoiceChip::requested, this, [this, value] {
      draft_.setPaymentMethod(value);
      changed();
    });
    grid->addWidget(chip, index / 2, index % 2);
    paymentChips_ << chip;
    ++index;
  }
  paymentCard_ = new SectionCard(QString(), body, std::nullopt, right_);
  paymentCard_->setObjectName(QStringLiteral("paymentSection"));
  return paymentCard_;
}

QWidget* NewSaleScreen::buildCreditNote() {
  // Shown only for credit sales, in place of the payment card (see render).
  creditNote_ = new QFrame(right_);
  creditNote_->setObjectName(QStringLiteral("creditNote"));
  setVariant(creditNote_, Variant::outlinedBox);
  auto* row = new QHBoxLayout(creditNote_);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(10);
  auto* icon = new AppIcon(QStringLiteral("info"), 20, creditNote_);
  followTheme(icon, [icon] { icon->setColor(semanticColors(icon).warning); });
  creditNoteText_ = makeLabel(creditNote_, "bodyMedium");
  creditNoteText_->setWordWrap(true);
  row->addWidget(icon, 0, Qt::AlignTop);
  row->addWidget(creditNoteText_, 1);
  return creditNote_;
}

QWidget* NewSaleScreen::buildNotes() {
  notes_ = new QPlainTextEdit;
  notes_->setObjectName(QStringLiteral("notesField"));
  // With this set, Tab moves focus instead of typing a tab, so the order set in orderTabs still
  // works through the notes field.
  notes_->setTabChangesFocus(true);
  const int line = QFontMetrics(notes_->font()).lineSpacing();
  // Three lines plus 20 px of padding: with a 17 px line spacing the field is 71 px tall.
  notes_->setFixedHeight(3 * line + 20);
  notesCard_ = new SectionCard(QString(), notes_, std::nullopt, right_);
  notesCard_->setObjectName(QStringLiteral("notesSection"));
  return notesCard_;
}

// The picker's hint and its first selected label are fixed when it is made, so it is made again
// when the sale type, the language or the form changes. Its callbacks hold a QPointer, not this: a
// search that ends after the screen is gone answers an empty list, and a late selection is
// dropped.
void NewSaleScreen::rebuildCustomerPicker() {
  const auto& l = AppLocalizations::of(this);
  if (customerPicker_) {
    customerPickerSlot_->removeWidget(customerPicker_);
    discard(customerPicker_);
  }
  QPointer<NewSaleScreen> self(this);
  SearchableDropdownOptions<Customer> options;
  // A credit sale asks for a required customer, which confirmSale enforces.
  options.hint = draft_.isCredit()
                     ? l.text(QStringLiteral("Select Customer (required)"), QStringLiteral("Chagua Mteja (lazima)"))
                     : l.text(QStringLiteral("Select Customer"), QStringLiteral("Chagua Mteja"));
  if (draft_.customer()) options.selectedLabel = draft_.customer()->name;
  options.search = [self](QString query) {
    return self ? self->searchCustomers(std::move(query)) : nothingFound<Customer>();
  };
  options.itemLabel = [](const Customer& c) { return c.name; };
  options.onSelected = [self](const Customer& c) {
    if (!self) return;
    self->draft_.setCustomer(c);
    self->changed();
  };
  // A new icon is made with each picker; renderCustomer later changes its colour to show whether a
  // customer is still needed.
  customerIcon_ = new AppIcon(QStringLiteral("person"), 20);
  options.icon = customerIcon_;
  auto* picker = new SearchableDropdown<Customer>(std::move(options), customerCard_);
  picker->setObjectName(QStringLiteral("customerPicker"));
  customerPicker_ = picker;
  customerPickerSlot_->addWidget(picker);
}

// The label and the colour (warning for credit) are fixed when the button is made, so it is
// replaced on every sale type change. isLoading carries over confirming_, so a rebuild during a
// save keeps the busy state, and hadFocus gives focus back to the new button when the old one had
// it.
void NewSaleScreen::rebuildConfirmButton() {
  const auto& l = AppLocalizations::of(this);
  const bool credit = draft_.isCredit();
  const bool hadFocus = confirm_ && confirm_->hasFocus();
  if (confirm_) {
    confirmSlot_->removeWidget(confirm_);
    discard(confirm_);
  }
  FormSubmitButtonOptions options;
  options.label = credit ? l.text(QStringLiteral("Confirm Credit Sale"), QStringLiteral("Thibitisha Uuzaji wa Mkopo"))
                         : l.text(QStringLiteral("Confirm Sale"), QStringLiteral("Thibitisha Uuzaji"));
  options.onPressed = [this] { confirmSale(); };
  options.isLoading = confirming_;
  if (credit) options.color = semanticColors(this).warning;
  confirm_ = new FormSubmitButton(std::move(options), confirmSlot_->parentWidget());
  confirm_->setObjectName(QStringLiteral("confirmSaleButton"));
  confirm_->setAccessibleName(confirm_->label());
  confirm_->installEventFilter(enterPresses_);
  confirmSlot_->addWidget(confirm_);
  if (hadFocus) confirm_->setFocus();
}

// The callbacks capture the line's key, not its position, so they still reach the right line after
// other lines are removed or moved. Only the search lambdas hold a QPointer, because their tasks
// can end after the screen has gone. isServiceLine(position) chooses between a service row and a
// product row, and each kind sends typed quantities to its own draft method.
LineRow* NewSaleScreen::makeRow(const LineItem& line, int position) {
  QPointer<NewSaleScreen> self(this);
  const quint64 key = line.key;
  LineRowCallbacks callbacks;
  callbacks.onPriceTyped = [this, key](const QString& text) {
    draft_.typeUnitPrice(key, text);
    changed();
  };
  callbacks.onRemove = [this, key] { removeLine(key); };
  if (draft_.isServiceLine(position)) {
    callbacks.onQuantityTyped = [this, key](const QString& text) {
      draft_.typeServiceQuantity(key, text);
      changed();
    };
    auto chosen = [this, key](const Service& s) {
      draft_.chooseService(key, s);
      changed();
    };
    auto search = [self](QString q) { return self ? self->searchServices(std::move(q)) : nothingFound<Service>(); };
    auto* row = new ServiceItemRow(line, std::move(callbacks), std::move(chosen), std::move(search), itemsCard_);
    // The object name carries the key; for example, line key 7 gives "serviceItemRow_7".
    row->setObjectName(QStringLiteral("serviceItemRow_%1").arg(key));
    return row;
  }
  callbacks.onQuantityTyped = [this, key](const QString& text) {
    draft_.typeProductQuantity(key, text);
    changed();
  };
  auto chosen = [this, key](const Product& p) {
    draft_.chooseProduct(key, p);
    changed();
  };
  auto search = [self](QString q) { return self ? self->searchProducts(std::move(q)) : nothingFound<Product>(); };
  auto* row = new ItemRow(line, position, std::move(callbacks), std::move(chosen), std::move(search), itemsCard_);
  row->setObjectName(QStringLiteral("itemRow_%1").arg(key));
  return row;
}

// ---------------------------------------------------------------------------------------------
// Showing

void NewSaleScreen::relabel() {
  const auto& l = AppLocalizations::of(this);
  setTitle(l.text(QStringLiteral("New Sale"), QStringLiteral("Uuzaji Mpya")));
  saleTypeCard_->setTitle(upper(l.text(QStringLiteral("Sale type"), QStringLiteral("Aina ya uuzaji"))));
  cashChip_->setLabel(l.text(QStringLiteral("Cash Sale"), QStringLiteral("Uuzaji wa Taslimu")));
  creditChip_->setLabel(l.text(QStringLiteral("Credit Sale"), QStringLiteral("Uuzaji wa Mkopo")));
  newCustomer_->setText(l.text(QStringLiteral("New customer"), QStringLiteral("Mteja mpya")));
  newCustomer_->setAccessibleName(newCustomer_->text());
  walkIn_->setText(l.text(QStringLiteral("Walk-in sale"), QStringLiteral("Uuzaji wa kupita")));
  walkIn_->setAccessibleName(walkIn_->text());
  itemsCard_->setTitle(upper(l.text(QStringLiteral("Items"), QStringLiteral("Vitu"))));
  addProduct_->setText(l.text(QStringLiteral("Add Product"), QStringLiteral("Ongeza Bidhaa")));
  addProduct_->setAccessibleName(addProduct_->text());
  addService_->setText(l.text(QStringLiteral("Add Service"), QStringLiteral("Ongeza Huduma")));
  addService_->setAccessibleName(addService_->text());
  summaryCard_->setTitle(upper(l.text(QStringLiteral("Summary"), QStringLiteral("Muhtasari"))));
  subtotal_->setLabel(l.text(QStringLiteral("Subtotal"), QStringLiteral("Jumla ndogo")));
  total_->setLabel(l.text(QStringLiteral("Total"), QStringLiteral("Jumla")));
  paymentCard_->setTitle(upper(l.text(QStringLiteral("Payment Method"), QStringLiteral("Njia ya Malipo"))));
  // Index i pairs each chip with its entry in kPaymentMethods, as both were built in the same
  // order.
  for (int i = 0; i < paymentChips_.size(); ++i)
    paymentChips_[i]->setLabel(
        l.text(QLatin1String(kPaymentMethods[i].english), QLatin1String(kPaymentMethods[i].swahili)));
  creditNoteText_->setText(l.text(QStringLiteral("Balance will be outstanding until payment is recorded."),
                                  QStringLiteral("Salio litakuwa la deni hadi malipo yatakaporekodiwa.")));
  notesCard_->setTitle(upper(l.text(QStringLiteral("Notes"), QStringLiteral("Maelezo"))));
  notes_->setPlaceholderText(l.text(QStringLiteral("Optional notes..."), QStringLiteral("Maelezo ya hiari...")));
  notes_->setAccessibleName(l.text(QStringLiteral("Notes"), QStringLiteral("Maelezo")));
  // The pickers hold their hints from when they were made: made again in the new language.
  for (LineRow* row : rows_) discard(row);
  rows_.clear();
  // i stays 0: each takeAt(0) shrinks the count, so the loop ends when the layout is empty, after
  // deleting only the layout items.
  for (int i = 0; i < rowsLayout_->count();) delete rowsLayout_->takeAt(i);
  rebuildCustomerPicker();
  rebuildConfirmButton();
  render();
}

// The single step after every draft change: the screen is drawn again from the draft.
void NewSaleScreen::changed() { render(); }

// orderTabs runs last, because it needs the rows syncRows may have just made and the visibility
// set just above.
void NewSaleScreen::render() {
  const bool credit = draft_.isCredit();
  cashChip_->showChecked(!credit);
  creditChip_->showChecked(credit);
  renderCustomer();
  syncRows();
  subtotal_->setAmount(draft_.subtotal());
  total_->setAmount(draft_.total());
  for (int i = 0; i < paymentChips_.size(); ++i)
    paymentChips_[i]->showChecked(draft_.paymentMethod() == QLatin1String(kPaymentMethods[i].value));
  // Credit sales have no payment method to choose; the credit note stands in its place.
  paymentCard_->setVisible(!credit);
  creditNote_->setVisible(credit);
  orderTabs();
}

void NewSaleScreen::renderCustomer() {
  // Also reached from the auth watcher, which may fire before the picker exists.
  if (!customerCard_ || !customerPicker_) return;
  const auto& l = AppLocalizations::of(this);
  const bool credit = draft_.isCredit();
  customerCard_->setTitle(upper(credit ? l.text(QStringLiteral("Customer *"), QStringLiteral("Mteja *"))
                                       : l.text(QStringLiteral("Customer"), QStringLiteral("Mteja"))));
  customerPicker_->setSelectedLabel(draft_.customer() ? std::optional<QString>(draft_.customer()->name) : std::nullopt);
  // wanting is true only for a credit sale with no customer yet; the icon then takes the warning
  // colour.
  const bool wanting = credit && !draft_.customer();
  customerIcon_->setColor(wanting ? semanticColors(this).warning : colors(this).onSurfaceVariant);
  // A walk-in sale clears the customer, which a credit sale cannot do without.
  walkIn_->setVisible(!credit);
  newCustomer_->setVisible(mayAddCustomers());
}

// Makes the row widgets follow the draft's lines. A generation other than the one shown drops
// every row. Otherwise rows are reused by line key: for lines with keys [3, 5, 8] and rows for 3,
// 8 and 9, rows 3 and 8 are kept, a row is made for 5, and row 9 is discarded. The layout is
// rebuilt only when the order of rows has changed.
void NewSaleScreen::syncRows() {
  if (shownGeneration_ != draft_.generation()) {
    // A reset: every row starts afresh.
    shownGeneration_ = draft_.generation();
    for (LineRow* row : rows_) discard(row);
    rows_.clear();
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) delete item;
  }
  QHash<quint64, LineRow*> existing;
  for (LineRow* row : rows_) existing.insert(row->lineKey(), row);
  QList<LineRow*> ordered;
  const QList<LineItem>& lines = draft_.lines();
  for (int i = 0; i < lines.size(); ++i) {
    LineRow* row = existing.take(lines[i].key);
    ordered << (row ? row : makeRow(lines[i], i));
  }
  for (LineRow* gone : std::as_const(existing)) {
    rowsLayout_->removeWidget(gone);
    discard(gone);
  }
  if (ordered != rows_) {
    for (LineRow* row : ordered) rowsLayout_->removeWidget(row);
    for (LineRow* row : ordered) rowsLayout_->addWidget(row);
    rows_ = ordered;
  }
  // A lone line cannot be removed, which matches the guard in removeLine.
  const bool removable = lines.size() > 1;
  for (int i = 0; i < lines.size(); ++i) {
    // Only product rows show a position, taken as the line's index in the whole cart, services
    // included.
    if (auto* item = qobject_cast<ItemRow*>(rows_[i])) item->setPosition(i);
    rows_[i]->setRemovable(removable);
    rows_[i]->sync(lines[i]);
  }
}

// Margins are set on every call, since the padding follows the width. The right column is
// reordered only on the first call or when the wide/narrow state flips: wide puts payment before
// notes, while narrow puts notes first. Side by side, the columns share width 7 to 4.
void NewSaleScreen::arrange() {
  const bool wide = AppLayout::isDesktop(this);
  const int side = AppLayout::pagePadding(this);
  columns_->setContentsMargins(side, wide ? 24 : 16, side, 24);
  if (wide == wide_ && arranged_) return;
  arranged_ = true;
  wide_ = wide;
  auto* rightColumn = static_cast<QVBoxLayout*>(right_->layout());
  while (QLayoutItem* item = rightColumn->takeAt(0)) delete item;
  const QList<QWidget*> order =
      wide ? QList<QWidget*>{summaryCard_, paymentCard_, creditNote_, notesCard_, confirmSlot_->parentWidget()}
           : QList<QWidget*>{summaryCard_, notesCard_, paymentCard_, creditNote_, confirmSlot_->parentWidget()};
  for (QWidget* w : order) rightColumn->addWidget(w);
  rightColumn->addStretch(1);
  columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  columns_->setStretch(0, wide ? 7 : 0);
  columns_->setStretch(1, wide ? 4 : 0);
  orderTabs();
}

// Builds the tab order in the order things appear on screen, with payment and notes in the same
// order arrange() placed them. Null or hidden widgets are skipped, and the widget before them
// links to the next shown one: for example, when walkIn_ is hidden for a credit sale, the widget
// before it links straight to the first row's first field.
void NewSaleScreen::orderTabs() {
  QList<QWidget*> chain{backButton(), cashChip_, creditChip_, customerPicker_, newCustomer_, walkIn_};
  for (LineRow* row : rows_) chain << row->focusChain();
  chain << addProduct_ << addService_;
  QList<QWidget*> payment(paymentChips_.begin(), paymentChips_.end());
  if (wide_)
    chain << payment << notes_;
  else
    chain << notes_ << payment;
  chain << confirm_;
  QWidget* previous = nullptr;
  for (QWidget* w : chain) {
    if (!w || w->isHidden()) continue;
    if (previous) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

// A resize may switch between one and two columns, and changes the viewport height that
// keepTotalInSight compares with.
void NewSaleScreen::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  arrange();
  keepTotalInSight();
}


// ---------------------------------------------------------------------------------------------
// Changing the cart

void NewSaleScreen::setSaleType(const QString& type) {
  const bool typeChanged = draft_.saleType() != type;
  draft_.setSaleType(type);
  if (typeChanged) {
    rebuildCustomerPicker();
    rebuildConfirmButton();
  }
  changed();
}

void NewSaleScreen::addProduct() {
  draft_.addProductLine();
  changed();
  revealNewLine(addProduct_);
}

void NewSaleScreen::addService() {
  draft_.addServiceLine();
  changed();
  revealNewLine(addService_);
}

// rows_ is already synced by changed(), so its last row is the draft's last line.
void NewSaleScreen::revealNewLine(QWidget* pressed) {
  // The new line opens where the button was and pushes it down: on a low window, past the
  // fold. The line comes into view with the button, which keeps the keyboard.
  if (!rows_.isEmpty()) revealOnceLaidOut(rows_.last(), nullptr, pressed);
}

void NewSaleScreen::keepTotalInSight() {
  // Side by side, the lines may run well below the window while the summary column stands at the
  // top: the column moves down with the page, as far as the lines go, so the total stays in sight
  // while lines are picked. Only a column that fits the window moves (what is taller keeps its
  // place, so nothing of it is out of reach).
  auto* rightColumn = static_cast<QVBoxLayout*>(right_->layout());
  // Example: viewport 800, cards 600, gap 16, so 632 <= 800 and the column may move. With scroll
  // value 1000 and the column's top at 100, the raw offset is 1000 + 16 - 100 = 916. It is then
  // clamped to right_ height minus cards: with a height of 1400 that is 800, so the offset is 800.
  // A narrow layout always gives 0.
  int offset = 0;
  if (wide_) {
    constexpr int gap = 16;
    // The column's size hint includes the current top margin, so it is taken off to measure only
    // the cards.
    const int cards = rightColumn->sizeHint().height() - rightColumn->contentsMargins().top();
    const int top = right_->mapTo(scroll_->widget(), QPoint(0, 0)).y();
    if (cards + 2 * gap <= scroll_->viewport()->height())
      offset = std::clamp(scroll_->verticalScrollBar()->value() + gap - top, 0, std::max(0, right_->height() - cards));
  }
  // Margins are set only when they differ, so nothing is laid out again when the offset is
  // unchanged.
  if (offset != rightColumn->contentsMargins().top()) rightColumn->setContentsMargins(0, offset, 0, 0);
}

void NewSaleScreen::removeLine(quint64 key) {
  // Never removes the last line, matching the hidden remove control.
  if (draft_.lines().size() < 2) return;
  draft_.removeLine(key);
  changed();
}

// ---------------------------------------------------------------------------------------------
// Searches

QCoro::Task<QList<Product>> NewSaleScreen::searchProducts(QString query) {
  // The first matches by name from the local table; the screen is not touched after a wait.
  SaleServerLookups* lookups = &container_.read(saleServerLookupsProvider);
  auto reading = container_.read(inventoryRepositoryProvider).firstNameMatches(query, sale_search::kPickerMatches);
  InventoryRepository::NameMatches local = co_await std::move(reading);
  if (local.anyStored) co_return std::move(local.products);
  // Nothing local yet: the server's first matches.
  auto asking = lookups->products(std::move(query));
  co_return co_await std::move(asking);
}

QCoro::Task<QList<Service>> NewSaleScreen::searchServices(QString query) {
  // The first matches by name, searched in SQL over every active service; the screen is not
  // touched after the wait.
  auto reading = container_.read(servicesProvider).searchServices(std::move(query), sale_search::kPickerMatches);
  co_return co_await std::move(reading);
}

// A stored result, even an empty list, is returned as it is; only a missing result (nullopt) falls
// back to the server.
QCoro::Task<QList<Customer>> NewSaleScreen::searchCustomers(QString query) {
  // Every active customer, whatever the customer list's own search shows, searched in SQL. The
  // screen is not touched after the wait.
  SalesNotifier* sales = &container_.read(salesProvider);
  SaleServerLookups* lookups = &container_.read(saleServerLookupsProvider);
  auto reading = sales->searchCustomers(query);
  const std::optional<QList<Customer>> stored = co_await std::move(reading);
  if (stored) co_return *stored;
  auto asking = lookups->customers(std::move(query));
  co_return co_await std::move(asking);
}

// ---------------------------------------------------------------------------------------------
// Confirmation

bool NewSaleScreen::checkFields() {
  const auto& l = AppLocalizations::of(this);
  for (LineRow* row : rows_) row->clearProblems();
  const QList<SaleDraft::FieldProblem> problems = draft_.fieldProblems();
  QWidget* first = nullptr;
  for (const SaleDraft::FieldProblem& p : problems) {
    LineRow* row = nullptr;
    for (LineRow* r : rows_)
      if (r->lineKey() == p.key) row = r;
    if (!row) continue;
    QString message;
    switch (p.problem) {
      case SaleDraft::Problem::quantityNotAboveZero:
        message = l.text(QStringLiteral("Min > 0"), QStringLiteral("Zaidi ya 0"));
        break;
      case SaleDraft::Problem::quantityAboveStock:
        message =
            l.text(QStringLiteral("Max "), QStringLiteral("Kiwango cha juu ")) + sale_numbers::stockFigure(p.stock);
        break;
      case SaleDraft::Problem::priceBelowZero:
        message = l.text(QStringLiteral("Min 0"), QStringLiteral("0 au zaidi"));
        break;
    }
    row->showProblem(p.field, message);
    if (!first) first = p.field == SaleDraft::Field::quantity ? row->quantityField() : row->priceField();
  }
  if (!first) return true;
  first->setFocus(Qt::OtherFocusReason);
  scroll_->ensureWidgetVisible(first);
  return false;
}

// The checks run in order, and each one that fails stops the sale: a save already running, field
// problems, a credit sale with no customer, no sold line, and out-of-stock items. The request is
// built from the draft and the notes before the call, so later edits do not change it.
void NewSaleScreen::confirmSale() {
  if (confirming_) return;
  const auto& l = AppLocalizations::of(this);
  if (!checkFields()) return;
  if (draft_.isCredit() && !draft_.customer()) {
    showAppToast(this, l.text(QStringLiteral("Please select a customer for credit sales."),
                              QStringLiteral("Tafadhali chagua mteja kwa uuzaji wa mkopo.")));
    return;
  }
  const bool anySold =
      std::any_of(draft_.lines().begin(), draft_.lines().end(), [](const LineItem& line) { return line.isSold(); });
  if (!anySold) {
    showAppToast(this, l.text(QStringLiteral("Please add at least one item."),
                              QStringLiteral("Tafadhali ongeza angalau kitu kimoja.")));
    return;
  }
  if (const QStringList out = draft_.outOfStockNames(); !out.isEmpty()) {
    showAppToast(this,
                 l.text(QStringLiteral("Out of stock: "), QStringLiteral("Imeisha: ")) + out.join(QStringLiteral(", ")),
                 true);
    return;
  }
  OrderedJsonObject request = draft_.inputMap(notes_->toPlainText());

  SalesNotifier* sales = &container_.read(salesProvider);
  // A failure is shown here only: it never reaches the shared sales state.
  runAction<SaleOrder>(
      this, ActionBusy::calling([this](bool busy) {
        // confirming_ is the guard at the top of confirmSale and also what a rebuilt confirm
        // button starts from.
        confirming_ = busy;
        confirm_->setLoading(busy);
      }),
      [sales, request] { return sales->createOrder(request); },
      [this](const SaleOrder& order) {
        // What was recorded, not what the cart added up to.
        resetForm();
        detach(showSaleSuccessSheet(order.totalAmount), QStringLiteral("sale success"));
      });
}

void NewSaleScreen::resetForm() {
  notes_->clear();
  // Read before reset: only a credit draft gets a new confirm button, since its label and colour
  // belong to credit sales.
  const bool typeChanged = draft_.isCredit();
  draft_.reset();
  if (typeChanged) rebuildConfirmButton();
  // Always remade, because its selected label and hint come from the draft that was just reset.
  rebuildCustomerPicker();
  render();
  // The scroll goes back to the top only while it is shown.
  if (scroll_->isVisible()) scroll_->verticalScrollBar()->setValue(0);
}

QCoro::Task<> NewSaleScreen::showSaleSuccessSheet(double amount) {
  if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) focused->clearFocus();
  QPointer<NewSaleScreen> self(this);
  auto opened = showAppBottomSheet<bool>(this, new SaleSuccessSheet(amount),
                                         {.cornerRadius = 20,
                                          .objectName = QStringLiteral("saleSuccessPanel")});
  // A dismissed sheet (nullopt) or a false answer leaves the user on the form; only true switches
  // the bottom navigation to index 0 and goes home. The self check guards against the screen being
  // gone after the wait.
  const std::optional<bool> goHome = co_await std::move(opened);
  if (!self || !goHome || !*goHome) co_return;
  container_.read(bottomNavIndexProvider).setValue(0);
  container_.read(routerProvider).goDetached(Routes::home());
}

bool NewSaleScreen::mayAddCustomers() const {
  // Checks the customers:manage permission, both to show the "New customer" button and before
  // opening the sheet.
  return container_.read(authProvider).state().hasPermission(QStringLiteral("customers:manage"));
}

QCoro::Task<> NewSaleScreen::openQuickAddCustomer() {
  // The permission is checked again when the sheet is opened, since it may have changed after the
  // button was shown.
  if (!mayAddCustomers()) co_return;
  QPointer<NewSaleScreen> self(this);
  CustomerNotifier* customers = &container_.read(customerProvider);
  auto create = [customers](OrderedJsonObject request) { return customers->createCustomer(std::move(request)); };
  auto opened = showAppBottomSheet<Customer>(this, new QuickAddCustomerSheet(std::move(create)),
                                             {.cornerRadius = 20,
                                              .objectName = QStringLiteral("quickAddCustomerPanel")});
  const std::optional<Customer> created = co_await std::move(opened);
  // A closed sheet gives no customer and changes nothing; a created customer becomes the sale's
  // customer.
  if (!self || !created) co_return;
  draft_.setCustomer(*created);
  changed();
  showAppToast(this,
               AppLocalizations::of(this).text(QStringLiteral("Customer added"), QStringLiteral("Mteja ameongezwa")));
}
