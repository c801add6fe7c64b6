#include "screens/services/service_form_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/services_provider.h"
#include "router/router_provider.h"
#include "widgets/page_app_bar.h"
#include "screens/inventory/product_texts.h"
#include "widgets/routed_page.h"
#include "screens/services/service_active_toggle.h"
#include "screens/shell_style.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/number_reader.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/dismiss_keyboard_on_tap.h"
#include "widgets/form_submit_button.h"
#include "widgets/responsive_body.h"
#include "widgets/section_card.h"

namespace {

const QString manageServices = QStringLiteral("services:manage");
constexpr int kMaxFormWidth = 720;

bool mayManage(ProviderContainer& container) {
  return container.read(authProvider).state().hasPermission(manageServices);
}

QLabel* fieldLabel(QWidget* parent, const QString& name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(AppTypography::bodyMedium().font());
  setTextTone(label, "muted");
  return label;
}

QLineEdit* lineEdit(QWidget* parent, const QString& name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setMinimumHeight(48);
  return edit;
}

QWidget* fieldColumn(QWidget* parent, std::initializer_list<QWidget*> parts) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  for (QWidget* part : parts) column->addWidget(part);
  return box;
}

// Gives a typed letter that starts a word a capital, as a phone keyboard set to capitalise words
// does; pasted text and edits inside a word stay as they are.
void capitaliseWordsAsTyped(QLineEdit* edit) {
  auto previous = std::make_shared<QString>(edit->text());
  QObject::connect(edit, &QLineEdit::textChanged, edit, [previous](const QString& text) { *previous = text; });
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, previous](const QString& text) {
    const int at = edit->cursorPosition() - 1;
    const bool oneTyped = text.size() == previous->size() + 1 && at >= 0;
    if (oneTyped && text[at].isLower() && (at == 0 || text[at - 1].isSpace())) {
      QString capitalised = text;
      capitalised[at] = capitalised[at].toUpper();
      edit->setText(capitalised);
      edit->setCursorPosition(at + 1);
    }
  });
}

}  // namespace

