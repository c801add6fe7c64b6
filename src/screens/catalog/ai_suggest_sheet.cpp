#include "screens/catalog/ai_suggest_sheet.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/ai_suggest_provider.h"
#include "providers/ai_suggest_retries.h"
#include "providers/dashboard_provider.h"
#include "providers/inventory_provider.h"
#include "providers/setup_checklist_provider.h"
#include "screens/catalog/filter_chip.h"
#include "services/retry_keys.h"
#include "services/service_error.h"
#include "sync/sync_engine.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "utils/ordered_json.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icon.h"
#include "widgets/app_toast.h"
#include "widgets/busy_spinner.h"
#include "widgets/flow_layout.h"
#include "widgets/form_submit_button.h"
#include "widgets/sheet_handle.h"
#include "widgets/tab_order.h"
#include "widgets/text_label.h"

namespace {

const QString kProducts = QStringLiteral("products");
const QString kProductCategories = QStringLiteral("product_categories");
const QString kExpenseCategories = QStringLiteral("expense_categories");
const QString kRateLimited = QStringLiteral("rate_limited");
const QString kUnavailable = QStringLiteral("ai_unavailable");

constexpr int kPadding = 20;
constexpr int kChipGap = 8;

// A spinner centred in a column, with an optional line under it.
QWidget* spinnerBlock(QWidget* parent, const QString& text) {
  auto* block = new QWidget(parent);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 24, 0, 24);
  column->setSpacing(12);
  auto* spinner = new BusySpinner(28, 3, block);
  spinner->setObjectName(QStringLiteral("aiSuggestSpinner"));
  spinner->setColor(colors(parent).primary);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
  if (!text.isEmpty()) {
    QLabel* line = makeLabel(block, "bodyMedium", text, "muted");
    line->setObjectName(QStringLiteral("aiSuggestMessage"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
  }
  return block;
}

// An icon over a centred line, and optionally a button under it.
QWidget* messageBlock(QWidget* parent, const QString& iconName, const QColor& iconColor, const QString& text,
                      QPushButton* button = nullptr) {
  auto* block = new QWidget(parent);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 24, 0, 24);
  column->setSpacing(10);
  auto* icon = new AppIcon(iconName, 36, block);
  icon->setObjectName(QStringLiteral("aiSuggestMessageIcon"));
  icon->setColor(iconColor);
  column->addWidget(icon, 0, Qt::AlignHCenter);
  QLabel* line = makeLabel(block, "bodyMedium", text, "muted");
  line->setObjectName(QStringLiteral("aiSuggestMessage"));
  line->setAlignment(Qt::AlignCenter);
  line->setWordWrap(true);
  column->addWidget(line);
  if (button) {
    button->setParent(block);
    column->addWidget(button, 0, Qt::AlignHCenter);
  }
  return block;
}

// A product to create from a suggestion, its keys in the order the server documents. Without a
// SKU it is the product as the person means it, whatever SKU it goes out with.
OrderedJsonObject productBody(const AISuggestion& s, const QString& categoryId, const std::optional<QString>& sku) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), s.nameEn);
  if (sku) body.insert(QStringLiteral("sku"), *sku);
  body.insert(QStringLiteral("unit"), s.unit.value_or(QStringLiteral("piece")));
  body.insert(QStringLiteral("category_id"), categoryId);
  if (s.priceHint) body.insert(QStringLiteral("selling_price"), *s.priceHint);
  return body;
}

