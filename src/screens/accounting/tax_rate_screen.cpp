/*
 * Lists the business's tax rates as cards and adds or edits them in a bottom sheet. TaxRateScreen
 * watches the shared rate notifier; render switches between shimmer, empty, error and content, and
 * on content rebuilds every card from the state. Adding, through the app-bar button on desktop
 * widths and the floating button otherwise, and a card's edit button both open TaxRateSheet
 * through runSheet. runSheet gives the sheet a save function bound to the notifier and the rate's
 * id, and reloads the list when the sheet closes with true. The sheet validates the name and rate,
 * builds the body in a fixed key order, and keeps the rate's active flag as it was.
 */
#include "screens/accounting/tax_rate_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "platform/detach.h"
#include "providers/tax_rate_provider.h"
#include "theme/app_colors.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/number_reader.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icons.h"
#include "widgets/app_layout.h"
#include "widgets/floating_action_button.h"
#include "widgets/load_states.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/pull_to_refresh_area.h"
#include "widgets/run_action.h"
#include "widgets/shimmer.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

namespace {

// One rate: "VAT (18.0%)", the default pill, and the edit button.
QWidget* rateCard(const TaxRate& rate, std::function<void()> edit, QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("taxRateCard"));
  setVariant(card, Variant::outlinedBox);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 10, 8, 10);
  row->setSpacing(12);
  // A rate named VAT at 18 reads "VAT (18.0%)".
  QLabel* name =
      makeLabel(card, "titleMedium", rate.name + QStringLiteral(" (") + TaxRateScreen::rateText(rate.rate) + "%)");
  name->setObjectName(QStringLiteral("taxRateName"));
  name->setWordWrap(true);
  row->addWidget(name, 1);
  // Only the default rate gets the pill.
  if (rate.isDefault) {
    QLabel* pill = makeLabel(card, "labelSmall", QStringLiteral("Default"));
    pill->setObjectName(QStringLiteral("taxRateDefault"));
    setVariant(pill, Variant::kicker);
    row->addWidget(pill);
  }
  auto* editButton = new QToolButton(card);
  editButton->setObjectName(QStringLiteral("taxRateEdit"));
  editButton->setAutoRaise(true);
  editButton->setCursor(Qt::PointingHandCursor);
  editButton->setToolTip(QStringLiteral("Edit"));
  editButton->setAccessibleName(QStringLiteral("Edit ") + rate.name);
  editButton->setIconSize(QSize(20, 20));
  // The icon is redrawn in the current theme's color each time the theme changes.
  followTheme(editButton, [editButton] {
    editButton->setIcon(AppIcons::icon(QStringLiteral("edit"), colors(editButton).onSurfaceVariant, 20));
  });
  // The edit callback is moved into the lambda, and tying the connection to the card ends it when
  // the card is deleted.
  QObject::connect(editButton, &QToolButton::clicked, card, [edit = std::move(edit)] { edit(); });
  row->addWidget(editButton);
  return card;
}

}  // namespace

// ---- TaxRateScreen ----

QString TaxRateScreen::rateText(double rate) {
  // FloatingPointShortest gives the shortest text that reads back as the same number. So 18 gives
  // "18", made "18.0" below, and 16.5 stays "16.5".
  QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
  // Exponent forms and non-finite values are left without the ".0".
  if (std::isfinite(rate) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
    text += QStringLiteral(".0");
  return text;
}

TaxRateScreen::TaxRateScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("taxRates"), .maxWidth = 840, .scrolls = false}, parent),
      rates_(container.read(taxRateProvider)) {
  setTitle(QStringLiteral("Tax Rates"));
  addButton_ = new QPushButton(QStringLiteral("Add tax rate"));
  addButton_->setObjectName(QStringLiteral("taxRateAddButton"));
  addButton_->setAccessibleName(addButton_->text());
  addButton_->setCursor(Qt::PointingHandCursor);
  setVariant(addButton_, Variant::appBarFilled);
  followTheme(addButton_,
              [this] { addButton_->setIcon(AppIcons::icon(QStringLiteral("add"), colors(this).onPrimary, 20)); });
  connect(addButton_, &QPushButton::clicked, this, [this] { openSheet(); });
  addAction(addButton_);

  listScroll_ = new QScrollArea;
  listScroll_->setObjectName(QStringLiteral("taxRateList"));
  listScroll_->setWidgetResizable(true);
  listScroll_->setFrameShape(QFrame::NoFrame);
  listScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  listScroll_->viewport()->setAutoFillBackground(false);
  listColumn_ = new QWidget(listScroll_);
  listColumn_->setAutoFillBackground(false);
  cards_ = new QVBoxLayout(listColumn_);
  cards_->setContentsMargins(16, 16, 16, 16);
  cards_->setSpacing(12);
  listScroll_->setWidget(listColumn_);
  // The pull area awaits refresh, so its spinner lasts for the whole load.
  pull_ = new PullToRefreshArea(listScroll_, [this] { return refresh(); });
  pull_->setObjectName(QStringLiteral("taxRatePull"));
  auto* loading = new ShimmerListBody(8);
  loading->setObjectName(QStringLiteral("taxRateLoading"));
  body_ = new LoadStates({.name = QStringLiteral("taxRateBody"),
                          .loading = loading,
                          .empty = MessageView::Options{.name = QStringLiteral("taxRateEmpty"),
                                                        .icon = QStringLiteral("calculate"),
                                                        .title = QStringLiteral("No tax rates configured"),
                                                        .text = QStringLiteral("Tap the + button to add a tax rate."),
                                                        .hasAction = false,
                                                        .textName = QStringLiteral("taxRateEmptyDetail")},
                          .error = MessageView::Options{.name = QStringLiteral("taxRateError"),
                                                        .icon = QStringLiteral("error_outline"),
                                                        .error = true,
                                                        .actionName = QStringLiteral("taxRateRetry")}},
                         pull_);
  // Retry on the error view starts a detached load.
  connect(body_, &LoadStates::retryPressed, this, &TaxRateScreen::reload);
  setContent(body_);

  fab_ = FloatingActionButton::create(QStringLiteral("taxRateFab"), QStringLiteral("add"), this);
  fab_->setAccessibleName(QStringLiteral("Add tax rate"));
  fab_->setToolTip(fab_->accessibleName());
  connect(fab_, &QPushButton::clicked, this, [this] { openSheet(); });
  setFloatingButton(fab_);

  watchNotifier(*rates_, this, [this] { render(); });
  // Runs before the first render so that exactly one of the two add controls is visible;
  // resizeEvent runs it again.
  updateAddButtons();
  render();
}

