/*
 * Runs the form that creates a service or edits and archives an existing one. The constructor
 * builds the name, price and active fields inside a section card, with a submit button below.
 * relabel fills in every text in the current language and runs again on each language change.
 * Submit validates the fields, builds a JSON map and passes it through runAction to
 * ServicesNotifier's create or update, then leaves on success. Archive first asks for
 * confirmation. On first show and before each write, stillAllowed checks the services:manage
 * permission and leaves the page when it is missing.
 */
#include "screens/services/service_form_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/services_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/inventory/product_texts.h"
#include "screens/services/service_active_toggle.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/run_action.h"
#include "widgets/section_card.h"
#include "widgets/text_label.h"

namespace {

// The permission checked before the route opens, on first show, and before every write.
const QString manageServices = QStringLiteral("services:manage");
// The widest the page grows, passed to Page as maxWidth.
constexpr int kMaxFormWidth = 720;

bool mayManage(ProviderContainer& container) {
  return container.read(authProvider).state().hasPermission(manageServices);
}

// Opens the form's route with the service handed along.
QCoro::Task<> pushForm(AppRouter& router, QString location, std::optional<Service> service) {
  // An existing service travels as the push's extra argument. A new-service push carries none.
  auto pushing = service ? router.push(std::move(location), *service) : router.push(std::move(location));
  co_await std::move(pushing);
}

// Gives a typed letter that starts a word a capital, as a phone keyboard set to capitalise words
// does; pasted text and edits inside a word stay as they are.
void capitaliseWordsAsTyped(QLineEdit* edit) {
  // Shared by both lambdas: the text as textChanged last reported it, including after setText.
  auto previous = std::make_shared<QString>(edit->text());
  QObject::connect(edit, &QLineEdit::textChanged, edit, [previous](const QString& text) { *previous = text; });
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, previous](const QString& text) {
    // The index of the character just left of the cursor, the one that was typed.
    const int at = edit->cursorPosition() - 1;
    // Only a text exactly one character longer counts as a keystroke. A paste of two or more
    // characters, or a deletion, fails the length check. For example, "ice" becoming "ice c" gives
    // at = 4, whose left neighbour is a space, so it turns into "ice C".
    const bool oneTyped = text.size() == previous->size() + 1 && at >= 0;
    if (oneTyped && text[at].isLower() && (at == 0 || text[at - 1].isSpace())) {
      QString capitalised = text;
      capitalised[at] = capitalised[at].toUpper();
      // setText moves the cursor to the end, so it is put back just after the capital. setText
      // emits textChanged but not textEdited, so this handler does not run again.
      edit->setText(capitalised);
      edit->setCursorPosition(at + 1);
    }
  });
}

}  // namespace

ServiceFormScreen::ServiceFormScreen(ProviderContainer& container, std::optional<Service> service, QWidget* parent)
    : Page(container, {.name = QStringLiteral("ServiceForm"), .maxWidth = kMaxFormWidth}, parent),
      service_(std::move(service)) {
  scrollArea()->setObjectName(QStringLiteral("serviceFormScroll"));
  // A new service starts active through isActive_'s default. An edited one starts from its stored
  // flag.
  if (service_) isActive_ = service_->isActive;

  archive_ = addIconAction(QStringLiteral("archive"), QStringLiteral("serviceFormArchive"));
  // The archive action shows only for an existing service.
  archive_->setVisible(isEditing());
  connect(archive_, &QToolButton::clicked, this,
          [this] { detach(confirmArchive(), QStringLiteral("archive service")); });

  auto* details = new QWidget;
  auto* detailsColumn = new QVBoxLayout(details);
  detailsColumn->setContentsMargins(0, 0, 0, 0);
  detailsColumn->setSpacing(14);

  name_ = FormField::line(QStringLiteral("serviceNameField"), details);
  if (service_) name_->setText(service_->name);
  capitaliseWordsAsTyped(name_->lineEdit());
  detailsColumn->addWidget(name_);

  price_ = new NumberField(QStringLiteral("servicePriceField"), details);
  if (service_) price_->setText(ProductTexts::decimalText(service_->price));
  // The help line under the price; the error takes its place while it shows.
  priceHelp_ = makeLabel(price_, "bodySmall", {}, "muted");
  priceHelp_->setObjectName(QStringLiteral("servicePriceHelp"));
  priceHelp_->setWordWrap(true);
  // The help line goes into the price field's own column at index 2, so it sits inside the field
  // rather than in the card.
  static_cast<QVBoxLayout*>(price_->layout())->insertWidget(2, priceHelp_);
  detailsColumn->addWidget(price_);

  active_ = new ServiceActiveToggle(
      isActive_, [this](bool on) { isActive_ = on; }, details);
  detailsColumn->addWidget(active_);

  // The card's title is empty here; relabel sets it in upper case.
  card_ = new SectionCard(QString(), details, std::nullopt);
  body()->addWidget(card_);
  body()->addSpacing(8);
  submit_ = new FormSubmitButton({.label = QString(), .onPressed = [this] { submit(); }});
  submit_->setObjectName(QStringLiteral("serviceFormSubmit"));
  body()->addWidget(submit_);
  body()->addStretch(1);

  // Enter in the name moves on to the price; Enter in the price submits.
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { price_->lineEdit()->setFocus(Qt::TabFocusReason); });
  // Enter in the price field runs the full submit path, validation included.
  connect(price_->lineEdit(), &QLineEdit::returnPressed, this, &ServiceFormScreen::submit);

  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // Focus given to the page goes to the name field.
  setFocusProxy(name_->lineEdit());
}

