/*
 * Builds the customer form: a card with name, phone, e-mail and address fields, a card with the
 * "Active" switch, and a submit button, all labelled by relabel in the current language. One
 * constructor takes the customer (or none, for a new one) and fills the fields at once; the other
 * takes only an id, keeps submit disabled, and readCustomer fills the form on first show and
 * re-enables it. Submitting checks the permission and the fields, builds the body with request,
 * and asks the customer notifier to update or create; on success the page leaves. isActive_
 * mirrors the switch and feeds both the line under it and the "is_active" field.
 */
#include "screens/customers/customer_form_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/sales_provider.h"
#include "theme/style_sheet_builder.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/run_action.h"
#include "widgets/text_label.h"
#include "widgets/toggle_switch.h"

namespace {

// The widest the form's content grows, handed to Page as its maxWidth.
constexpr int kMaxContentWidth = 760;

// Makes a card-styled frame with a vertical layout of 16-pixel margins and 14-pixel spacing, and
// hands that layout back through the out-parameter so the caller can fill it.
QFrame* card(QWidget* parent, QVBoxLayout** layout) {
  auto* frame = new QFrame(parent);
  setVariant(frame, Variant::card);
  *layout = new QVBoxLayout(frame);
  (*layout)->setContentsMargins(16, 16, 16, 16);
  (*layout)->setSpacing(14);
  return frame;
}

}  // namespace