// Creates the product of a suggestion. While an earlier add of the same suggestion has no answer,
// it goes out again as that one did: the same key and the same SKU.
QCoro::Task<> addProduct(std::shared_ptr<InventoryService> inventory, std::shared_ptr<AiSuggestRetries> retries,
                         AISuggestion s, QString categoryId) {
  const QByteArray fingerprint = productBody(s, categoryId, std::nullopt).toJson();
  const OrderedJsonObject body =
      retries->productBody(fingerprint, productBody(s, categoryId, AiSuggestSheet::suggestSku(s.nameEn)));
  std::function<QCoro::Task<Product>(QString)> send = [inventory, body](QString key) {
    return inventory->createProduct(body, std::move(key));
  };
  auto creating = sendWithRetryKey<Product>(retries->products(), fingerprint, std::move(send));
  std::exception_ptr failure;
  try {
    co_await std::move(creating);
  } catch (...) {
    failure = std::current_exception();
  }
  retries->forgetSettledProducts();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

AiSuggestSheet::AiSuggestSheet(ProviderContainer& container, QString type, QWidget* parent)
    : QWidget(parent), container_(container), type_(std::move(type)) {
  setObjectName(QStringLiteral("aiSuggestSheet"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kPadding, 10, kPadding, kPadding);
  layout->setSpacing(0);
  layout->addWidget(new SheetHandle(this, QSize(36, 4)), 0, Qt::AlignHCenter);
  layout->addSpacing(16);

  auto* heading = new QHBoxLayout;
  heading->setSpacing(8);
  icon_ = new AppIcon(QStringLiteral("auto_awesome"), 20, this);
  icon_->setObjectName(QStringLiteral("aiSuggestIcon"));
  heading->addWidget(icon_, 0, Qt::AlignVCenter);
  title_ = makeLabel(this, "titleMedium");
  title_->setObjectName(QStringLiteral("aiSuggestTitle"));
  title_->setWordWrap(true);
  heading->addWidget(title_, 1);
  layout->addLayout(heading);
  layout->addSpacing(4);
  subtitle_ = makeLabel(this, "bodySmall", {}, "muted");
  subtitle_->setObjectName(QStringLiteral("aiSuggestSubtitle"));
  subtitle_->setWordWrap(true);
  layout->addWidget(subtitle_);
  layout->addSpacing(16);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("aiSuggestBody"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setFocusPolicy(Qt::NoFocus);  // no stop of its own between the title and the chips
  layout->addWidget(scroll_, 1);

  layout->addSpacing(12);
  addButton_ = new FormSubmitButton({.label = {}, .onPressed = [this] { add(); }}, this);
  addButton_->setObjectName(QStringLiteral("aiSuggestAdd"));
  layout->addWidget(addButton_);

  relabelOnLanguageChange(this, [this](const AppLocalizations&) {
    relabelNeeded_ = true;
    render();
  });
}

QCoro::Task<> AiSuggestSheet::open(QWidget* context, ProviderContainer& container, QString type) {
  AppBottomSheetOptions options;
  options.presentation = OverlayPresentation::bottomSheet;
  options.heightFactor = 0.7;
  options.minHeightFactor = 0.4;
  options.maxHeightFactor = 0.95;
  options.objectName = QStringLiteral("aiSuggestPanel");
  auto* sheet = new AiSuggestSheet(container, std::move(type));
  auto opened = showAppBottomSheet<bool>(context, sheet, std::move(options));
  co_await std::move(opened);
}

void AiSuggestSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  icon_->setColor(colors(this).primary);
  if (type_ == kProducts) {
    detach(loadCategoriesForProducts(), QStringLiteral("AI suggestions: categories"));
  } else {
    detach(fetchSuggestions(), QStringLiteral("AI suggestions"));
  }
}

bool AiSuggestSheet::needsCategoryPick() const { return type_ == kProducts && !state_.pickedCategory; }

QString AiSuggestSheet::sheetTitle() const {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  if (needsCategoryPick()) return l10n.text(QStringLiteral("Pick a category"), QStringLiteral("Chagua kategoria"));
  if (type_ == kProducts)
    return l10n.text(QStringLiteral("Suggested products"), QStringLiteral("Bidhaa zinazopendekezwa"));
  return l10n.text(QStringLiteral("Suggested categories"), QStringLiteral("Kategoria zinazopendekezwa"));
}

AiSuggestSheet::BodyCase AiSuggestSheet::bodyCase() const {
  if (needsCategoryPick()) {
    if (state_.loadingCategories) return BodyCase::loadingCategories;
    return state_.categories.isEmpty() ? BodyCase::noCategories : BodyCase::categories;
  }
  if (state_.loading) return BodyCase::loading;
  if (state_.errorCode && state_.suggestions.isEmpty()) return BodyCase::error;
  if (!state_.suggestions.isEmpty()) return BodyCase::suggestions;
  return BodyCase::empty;
}

void AiSuggestSheet::render() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  title_->setText(sheetTitle());
  subtitle_->setText(needsCategoryPick()
                         ? l10n.text(QStringLiteral("Choose where the suggested products belong"),
                                     QStringLiteral("Chagua mahali bidhaa zinazopendekezwa zinapatikana"))
                         : l10n.text(QStringLiteral("Tap the ones that fit, then add them all at once."),
                                     QStringLiteral("Gusa zinazokufaa, kisha ziongeze zote kwa pamoja.")));
  const QString count = QString::number(state_.selected.size());
  addButton_->setLabel(l10n.text(QStringLiteral("Add ") + count + QStringLiteral(" selected"),
                                 QStringLiteral("Ongeza ") + count + QStringLiteral(" zilizochaguliwa")));
  addButton_->setAccessibleName(addButton_->label());
  addButton_->setVisible(!needsCategoryPick());
  addButton_->setLoading(state_.adding);
  addButton_->setEnabled(!state_.selected.isEmpty() && !state_.adding);

  const BodyCase now = bodyCase();
  if (relabelNeeded_ || builtCase_ != now || (now == BodyCase::suggestions && builtVersion_ != suggestionsVersion_)) {
    relabelNeeded_ = false;
    rebuildBody();
  } else {
    updateChips();
  }
}

void AiSuggestSheet::rebuildBody() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  const BodyCase now = bodyCase();
  builtCase_ = now;
  builtVersion_ = suggestionsVersion_;
  // The old body may hold the chip whose click brought us here: it goes once that returns.
  const bool hadFocus = content_ && content_->isAncestorOf(focusWidget());
  if (content_) {
    content_->hide();
    content_->deleteLater();
    scroll_->takeWidget();
  }
  chips_.clear();
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("aiSuggestContent"));
  content_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto chipFlow = [&](const QStringList& labels, const QString& namePrefix, auto onPress) {
    auto* flowHost = new QWidget(content_);
    auto* flow = new FlowLayout(flowHost, kChipGap);
    for (int i = 0; i < labels.size(); ++i) {
      auto* chip = new FilterChip(labels[i], flowHost);
      chip->setObjectName(namePrefix + QString::number(i));
      connect(chip, &FilterChip::requested, this, [this, i, onPress] { (this->*onPress)(i); });
      flow->addWidget(chip);
      chips_ << chip;
    }
    column->addWidget(flowHost);
  };

  switch (now) {
    case BodyCase::loadingCategories:
    case BodyCase::loading:
      column->addWidget(spinnerBlock(
          content_, now == BodyCase::loading ? l10n.text(QStringLiteral("Generating suggestions…"),
                                                         QStringLiteral("Inazalisha mapendekezo…"))
                                             : QString()));
      break;
    case BodyCase::categories: {
      QStringList names;
      for (const Category& c : state_.categories) names << c.name;
      chipFlow(names, QStringLiteral("aiCategoryChip_"), &AiSuggestSheet::pickCategory);
      break;
    }
    case BodyCase::noCategories:
      column->addWidget(messageBlock(content_, QStringLiteral("category"), colors(this).onSurfaceVariant,
                                     l10n.text(QStringLiteral("Add a product category"),
                                               QStringLiteral("Ongeza kategoria ya bidhaa"))));
      break;
    case BodyCase::error: {
      auto* retry = new QPushButton(QStringLiteral("Try again"));
      retry->setObjectName(QStringLiteral("aiSuggestRetry"));
      retry->setAccessibleName(retry->text());
      retry->setCursor(Qt::PointingHandCursor);
      setVariant(retry, Variant::text);
      connect(retry, &QPushButton::clicked, this, &AiSuggestSheet::retry);
      const QString text = state_.errorCode == kRateLimited
                               ? l10n.text(QStringLiteral("Too many requests. Please wait a moment."),
                                           QStringLiteral("Maombi mengi mno. Tafadhali subiri kidogo."))
                               : l10n.text(QStringLiteral("AI service is unavailable. Please try again."),
                                           QStringLiteral("Huduma ya AI haipatikani. Tafadhali jaribu tena."));
      column->addWidget(messageBlock(content_, QStringLiteral("warning_amber"), semanticColors(this).warning, text, retry));
      break;
    }
    case BodyCase::suggestions: {
      QStringList names;
      for (const AISuggestion& s : state_.suggestions) names << (l10n.isSwahili() ? s.nameSw : s.nameEn);
      chipFlow(names, QStringLiteral("aiSuggestionChip_"), &AiSuggestSheet::toggle);
      break;
    }
    case BodyCase::empty:
      column->addWidget(messageBlock(content_, QStringLiteral("auto_awesome"), colors(this).onSurfaceVariant,
                                     l10n.text(QStringLiteral("No suggestions right now. Try again later."),
                                               QStringLiteral("Hakuna mapendekezo sasa. Jaribu tena baadaye."))));
      break;
  }
  column->addStretch(1);
  scroll_->setWidget(content_);

  // Chips come after the title and before the add button in the Tab order.
  QList<QWidget*> order;
  for (FilterChip* chip : chips_) order << chip;
  if (QWidget* retry = content_->findChild<QWidget*>(QStringLiteral("aiSuggestRetry"))) order << retry;
  order << addButton_;
  chainTabOrder(order);
  updateChips();
  if (hadFocus) {
    if (!chips_.isEmpty()) {
      chips_.first()->setFocus(Qt::OtherFocusReason);
    } else if (QWidget* retry = content_->findChild<QWidget*>(QStringLiteral("aiSuggestRetry"))) {
      retry->setFocus(Qt::OtherFocusReason);
    } else {
      setFocus(Qt::OtherFocusReason);
    }
  }
}