ServiceFormScreen::ServiceFormScreen(ProviderContainer& container, std::optional<Service> service, QWidget* parent)
    : QWidget(parent), container_(container), service_(std::move(service)) {
  setObjectName(QStringLiteral("ServiceFormScreen"));
  if (service_) isActive_ = service_->isActive;

  appBar_ = new PageAppBar([this] { goBack(); }, this);
  archive_ = makeAppBarIconButton(QStringLiteral("archive"), QStringLiteral("serviceFormArchive"), appBar_);
  connect(archive_, &QToolButton::clicked, this,
          [this] { detach(confirmArchive(), QStringLiteral("archive service")); });
  appBar_->addAction(archive_);

  auto* details = new QWidget;
  auto* detailsColumn = new QVBoxLayout(details);
  detailsColumn->setContentsMargins(0, 0, 0, 0);
  detailsColumn->setSpacing(14);

  nameLabel_ = fieldLabel(details, QStringLiteral("serviceNameLabel"));
  nameEdit_ = lineEdit(details, QStringLiteral("serviceNameField"));
  nameLabel_->setBuddy(nameEdit_);
  nameError_ = ShellStyle::errorLabel(details, QStringLiteral("serviceNameError"));
  if (service_) nameEdit_->setText(service_->name);
  capitaliseWordsAsTyped(nameEdit_);
  detailsColumn->addWidget(fieldColumn(details, {nameLabel_, nameEdit_, nameError_}));

  priceLabel_ = fieldLabel(details, QStringLiteral("servicePriceLabel"));
  priceEdit_ = lineEdit(details, QStringLiteral("servicePriceField"));
  priceEdit_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  priceLabel_->setBuddy(priceEdit_);
  if (service_) priceEdit_->setText(ProductTexts::decimalText(service_->price));
  priceHelp_ = new QLabel(details);
  priceHelp_->setObjectName(QStringLiteral("servicePriceHelp"));
  priceHelp_->setWordWrap(true);
  priceHelp_->setFont(AppTypography::bodySmall().font());
  setTextTone(priceHelp_, "muted");
  priceError_ = ShellStyle::errorLabel(details, QStringLiteral("servicePriceError"));
  detailsColumn->addWidget(fieldColumn(details, {priceLabel_, priceEdit_, priceHelp_, priceError_}));

  active_ = new ServiceActiveToggle(
      isActive_, [this](bool on) { isActive_ = on; }, details);
  detailsColumn->addWidget(active_);

  auto* form = new QWidget;
  auto* formColumn = new QVBoxLayout(form);
  formColumn->setContentsMargins(16, 16, 16, 16);
  formColumn->setSpacing(0);
  card_ = new SectionCard(QString(), details, std::nullopt, form);
  formColumn->addWidget(card_);
  formColumn->addSpacing(24);
  submit_ = new FormSubmitButton({.label = QString(), .onPressed = [this] { submit(); }}, form);
  submit_->setObjectName(QStringLiteral("serviceFormSubmit"));
  formColumn->addWidget(submit_);
  formColumn->addStretch(1);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("serviceFormScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(new ResponsiveContent(new DismissKeyboardOnTap(form), kMaxFormWidth));

  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(appBar_);
  page->addWidget(scroll, 1);

  // Enter in the name moves on to the price; Enter in the price submits.
  connect(nameEdit_, &QLineEdit::returnPressed, this, [this] { priceEdit_->setFocus(Qt::TabFocusReason); });
  connect(priceEdit_, &QLineEdit::returnPressed, this, &ServiceFormScreen::submit);

  appBar_->setBackVisible(false);
  renderSaving();
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  setFocusProxy(nameEdit_);
}

void ServiceFormScreen::open(ProviderContainer& container, std::optional<Service> service) {
  if (!mayManage(container)) return;
  container.read(routerProvider)
      .pushPageDetached(new ServiceFormScreen(container, std::move(service)), QStringLiteral("ServiceFormScreen"));
}

void ServiceFormScreen::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (started_) return;
  started_ = true;
  QTimer::singleShot(0, this, &ServiceFormScreen::start);
}

void ServiceFormScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appBackground(this)); }

void ServiceFormScreen::start() {
  // A form that reached the screen by another way than `open` leaves for a user without the key.
  if (!stillAllowed()) return;
  appBar_->setBackVisible(container_.isCreated(routerProvider) && container_.read(routerProvider).canPop());
  if (!nameEdit_->hasFocus()) nameEdit_->setFocus(Qt::OtherFocusReason);
}

void ServiceFormScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  appBar_->setTitle(isEditing() ? t("Edit Service", "Hariri Huduma") : t("New Service", "Huduma Mpya"));
  const QString archive = t("Archive service", "Hifadhi huduma");
  archive_->setToolTip(archive);
  archive_->setAccessibleName(archive);
  card_->setTitle(t("Service Details", "Maelezo ya Huduma").toUpper());
  nameLabel_->setText(t("Service Name *", "Jina la Huduma *"));
  nameEdit_->setAccessibleName(nameLabel_->text());
  priceLabel_->setText(t("Default Price *", "Bei Chaguo-msingi *"));
  priceEdit_->setAccessibleName(priceLabel_->text());
  priceHelp_->setText(t("Can be overridden when recording a sale", "Inaweza kubadilishwa wakati wa kurekodi uuzaji"));
  priceEdit_->setAccessibleDescription(priceHelp_->text());
  active_->setTexts(t("Active", "Hai"), t("Service is available for sale", "Huduma inapatikana kwa uuzaji"));
  submit_->setLabel(isEditing() ? t("Update Service", "Sasisha Huduma") : t("Create Service", "Unda Huduma"));
  submit_->setAccessibleName(submit_->label());
}

void ServiceFormScreen::renderSaving() {
  submit_->setLoading(saving_);
  archive_->setVisible(isEditing() && !saving_);
}