CustomerFormScreen::CustomerFormScreen(ProviderContainer& container, std::optional<Customer> customer, QWidget* parent)
    : Page(container, {.name = QStringLiteral("customerForm"), .maxWidth = kMaxContentWidth}, parent),
      book_(container.read(customerProvider)),
      customer_(std::move(customer)) {
  // A new customer starts active; an edited one starts with its stored flag, which the switch
  // below is set to.
  isActive_ = customer_ ? customer_->isActive : true;
  // The cards and the button are parented to the widget that holds body(), then placed in body()'s
  // layout.
  QWidget* form = body()->parentWidget();

  QVBoxLayout* fields = nullptr;
  QFrame* fieldsCard = card(form, &fields);
  name_ = FormField::line(QStringLiteral("customerNameField"), fieldsCard, QStringLiteral("person"));
  phone_ = FormField::line(QStringLiteral("customerPhoneField"), fieldsCard, QStringLiteral("phone"));
  phone_->input()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  email_ = FormField::line(QStringLiteral("customerEmailField"), fieldsCard, QStringLiteral("email"));
  email_->input()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  // Unlike the other fields, which FormField::line builds, the address is a multi-line edit
  // wrapped in a FormField here.
  addressField_ = new QPlainTextEdit;
  addressField_->setObjectName(QStringLiteral("customerAddressField"));
  // Tab moves focus on to the next widget instead of typing a tab into the address.
  addressField_->setTabChangesFocus(true);
  const int lineHeight = addressField_->fontMetrics().lineSpacing();
  // Fixed at three lines of the current font plus 20 pixels, so it neither grows with its text nor
  // shrinks; with a 17-pixel line spacing it is 71 pixels tall.
  addressField_->setFixedHeight(lineHeight * 3 + 20);
  address_ = new FormField(addressField_, fieldsCard);
  for (FormField* field : {name_, phone_, email_, address_}) fields->addWidget(field);
  body()->addWidget(fieldsCard);

  QVBoxLayout* active = nullptr;
  activeCard_ = card(form, &active);
  activeCard_->setObjectName(QStringLiteral("customerActiveCard"));
  active->setSpacing(6);
  // "Active" and the house switch on one line, as on the product and service forms.
  auto* activeRow = new QHBoxLayout;
  activeTitle_ = makeLabel(activeCard_, "labelLarge");
  activeTitle_->setObjectName(QStringLiteral("customerActiveTitle"));
  activeSwitch_ = new ToggleSwitch(activeCard_);
  activeSwitch_->setObjectName(QStringLiteral("customerActiveSwitch"));
  activeSwitch_->setChecked(isActive_);
  activeRow->addWidget(activeTitle_, 1);
  activeRow->addWidget(activeSwitch_);
  activeLine_ = makeLabel(activeCard_, "bodyMedium", {}, "muted");
  activeLine_->setObjectName(QStringLiteral("customerActiveLine"));
  // The switch is the only thing that changes isActive_ after construction; relabel then rewrites
  // the line under it.
  connect(activeSwitch_, &QAbstractButton::toggled, this, [this](bool on) {
    isActive_ = on;
    relabel();
  });
  active->addLayout(activeRow);
  active->addWidget(activeLine_);
  // Only an edit shows the active card, matching request, which gets no "is_active" for a new
  // customer.
  activeCard_->setVisible(isEditing());
  body()->addWidget(activeCard_);

  // The label starts empty and is set by relabel.
  submit_ = new FormSubmitButton({.label = QString()}, form);
  submit_->setObjectName(QStringLiteral("customerSubmitButton"));
  connect(submit_, &QPushButton::clicked, this, &CustomerFormScreen::submit);
  body()->addWidget(submit_);
  body()->addStretch(1);

  if (customer_) fill(*customer_);

  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

// Delegates with no customer, so the fields start empty; setting pendingId_ afterwards makes
// isEditing true, which is why the active card is shown by hand and submit stays off until the
// read ends.
CustomerFormScreen::CustomerFormScreen(ProviderContainer& container, const QString& customerId, QWidget* parent)
    : CustomerFormScreen(container, std::optional<Customer>(), parent) {
  pendingId_ = customerId;
  activeCard_->setVisible(true);
  submit_->setEnabled(false);
  // Relabelled again so the title and button read as editing now that pendingId_ is set.
  relabel();
}

// A missing phone, e-mail or address becomes an empty text; the active flag is left to the
// callers.
void CustomerFormScreen::fill(const Customer& customer) {
  name_->setText(customer.name);
  phone_->setText(customer.phone.value_or(QString()));
  email_->setText(customer.email.value_or(QString()));
  addressField_->setPlainText(customer.address.value_or(QString()));
}

QCoro::Task<> CustomerFormScreen::readCustomer(QString id) {
  // The page can be closed while the read is awaited, so after the co_await only the guard is
  // checked before any member is touched.
  QPointer<CustomerFormScreen> self(this);
  auto reading = book_.customerById(std::move(id));
  const std::optional<Customer> found = co_await std::move(reading);
  if (!self) co_return;
  // Ending the read: when no customer has the id, customer_ becomes empty and isEditing turns
  // false, so the page becomes the new-customer form with the active card hidden.
  pendingId_.reset();
  customer_ = found;
  if (found) {
    fill(*found);
    isActive_ = found->isActive;
    activeSwitch_->setChecked(isActive_);
  }
  activeCard_->setVisible(isEditing());
  submit_->setEnabled(true);
  relabel();
}

bool CustomerFormScreen::isValidEmail(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  const QString trimmed = text.trimmed();
  // An empty e-mail passes because the field is optional.
  return trimmed.isEmpty() || pattern.match(trimmed).hasMatch();
}

OrderedJsonObject CustomerFormScreen::request(const QString& name, const QString& phone, const QString& email,
                                              const QString& address, std::optional<bool> isActive) {
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), name.trimmed());
  if (!phone.trimmed().isEmpty()) body.insert(QStringLiteral("phone"), phone.trimmed());
  if (!email.trimmed().isEmpty()) body.insert(QStringLiteral("email"), email.trimmed());
  if (!address.trimmed().isEmpty()) body.insert(QStringLiteral("address"), address.trimmed());
  if (isActive) body.insert(QStringLiteral("is_active"), *isActive);
  return body;
}