TaxRateScreen::~TaxRateScreen() = default;

void TaxRateScreen::onFirstShow() { reload(); }

void TaxRateScreen::resizeEvent(QResizeEvent* event) {
  Page::resizeEvent(event);
  updateAddButtons();
}

void TaxRateScreen::updateAddButtons() {
  // Desktop widths show the app-bar button and hide the floating one; other widths do the reverse.
  const bool desktop = AppLayout::isDesktop(this);
  addButton_->setVisible(desktop);
  fab_->setVisible(!desktop);
}

void TaxRateScreen::reload() { detach(rates_->load(), QStringLiteral("tax rates")); }

QCoro::Task<> TaxRateScreen::refresh() {
  auto loading = rates_->load();
  co_await std::move(loading);
}

void TaxRateScreen::render() {
  const TaxRateState& s = rates_->state();
  body_->showLoad({.loading = s.loading, .error = s.errorText, .empty = s.taxRates.isEmpty()});
  // Cards are rebuilt only when content shows; during loading, error or empty, the earlier cards
  // are left as they were.
  if (body_->shown() != LoadStates::Shown::content) return;
  // takeAt(0) until it returns null removes every item, including the spacing and stretch added by
  // the last render.
  while (QLayoutItem* item = cards_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();  // gone now, freed once a click inside it has returned
      w->deleteLater();
    }
    // This frees only the layout item; the widget is freed later by deleteLater.
    delete item;
  }
  for (const TaxRate& rate : s.taxRates)
    cards_->addWidget(rateCard(rate, [this, rate] { openSheet(rate); }, listColumn_));
  // The spacing lets the last card scroll clear of the floating button.
  cards_->addSpacing(floatingButtonClearance());
  // The stretch keeps the cards at the top when there are only a few.
  cards_->addStretch(1);
}

void TaxRateScreen::openSheet(std::optional<TaxRate> taxRate) {
  // The sheet runs detached; runSheet itself guards against the page going away.
  detach(runSheet(std::move(taxRate)), QStringLiteral("tax rate sheet"));
}

QCoro::Task<> TaxRateScreen::runSheet(std::optional<TaxRate> taxRate) {
  // self turns null if the page is destroyed while the sheet is open, and the code checks it
  // before touching the page again.
  QPointer self(this);
  // The save function holds its own share of the notifier, so a save can finish even after the
  // page is gone.
  std::shared_ptr<TaxRateNotifier> rates = rates_;
  // A new rate passes no id to save; an edit passes the existing rate's id.
  std::optional<QString> id = taxRate ? std::optional<QString>(taxRate->id) : std::nullopt;
  TaxRateSheet::Save save = [rates, id](OrderedJsonObject body) { return rates->save(id, std::move(body)); };
  auto* sheet = new TaxRateSheet(std::move(taxRate), std::move(save));
  auto opening = showAppBottomSheet<bool>(this, sheet);
  const std::optional<bool> saved = co_await std::move(opening);
  // A sheet closed without saving gives none or false, and nothing reloads.
  if (!self || !saved.value_or(false)) co_return;
  // After a save, the list is read again so the new or changed card shows.
  reload();
}

// ---- TaxRateSheet ----

