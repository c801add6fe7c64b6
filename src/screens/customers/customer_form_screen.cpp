#include "screens/customers/customer_form_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/sales_provider.h"
#include "router/router_provider.h"
#include "widgets/routed_page.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "widgets/busy_spinner.h"
#include "widgets/dismiss_keyboard_on_tap.h"
#include "widgets/form_submit_button.h"
#include "widgets/responsive_body.h"

namespace {

constexpr int kMaxContentWidth = 760;

QLabel* fieldLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  setTextStyle(label, "labelLarge");
  return label;
}

QLabel* errorLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  setTextStyle(label, "bodySmall");
  setTextTone(label, "error");
  label->hide();
  return label;
}

QLineEdit* lineField(const char* name, const char* icon, QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QLatin1String(name));
  setVariant(field, Variant::outlined);
  auto* action = field->addAction(QIcon(), QLineEdit::LeadingPosition);
  followTheme(field, [field, action, icon] {
    action->setIcon(AppIcons::icon(QLatin1String(icon), colors(field).onSurfaceVariant, 20));
  });
  return field;
}

QFrame* card(QWidget* parent, QVBoxLayout** layout) {
  auto* frame = new QFrame(parent);
  setVariant(frame, Variant::card);
  *layout = new QVBoxLayout(frame);
  (*layout)->setContentsMargins(16, 16, 16, 16);
  (*layout)->setSpacing(6);
  return frame;
}

}  // namespace