void CustomerFormScreen::relabel() {
  const auto& l = AppLocalizations::of(this);
  // Each l.text call gives the English text and the Swahili one, and AppLocalizations returns the
  // one for the current language.
  setTitle(isEditing() ? l.text(QStringLiteral("Edit Customer"), QStringLiteral("Hariri Mteja"))
                       : l.text(QStringLiteral("New Customer"), QStringLiteral("Mteja Mpya")));
  name_->setCaption(l.text(QStringLiteral("Name"), QStringLiteral("Jina")));
  name_->setHint(l.text(QStringLiteral("Customer full name"), QStringLiteral("Jina kamili la mteja")));
  phone_->setCaption(l.text(QStringLiteral("Phone"), QStringLiteral("Simu")));
  phone_->setHint(l.text(QStringLiteral("Optional phone number"), QStringLiteral("Namba ya simu ya hiari")));
  email_->setCaption(l.text(QStringLiteral("Email"), QStringLiteral("Barua pepe")));
  email_->setHint(
      l.text(QStringLiteral("Optional email address"), QStringLiteral("Anwani ya barua pepe ya hiari")));
  address_->setCaption(l.text(QStringLiteral("Address"), QStringLiteral("Anwani")));
  address_->setHint(l.text(QStringLiteral("Optional address"), QStringLiteral("Anwani ya hiari")));
  activeTitle_->setText(l.text(QStringLiteral("Active"), QStringLiteral("Hai")));
  // The switch is announced by the visible title.
  activeSwitch_->setAccessibleName(activeTitle_->text());
  activeLine_->setText(isActive_ ? l.text(QStringLiteral("Customer is active"), QStringLiteral("Mteja yuko hai"))
                                 : l.text(QStringLiteral("Customer is inactive"), QStringLiteral("Mteja hayuko hai")));
  submit_->setLabel(isEditing() ? l.text(QStringLiteral("Save Changes"), QStringLiteral("Hifadhi Mabadiliko"))
                                : l.text(QStringLiteral("Create Customer"), QStringLiteral("Unda Mteja")));
  // The button's accessible name follows whichever label it carries.
  submit_->setAccessibleName(submit_->label());
  // Shown checks follow the language.
  if (name_->hasError() || email_->hasError()) validate();
}

// Both checks always run, so both errors can show at once, and a field that now passes has its
// message cleared.
bool CustomerFormScreen::validate() {
  const auto& l = AppLocalizations::of(this);
  const bool nameOk = !name_->text().trimmed().isEmpty();
  name_->setError(nameOk ? QString() : l.text(QStringLiteral("Name is required"), QStringLiteral("Jina linahitajika")));
  const bool emailOk = isValidEmail(email_->text());
  email_->setError(emailOk ? QString()
                           : l.text(QStringLiteral("Enter a valid email address"),
                                    QStringLiteral("Ingiza barua pepe halali")));
  return nameOk && emailOk;
}

void CustomerFormScreen::submit() {
  // Nothing is sent while the customer is still being read, without the permission, or while a
  // field fails its check.
  if (pendingId_ || !mayManage() || !validate()) return;
  // The action lambda captures the notifier pointer, the id and the body by value, so it uses no
  // member of the page while the write runs.
  CustomerNotifier* book = &book_;
  OrderedJsonObject body = request(name_->text(), phone_->text(), email_->text(), addressField_->toPlainText(),
                                   isEditing() ? std::optional<bool>(isActive_) : std::nullopt);
  // The id picks the call: an update for an edited customer, a create for a new one.
  const std::optional<QString> id = customer_ ? std::optional<QString>(customer_->id) : std::nullopt;
  // The busy marks cover both the button and the page while the write runs; on success the page
  // leaves.
  runAction<Customer>(
      this, ActionBusy::of(submit_).and_(ActionBusy::of(this)),
      [book, id, body] { return id ? book->updateCustomer(*id, body) : book->createCustomer(body); },
      [this](const Customer&) { leave(); });
}

bool CustomerFormScreen::mayManage() const {
  // Read on each call, so a change of permission counts at the next submit or show.
  return container().read(authProvider).state().hasPermission(QStringLiteral("customers:manage"));
}

void CustomerFormScreen::onFirstShow() {
  // Opened by its route without the key (the list offers no way here): leave at once, as the
  // product form does; a customer made here would only be refused by the server later.
  if (!mayManage()) {
    leave();
    return;
  }
  // The read starts only after the permission check passed; detach runs the task without awaiting
  // it.
  if (pendingId_) detach(readCustomer(*pendingId_), QStringLiteral("customer form"));
}