void AiSuggestSheet::updateChips() {
  if (builtCase_ != BodyCase::suggestions) return;
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setSelected(state_.selected.contains(i));
}

void AiSuggestSheet::pickCategory(int index) {
  if (!needsCategoryPick() || index < 0 || index >= state_.categories.size()) return;
  state_.pickedCategory = state_.categories[index];
  render();
  detach(fetchSuggestions(), QStringLiteral("AI suggestions"));
}

void AiSuggestSheet::toggle(int index) {
  if (index < 0 || index >= state_.suggestions.size()) return;
  if (state_.selected.contains(index)) {
    state_.selected.removeAll(index);
  } else {
    state_.selected << index;
  }
  render();
}

void AiSuggestSheet::retry() {
  if (state_.loading) return;
  detach(fetchSuggestions(), QStringLiteral("AI suggestions"));
}

void AiSuggestSheet::add() { detach(addSelected(), QStringLiteral("AI suggestions: add")); }

QCoro::Task<> AiSuggestSheet::loadCategoriesForProducts() {
  QPointer<AiSuggestSheet> self(this);
  state_.loadingCategories = true;
  render();
  auto service = container_.read(aiSuggestServicesProvider).inventory();
  std::optional<QList<Category>> categories;
  try {
    auto loading = service->getCategories();
    categories = co_await std::move(loading);
  } catch (...) {
    // A failed load reads as an empty list: the step then asks for a category first.
  }
  if (!self) co_return;
  if (categories) state_.categories = *categories;
  state_.loadingCategories = false;
  render();
}