void ServiceFormScreen::open(ProviderContainer& container, std::optional<Service> service) {
  // Without the permission, open returns without pushing a route or showing anything.
  if (!mayManage(container)) return;
  const QString location = service ? Routes::editService(service->id) : Routes::newService();
  detach(pushForm(container.read(routerProvider), location, std::move(service)), QStringLiteral("service form"));
}

void ServiceFormScreen::onFirstShow() {
  // A form that reached the screen by another way than `open` leaves for a user without the key.
  if (!stillAllowed()) return;
  QLineEdit* name = name_->lineEdit();
  if (!name->hasFocus()) name->setFocus(Qt::OtherFocusReason);
}

void ServiceFormScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  setTitle(isEditing() ? t("Edit Service", "Hariri Huduma") : t("New Service", "Huduma Mpya"));
  const QString archive = t("Archive service", "Hifadhi huduma");
  archive_->setToolTip(archive);
  archive_->setAccessibleName(archive);
  card_->setTitle(t("Service Details", "Maelezo ya Huduma").toUpper());
  name_->setCaption(t("Service Name *", "Jina la Huduma *"));
  price_->setCaption(t("Default Price *", "Bei Chaguo-msingi *"));
  priceHelp_->setText(t("Can be overridden when recording a sale", "Inaweza kubadilishwa wakati wa kurekodi uuzaji"));
  // Screen readers hear the help line with the price input.
  price_->input()->setAccessibleDescription(priceHelp_->text());
  active_->setTexts(t("Active", "Hai"), t("Service is available for sale", "Huduma inapatikana kwa uuzaji"));
  submit_->setLabel(isEditing() ? t("Update Service", "Sasisha Huduma") : t("Create Service", "Unda Huduma"));
  submit_->setAccessibleName(submit_->label());
}

bool ServiceFormScreen::validate() {
  const AppLocalizations& l = AppLocalizations::of(this);
  auto t = [&l](const char* en, const char* sw) { return l.text(QString::fromUtf8(en), QString::fromUtf8(sw)); };
  QString nameError;
  // A name made only of spaces counts as empty.
  if (name_->text().trimmed().isEmpty()) nameError = t("Service name is required", "Jina la huduma linahitajika");

  QString priceError;
  // The first failing check wins: "" is required, "abc" is not a valid number, and "-5" is
  // negative. "0" passes.
  if (price_->text().trimmed().isEmpty())
    priceError = t("Price is required", "Bei inahitajika");
  else if (const std::optional<double> number = price_->value(); !number)
    priceError = t("Enter a valid number", "Ingiza nambari halali");
  else if (*number < 0)
    priceError = t("Price cannot be negative", "Bei haiwezi kuwa hasi");

  // Both errors are set on every run, and an empty string clears an earlier error.
  name_->setError(nameError);
  price_->setError(priceError);
  // The error takes the help text's place while it shows.
  priceHelp_->setVisible(priceError.isEmpty());
  return nameError.isEmpty() && priceError.isEmpty();
}

OrderedJsonObject ServiceFormScreen::requestMap() const {
  OrderedJsonObject map;
  map.insert(QStringLiteral("name"), name_->text().trimmed());
  // Reached only from submit after validate has passed, so value() holds a non-negative number
  // here.
  map.insert(QStringLiteral("price"), *price_->value());
  // isActive_ is sent rather than read from the switch; the toggle's callback keeps the two equal.
  map.insert(QStringLiteral("is_active"), isActive_);
  return map;
}

ActionBusy ServiceFormScreen::busy() { return ActionBusy::of(submit_).and_(ActionBusy::hiding(archive_)); }

void ServiceFormScreen::submit() {
  // While a save is loading, another Enter or press is ignored. Validation runs before the
  // permission check.
  if (isSaving() || !validate()) return;
  if (!stillAllowed()) return;
  // The notifier pointer, the id and the map are captured by value, so the action lambda reads
  // nothing from the page.
  ServicesNotifier* services = &container().read(servicesProvider);
  // The id decides the call: with an id the service is updated, without one a new service is
  // created.
  const std::optional<QString> id = service_ ? std::optional<QString>(service_->id) : std::nullopt;
  runAction<Service>(
      this, busy(),
      [services, id, map = requestMap()] {
        return id ? services->updateService(*id, map) : services->createService(map);
      },
      [this](const Service&) { leave(); });
}

bool ServiceFormScreen::isSaving() const { return submit_->isLoading(); }

QCoro::Task<> ServiceFormScreen::confirmArchive() {
  // There is nothing to archive on a new service, and no archive starts while a save is running.
  if (!service_ || isSaving()) co_return;
  // Tracks whether the page is destroyed while the sheet is open, since `this` may be gone after
  // the co_await.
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
  // self is checked first because isStillShown needs a live page. A cancelled sheet, or a page no
  // longer shown, does nothing.
  if (!self || !confirmed || !isStillShown()) co_return;
  if (!stillAllowed()) co_return;
  ServicesNotifier* services = &container().read(servicesProvider);
  runAction(
      this, busy(), [services, id = service_->id] { return services->archiveService(id); }, [this] { leave(); });
}

bool ServiceFormScreen::stillAllowed() {
  if (mayManage(container())) return true;
  // The server refuses a service write without the key: nothing is stored or queued.
  leave();
  return false;
}