CustomerFormScreen::CustomerFormScreen(ProviderContainer& container, std::optional<Customer> customer, QWidget* parent)
    : QWidget(parent), container_(container), book_(container.read(customerProvider)), customer_(std::move(customer)) {
  setObjectName(QStringLiteral("customerFormScreen"));
  isActive_ = customer_ ? customer_->isActive : true;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);

  auto* bar = new QFrame(this);
  bar->setObjectName(QStringLiteral("customerFormTitleBar"));
  setVariant(bar, Variant::appBar);
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(8, 8, 16, 8);
  barRow->setSpacing(4);
  back_ = new QToolButton(bar);
  back_->setObjectName(QStringLiteral("customerFormBack"));
  back_->setAutoRaise(true);
  back_->setCursor(Qt::PointingHandCursor);
  back_->setIconSize(QSize(24, 24));
  back_->hide();
  followTheme(back_, [this] { back_->setIcon(AppIcons::icon(QStringLiteral("arrow_back"), colors(this).onSurface)); });
  connect(back_, &QToolButton::clicked, this, &CustomerFormScreen::goBack);
  title_ = new QLabel(bar);
  title_->setObjectName(QStringLiteral("customerFormTitle"));
  setTextStyle(title_, "titleLarge");
  saving_ = new BusySpinner(18, 2, bar);
  saving_->setObjectName(QStringLiteral("customerFormSaving"));
  saving_->setFixedSize(18, 18);
  saving_->hide();
  barRow->addWidget(back_);
  barRow->addSpacing(4);
  barRow->addWidget(title_, 1);
  barRow->addWidget(saving_);
  root->addWidget(bar);

  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("customerForm"));
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);

  QVBoxLayout* fields = nullptr;
  QFrame* fieldsCard = card(form, &fields);
  nameLabel_ = fieldLabel(fieldsCard);
  nameField_ = lineField("customerNameField", "person", fieldsCard);
  nameError_ = errorLabel("customerNameError", fieldsCard);
  phoneLabel_ = fieldLabel(fieldsCard);
  phoneField_ = lineField("customerPhoneField", "phone", fieldsCard);
  phoneField_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  emailLabel_ = fieldLabel(fieldsCard);
  emailField_ = lineField("customerEmailField", "email", fieldsCard);
  emailField_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  emailError_ = errorLabel("customerEmailError", fieldsCard);
  addressLabel_ = fieldLabel(fieldsCard);
  addressField_ = new QPlainTextEdit(fieldsCard);
  addressField_->setObjectName(QStringLiteral("customerAddressField"));
  addressField_->setTabChangesFocus(true);
  const int lineHeight = addressField_->fontMetrics().lineSpacing();
  addressField_->setFixedHeight(lineHeight * 3 + 20);
  for (QWidget* w : std::initializer_list<QWidget*>{nameLabel_, nameField_, nameError_}) fields->addWidget(w);
  fields->addSpacing(8);
  fields->addWidget(phoneLabel_);
  fields->addWidget(phoneField_);
  fields->addSpacing(8);
  for (QWidget* w : std::initializer_list<QWidget*>{emailLabel_, emailField_, emailError_}) fields->addWidget(w);
  fields->addSpacing(8);
  fields->addWidget(addressLabel_);
  fields->addWidget(addressField_);
  column->addWidget(fieldsCard);

  QVBoxLayout* active = nullptr;
  activeCard_ = card(form, &active);
  activeCard_->setObjectName(QStringLiteral("customerActiveCard"));
  activeSwitch_ = new QCheckBox(activeCard_);
  activeSwitch_->setObjectName(QStringLiteral("customerActiveSwitch"));
  activeSwitch_->setChecked(isActive_);
  activeLine_ = new QLabel(activeCard_);
  activeLine_->setObjectName(QStringLiteral("customerActiveLine"));
  setTextTone(activeLine_, "muted");
  connect(activeSwitch_, &QCheckBox::toggled, this, [this](bool on) {
    isActive_ = on;
    relabel();
  });
  active->addWidget(activeSwitch_);
  active->addWidget(activeLine_);
  activeCard_->setVisible(isEditing());
  column->addWidget(activeCard_);

  submit_ = new FormSubmitButton({.label = QString()}, form);
  submit_->setObjectName(QStringLiteral("customerSubmitButton"));
  connect(submit_, &QPushButton::clicked, this, [this] { detach(submit(), QStringLiteral("save customer")); });
  column->addWidget(submit_);
  column->addStretch(1);

  if (customer_) {
    nameField_->setText(customer_->name);
    phoneField_->setText(customer_->phone.value_or(QString()));
    emailField_->setText(customer_->email.value_or(QString()));
    addressField_->setPlainText(customer_->address.value_or(QString()));
  }

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("customerFormScroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* responsive = new ResponsiveContent(new DismissKeyboardOnTap(form), kMaxContentWidth);
  responsive->setAutoFillBackground(false);
  scroll->setWidget(responsive);
  root->addWidget(scroll, 1);

  watchNotifier(book_, this, [this] { renderSaving(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

bool CustomerFormScreen::isValidEmail(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
  const QString trimmed = text.trimmed();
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
  title_->setText(isEditing() ? l.text(QStringLiteral("Edit Customer"), QStringLiteral("Hariri Mteja"))
                              : l.text(QStringLiteral("New Customer"), QStringLiteral("Mteja Mpya")));
  back_->setToolTip(l.text(QStringLiteral("Back"), QStringLiteral("Rudi")));
  back_->setAccessibleName(back_->toolTip());
  nameLabel_->setText(l.text(QStringLiteral("Name"), QStringLiteral("Jina")));
  nameField_->setPlaceholderText(l.text(QStringLiteral("Customer full name"), QStringLiteral("Jina kamili la mteja")));
  nameField_->setAccessibleName(nameLabel_->text());
  phoneLabel_->setText(l.text(QStringLiteral("Phone"), QStringLiteral("Simu")));
  phoneField_->setPlaceholderText(
      l.text(QStringLiteral("Optional phone number"), QStringLiteral("Namba ya simu ya hiari")));
  phoneField_->setAccessibleName(phoneLabel_->text());
  emailLabel_->setText(l.text(QStringLiteral("Email"), QStringLiteral("Barua pepe")));
  emailField_->setPlaceholderText(
      l.text(QStringLiteral("Optional email address"), QStringLiteral("Anwani ya barua pepe ya hiari")));
  emailField_->setAccessibleName(emailLabel_->text());
  addressLabel_->setText(l.text(QStringLiteral("Address"), QStringLiteral("Anwani")));
  addressField_->setPlaceholderText(l.text(QStringLiteral("Optional address"), QStringLiteral("Anwani ya hiari")));
  addressField_->setAccessibleName(addressLabel_->text());
  activeSwitch_->setText(l.text(QStringLiteral("Active"), QStringLiteral("Hai")));
  activeSwitch_->setAccessibleName(activeSwitch_->text());
  activeLine_->setText(isActive_ ? l.text(QStringLiteral("Customer is active"), QStringLiteral("Mteja yuko hai"))
                                 : l.text(QStringLiteral("Customer is inactive"), QStringLiteral("Mteja hayuko hai")));
  submit_->setLabel(isEditing() ? l.text(QStringLiteral("Save Changes"), QStringLiteral("Hifadhi Mabadiliko"))
                                : l.text(QStringLiteral("Create Customer"), QStringLiteral("Unda Mteja")));
  submit_->setAccessibleName(submit_->label());
  // Shown checks follow the language.
  if (nameError_->isVisible() || emailError_->isVisible()) validate();
}

void CustomerFormScreen::renderSaving() {
  const bool saving = book_.state().isSaving;
  saving_->setVisible(saving);
  submit_->setLoading(saving);
}

bool CustomerFormScreen::validate() {
  const auto& l = AppLocalizations::of(this);
  const bool nameOk = !nameField_->text().trimmed().isEmpty();
  nameError_->setText(l.text(QStringLiteral("Name is required"), QStringLiteral("Jina linahitajika")));
  nameError_->setVisible(!nameOk);
  setFieldError(nameField_, !nameOk);
  const bool emailOk = isValidEmail(emailField_->text());
  emailError_->setText(
      l.text(QStringLiteral("Enter a valid email address"), QStringLiteral("Ingiza barua pepe halali")));
  emailError_->setVisible(!emailOk);
  setFieldError(emailField_, !emailOk);
  return nameOk && emailOk;
}

QCoro::Task<> CustomerFormScreen::submit() {
  if (book_.state().isSaving || !mayManage() || !validate()) co_return;
  QPointer<CustomerFormScreen> self(this);
  CustomerNotifier* book = &book_;
  OrderedJsonObject body =
      request(nameField_->text(), phoneField_->text(), emailField_->text(), addressField_->toPlainText(),
              isEditing() ? std::optional<bool>(isActive_) : std::nullopt);
  std::exception_ptr failure;
  try {
    if (customer_) {
      auto saving = book->updateCustomer(customer_->id, std::move(body));
      co_await std::move(saving);
    } else {
      auto saving = book->createCustomer(std::move(body));
      co_await std::move(saving);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    showAppToast(this, ApiError::message(failure), true);
    co_return;
  }
  goBack();
}

bool CustomerFormScreen::mayManage() const {
  return container_.read(authProvider).state().hasPermission(QStringLiteral("customers:manage"));
}

void CustomerFormScreen::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  back_->setVisible(container_.isCreated(routerProvider) && container_.read(routerProvider).canPop());
  if (started_) return;
  started_ = true;
  // Opened by its route without the key (the list offers no way here): leave at once, as the
  // product form does; a customer made here would only be refused by the server later.
  QTimer::singleShot(0, this, [this] {
    if (!mayManage()) RoutedPage::close(container_, this);
  });
}

void CustomerFormScreen::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), appBackground(this)); }

void CustomerFormScreen::goBack() {
  if (!container_.isCreated(routerProvider)) return;
  AppRouter& router = container_.read(routerProvider);
  if (router.canPop()) router.pop();
}