QCoro::Task<> AiSuggestSheet::fetchSuggestions() {
  QPointer<AiSuggestSheet> self(this);
  state_.loading = true;
  state_.errorCode.reset();
  render();
  QJsonObject context;
  if (type_ == kProducts && state_.pickedCategory) context.insert(QStringLiteral("category_name"), state_.pickedCategory->name);
  auto service = container_.read(aiSuggestServicesProvider).onboarding();
  std::optional<AISuggestResult> result;
  try {
    auto asking = service->suggest(type_, context);
    result = co_await std::move(asking);
  } catch (...) {
    // Any failure, of the request or of the answer's shape, reads as the service being down.
  }
  if (!self) co_return;
  if (result) {
    state_.suggestions = result->suggestions;
    state_.errorCode = result->errorCode;
    ++suggestionsVersion_;
  } else {
    state_.errorCode = kUnavailable;
  }
  state_.loading = false;
  render();
}

QCoro::Task<> AiSuggestSheet::addSelected() {
  if (state_.selected.isEmpty() || state_.adding || running_) co_return;
  QPointer<AiSuggestSheet> self(this);
  ProviderContainer& container = container_;
  running_ = true;
  state_.adding = true;
  render();
  // Taken now: chips tapped during the run do not change it.
  QList<AISuggestion> chosen;
  for (int i : state_.selected) chosen << state_.suggestions.value(i);
  const QString type = type_;
  const QString categoryId = state_.pickedCategory ? state_.pickedCategory->id : QString();
  const AiSuggestServices& services = container.read(aiSuggestServicesProvider);
  const auto inventory = type == kProducts ? services.inventory() : nullptr;
  const auto expenses = type == kExpenseCategories ? services.expenses() : nullptr;
  // Each add keeps its key while its answer is unknown, for the same suggestion added again.
  const std::shared_ptr<CategoryCreator> categories = container.readShared(categoryCreatorProvider);
  const std::shared_ptr<AiSuggestRetries> retries = container.readShared(aiSuggestRetriesProvider);

  int created = 0;
  std::optional<QString> firstFailure;
  for (const AISuggestion& s : chosen) {
    try {
      if (type == kProductCategories) {
        auto creating = categories->create(s.nameEn);
        co_await std::move(creating);
      } else if (type == kExpenseCategories) {
        OrderedJsonObject nameOnly;
        nameOnly.insert(QStringLiteral("name"), s.nameEn);
        std::function<QCoro::Task<ExpenseCategory>(QString)> send = [expenses, nameOnly](QString key) {
          return expenses->createExpenseCategory(nameOnly, std::move(key));
        };
        auto creating = sendWithRetryKey<ExpenseCategory>(retries->expenseCategories(), nameOnly.toJson(),
                                                          std::move(send));
        co_await std::move(creating);
      } else {
        auto creating = addProduct(inventory, retries, s, categoryId);
        co_await std::move(creating);
      }
      ++created;
    } catch (...) {
      if (!firstFailure) firstFailure = failureText(std::current_exception());
    }
  }

  if (self) {
    state_.adding = false;
    render();
  }
  if (created > 0) {
    // The sheet writes nothing locally: a pass brings the new catalog entries into the tables
    // that the catalog and the product form read.
    if (type != kExpenseCategories) container.read(syncEngineProvider).flushInBackground();
    auto refreshing = container.read(setupChecklistProvider).refresh();
    co_await std::move(refreshing);
    auto reloading = container.read(dashboardProvider).forceRefresh();
    co_await std::move(reloading);
  }
  if (!self) co_return;

  const AppLocalizations& l10n = AppLocalizations::of(this);
  const QString count = QString::number(created);
  const QString added =
      l10n.text(QStringLiteral("Added ") + count + QStringLiteral(" entries"), QStringLiteral("Zimeongezwa ") + count);
  QWidget* window = this->window();
  if (created == 0) {
    showAppToast(window, firstFailure.value_or(ApiError::defaultFallback()), true);
  } else if (firstFailure) {
    // Some were made and some were not: the count, and what went wrong, as an error.
    showAppToast(window, added + QLatin1Char('\n') + *firstFailure, true);
  } else {
    showAppToast(window, added);
  }
  closeAppBottomSheet(this, true);
}

QString AiSuggestSheet::suggestSku(const QString& name) {
  static const QRegularExpression others(QStringLiteral("[^A-Z0-9]+"));
  QString base = name.toUpper();
  base.replace(others, QStringLiteral("-"));
  while (base.startsWith(QLatin1Char('-'))) base.remove(0, 1);
  while (base.endsWith(QLatin1Char('-'))) base.chop(1);
  const QString millis = QString::number(Clock::instance().now().toMSecsSinceEpoch());
  const QString digits = millis.mid(8);
  return base.isEmpty() ? QStringLiteral("SKU-") + digits : base + QLatin1Char('-') + digits;
}

QString AiSuggestSheet::failureText(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const ServiceException& e) {
    return QStringLiteral("Exception: ") + e.text();
  } catch (...) {
    return ApiError::message(std::current_exception());
  }
}