TaxRateSheet::TaxRateSheet(std::optional<TaxRate> taxRate, Save save, QWidget* parent)
    : AppBottomSheetContent(taxRate ? QStringLiteral("Edit Tax Rate") : QStringLiteral("New Tax Rate"), new QWidget,
                            {}, parent),
      taxRate_(std::move(taxRate)),
      save_(std::move(save)),
      active_(taxRate_ ? taxRate_->isActive : true) {
  // active_ starts true for a new rate and keeps an edited rate's flag, because the sheet has no
  // control for it.
  setObjectName(QStringLiteral("taxRateSheet"));
  QWidget* body = child();
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  name_ = FormField::line(QStringLiteral("taxRateNameField"), body);
  name_->setHint(QStringLiteral("Name (e.g. VAT, WHT)"));
  name_->reserveErrorLine(true);
  rate_ = new NumberField(QStringLiteral("taxRateRateField"), body);
  rate_->setHint(QStringLiteral("Rate (e.g. 16 for 16%)"));
  rate_->reserveErrorLine(true);

  auto* defaultRow = new QFrame(body);
  defaultRow->setObjectName(QStringLiteral("taxRateDefaultRow"));
  setVariant(defaultRow, Variant::outlinedBox);
  auto* rowLayout = new QHBoxLayout(defaultRow);
  rowLayout->setContentsMargins(16, 10, 16, 10);
  QLabel* defaultLabel = makeLabel(defaultRow, "bodyLarge", QStringLiteral("Set as default"));
  isDefault_ = new ToggleSwitch(defaultRow);
  isDefault_->setObjectName(QStringLiteral("taxRateDefaultSwitch"));
  isDefault_->setAccessibleName(defaultLabel->text());
  rowLayout->addWidget(defaultLabel, 1);
  rowLayout->addWidget(isDefault_);

  button_ = new FormSubmitButton({.label = taxRate_ ? QStringLiteral("Update Tax Rate")
                                                    : QStringLiteral("Create Tax Rate")},
                                 body);
  button_->setObjectName(QStringLiteral("taxRateSubmit"));
  button_->setAccessibleName(button_->label());
  connect(button_, &QPushButton::clicked, this, &TaxRateSheet::submit);

  column->addWidget(name_);
  column->addWidget(rate_);
  column->addWidget(defaultRow);
  column->addSpacing(8);
  column->addWidget(button_);

  if (taxRate_) {
    // When editing, the fields are filled from the rate; rateText makes 18 show as "18.0".
    name_->setText(taxRate_->name);
    rate_->setText(TaxRateScreen::rateText(taxRate_->rate));
    isDefault_->setChecked(taxRate_->isDefault);
  }
  // Enter steps from the name to the rate; Enter in the rate saves.
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] { rate_->lineEdit()->setFocus(Qt::TabFocusReason); });
  connect(rate_->lineEdit(), &QLineEdit::returnPressed, this, &TaxRateSheet::submit);
  setTabOrder(name_->lineEdit(), rate_->lineEdit());
  setTabOrder(rate_->lineEdit(), isDefault_);
  setTabOrder(isDefault_, button_);
  addCloseButton();
  ensurePolished();
}

void TaxRateSheet::showEvent(QShowEvent* event) {
  AppBottomSheetContent::showEvent(event);
  // The zero-delay timer moves focus to the name only once the sheet is showing; using the field
  // as context drops the call if the field is gone.
  QTimer::singleShot(0, name_, [field = name_] { field->lineEdit()->setFocus(Qt::OtherFocusReason); });
}

QString TaxRateSheet::rateError(const QString& text) {
  const QString trimmed = text.trimmed();
  // Text made only of whitespace counts as missing.
  if (trimmed.isEmpty()) return QStringLiteral("Rate is required");
  const std::optional<double> rate = readDecimal(trimmed);
  // The range 0 to 100 is inclusive. "-1", "101", non-finite values and text that readDecimal
  // cannot read are all rejected.
  if (!rate || !std::isfinite(*rate) || *rate < 0 || *rate > 100) return QStringLiteral("Enter a valid rate (0–100)");
  return {};
}

std::optional<OrderedJsonObject> TaxRateSheet::validatedBody() {
  const QString name = name_->text().trimmed();
  // Both fields are checked on every attempt, so both messages can show together, and a field that
  // now passes has its old message cleared.
  name_->setError(name.isEmpty() ? QStringLiteral("Name is required") : QString());
  rate_->setError(rateError(rate_->text()));
  if (name_->hasError() || rate_->hasError()) return std::nullopt;
  // OrderedJsonObject keeps the keys in the order they are inserted: name, rate, is_default,
  // is_active.
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), name);
  // readDecimal has just succeeded on this same trimmed text inside rateError, so the optional
  // holds a value.
  body.insert(QStringLiteral("rate"), *readDecimal(rate_->text().trimmed()));
  body.insert(QStringLiteral("is_default"), isDefault_->isChecked());
  body.insert(QStringLiteral("is_active"), active_);
  return body;
}

void TaxRateSheet::submit() {
  // A second click or Enter while a save is running is ignored.
  if (button_->isLoading()) return;
  std::optional<OrderedJsonObject> body = validatedBody();
  if (!body) return;
  // The save's result closes the sheet with true, which tells runSheet to reload.
  runAction<TaxRate>(
      this, ActionBusy::of(button_), [save = save_, body = *body] { return save(body); },
      [this](const TaxRate&) { closeAppBottomSheet(this, true); });
}
