#include "screens/sales/new_sale/quick_add_customer_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "screens/sales/new_sale/enter_presses.h"
#include "theme/style_sheet_builder.h"
#include "utils/api_error.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_toast.h"
#include "widgets/busy_button.h"
#include "widgets/sheet_handle.h"

namespace {

QLabel* textLabel(QWidget* parent, const char* style) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  setTextStyle(label, style);
  return label;
}

}  // namespace

QuickAddCustomerSheet::QuickAddCustomerSheet(Create create, QWidget* parent)
    : QWidget(parent), create_(std::move(create)) {
  setObjectName(QStringLiteral("quickAddCustomerSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 10, 24, 24);
  column->setSpacing(0);
  column->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
  column->addSpacing(20);
  title_ = textLabel(this, "titleLarge");
  column->addWidget(title_);
  column->addSpacing(4);
  subtitle_ = textLabel(this, "bodyMedium");
  setTextTone(subtitle_, "muted");
  column->addWidget(subtitle_);
  column->addSpacing(20);

  nameCaption_ = textLabel(this, "labelLarge");
  column->addWidget(nameCaption_);
  column->addSpacing(6);
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("quickAddName"));
  column->addWidget(name_);
  nameError_ = textLabel(this, "bodySmall");
  nameError_->setObjectName(QStringLiteral("quickAddNameError"));
  setTextTone(nameError_, "error");
  nameError_->hide();
  column->addSpacing(4);
  column->addWidget(nameError_);
  column->addSpacing(12);
  phoneCaption_ = textLabel(this, "labelLarge");
  column->addWidget(phoneCaption_);
  column->addSpacing(6);
  phone_ = new QLineEdit(this);
  phone_->setObjectName(QStringLiteral("quickAddPhone"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  column->addWidget(phone_);
  column->addSpacing(24);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  cancel_ = new QPushButton(this);
  cancel_->setObjectName(QStringLiteral("quickAddCancel"));
  cancel_->setCursor(Qt::PointingHandCursor);
  cancel_->setMinimumHeight(48);
  setVariant(cancel_, Variant::outlined);
  add_ = new BusyButton(this);
  add_->setObjectName(QStringLiteral("quickAddSave"));
  add_->setMinimumHeight(48);
  buttons->addWidget(cancel_, 1);
  buttons->addWidget(add_, 1);
  column->addLayout(buttons);
  auto* enter = new EnterPresses(this);
  cancel_->installEventFilter(enter);
  add_->installEventFilter(enter);

  connect(name_, &QLineEdit::returnPressed, this, [this] { phone_->setFocus(Qt::TabFocusReason); });
  connect(name_, &QLineEdit::textEdited, this, [this] {
    if (!nameRequired_) return;
    nameRequired_ = false;
    relabel();
  });
  connect(phone_, &QLineEdit::returnPressed, this, &QuickAddCustomerSheet::save);
  connect(add_, &QPushButton::clicked, this, &QuickAddCustomerSheet::save);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (!saving_) closeAppBottomSheet(this);
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

void QuickAddCustomerSheet::relabel() {
  const auto& l = AppLocalizations::of(this);
  title_->setText(l.text(QStringLiteral("Add a customer"), QStringLiteral("Ongeza mteja")));
  subtitle_->setText(l.text(QStringLiteral("Just the basics. You can add more details later."),
                            QStringLiteral("Maelezo machache tu. Unaweza kuongeza zaidi baadaye.")));
  nameCaption_->setText(l.text(QStringLiteral("Name"), QStringLiteral("Jina")));
  name_->setPlaceholderText(l.text(QStringLiteral("Customer full name"), QStringLiteral("Jina kamili la mteja")));
  name_->setAccessibleName(nameCaption_->text());
  phoneCaption_->setText(l.text(QStringLiteral("Phone"), QStringLiteral("Simu")));
  phone_->setPlaceholderText(l.text(QStringLiteral("Optional phone number"), QStringLiteral("Namba ya simu ya hiari")));
  phone_->setAccessibleName(phoneCaption_->text());
  nameError_->setText(l.text(QStringLiteral("Name is required"), QStringLiteral("Jina linahitajika")));
  nameError_->setVisible(nameRequired_);
  setFieldError(name_, nameRequired_);
  cancel_->setText(l.text(QStringLiteral("Cancel"), QStringLiteral("Ghairi")));
  cancel_->setAccessibleName(cancel_->text());
  const QString add = l.text(QStringLiteral("Add customer"), QStringLiteral("Ongeza mteja"));
  add_->setLabel(add);
  add_->setAccessibleName(add);
}

void QuickAddCustomerSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  name_->setFocus(Qt::PopupFocusReason);
}

QString QuickAddCustomerSheet::nameError() const { return nameError_->isHidden() ? QString() : nameError_->text(); }

void QuickAddCustomerSheet::save() {
  if (saving_) return;
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    nameRequired_ = true;
    relabel();
    name_->setFocus(Qt::OtherFocusReason);
    return;
  }
  OrderedJsonObject request{{QStringLiteral("name"), name}};
  const QString phone = phone_->text().trimmed();
  if (!phone.isEmpty()) request.insert(QStringLiteral("phone"), phone);
  detach(saveNow(std::move(request)), QStringLiteral("quick-add customer"));
}

QCoro::Task<> QuickAddCustomerSheet::saveNow(OrderedJsonObject request) {
  QPointer<QuickAddCustomerSheet> self(this);
  setSaving(true);
  std::optional<Customer> created;
  std::exception_ptr failure;
  try {
    auto creating = create_(std::move(request));
    created = co_await std::move(creating);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (created) {
    closeAppBottomSheet(this, *created);
    co_return;
  }
  setSaving(false);
  showAppToast(this, ApiError::message(failure), true);
}

void QuickAddCustomerSheet::setSaving(bool saving) {
  saving_ = saving;
  add_->setBusy(saving);
  cancel_->setEnabled(!saving);
}