bool ServiceFormScreen::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) {
    return std::optional<QString>(l.text(QString::fromUtf8(en), QString::fromUtf8(sw)));
  };
  std::optional<QString> nameError;
  if (nameEdit_->text().trimmed().isEmpty()) nameError = t("Service name is required", "Jina la huduma linahitajika");

  std::optional<QString> priceError;
  const QString price = priceEdit_->text().trimmed();
  if (price.isEmpty())
    priceError = t("Price is required", "Bei inahitajika");
  else if (const std::optional<double> number = readDecimal(price); !number)
    priceError = t("Enter a valid number", "Ingiza nambari halali");
  else if (*number < 0)
    priceError = t("Price cannot be negative", "Bei haiwezi kuwa hasi");

  ShellStyle::showError(nameError_, nameError, nameEdit_);
  ShellStyle::showError(priceError_, priceError, priceEdit_);
  // The error takes the help text's place while it shows.
  priceHelp_->setVisible(!priceError);
  return !nameError && !priceError;
}

OrderedJsonObject ServiceFormScreen::requestMap() const {
  OrderedJsonObject map;
  map.insert(QStringLiteral("name"), nameEdit_->text().trimmed());
  map.insert(QStringLiteral("price"), *readDecimal(priceEdit_->text().trimmed()));
  map.insert(QStringLiteral("is_active"), isActive_);
  return map;
}

bool ServiceFormScreen::stillAllowed() {
  if (mayManage(container_)) return true;
  // The server refuses a service write without the key: nothing is stored or queued.
  leave();
  return false;
}

void ServiceFormScreen::submit() {
  if (saving_ || !validate()) return;
  if (!stillAllowed()) return;
  detach(save(), QStringLiteral("save service"));
}

QCoro::Task<> ServiceFormScreen::save() {
  QPointer<ServiceFormScreen> self(this);
  ProviderContainer* container = &container_;
  ServicesNotifier* services = &container_.read(servicesProvider);
  saving_ = true;
  renderSaving();
  const OrderedJsonObject map = requestMap();
  auto writing = service_ ? services->updateService(service_->id, map) : services->createService(map);
  const bool saved = co_await std::move(writing);
  if (!self || !RoutedPage::isShown(*container, this)) co_return;
  saving_ = false;
  renderSaving();
  // A failure leaves the form as it is; its text waits in the services state for the list.
  if (!saved) co_return;
  leave();
}

QCoro::Task<> ServiceFormScreen::confirmArchive() {
  if (!service_ || saving_) co_return;
  QPointer<ServiceFormScreen> self(this);
  const AppLocalizations& l = AppLocalizations::of(this);
  const QString quoted = QStringLiteral("\"") + service_->name + QStringLiteral("\"");
  ConfirmationSheetOptions options{
      .title = l.text(QStringLiteral("Archive"), QStringLiteral("Hifadhi")),
      .message = l.text(
          QStringLiteral("Archive ") + quoted + QStringLiteral("? It will no longer appear in active listings."),
          QStringLiteral("Hifadhi ") + quoted + QStringLiteral("? Haitaonekana tena kwenye orodha ya huduma hai.")),
      .confirmLabel = l.text(QStringLiteral("Archive Service"), QStringLiteral("Hifadhi Huduma")),
      .isDestructive = true};
  auto asking = ConfirmationSheet::show(this, std::move(options));
  const bool confirmed = co_await std::move(asking);
  if (!self || !confirmed || !RoutedPage::isShown(container_, this)) co_return;
  if (!stillAllowed()) co_return;
  ProviderContainer* container = &container_;
  ServicesNotifier* services = &container_.read(servicesProvider);
  saving_ = true;
  renderSaving();
  auto archiving = services->archiveService(service_->id);
  const bool archived = co_await std::move(archiving);
  if (!self || !RoutedPage::isShown(*container, this)) co_return;
  saving_ = false;
  renderSaving();
  if (archived) leave();
}

void ServiceFormScreen::leave() { RoutedPage::close(container_, this); }

void ServiceFormScreen::goBack() {
  if (!container_.isCreated(routerProvider)) return;
  AppRouter& router = container_.read(routerProvider);
  if (router.canPop()) router.pop();
}
