/*
 * Builds the bottom-sheet form that creates a customer from a required name and an optional phone,
 * and closes the sheet with the created customer. The constructor lays out and wires the widgets.
 * relabel writes every visible text from the current language and the nameRequired_ flag, so it
 * runs on a language change, after a rejected save and when typing clears the error. save checks
 * the name, builds the request and hands the injected create function to runAction with setSaving
 * as its busy callback, and saving_ blocks a second save and Cancel while a call is in flight.
 */
#include "screens/sales/new_sale/quick_add_customer_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "screens/sales/new_sale/enter_presses.h"
#include "theme/style_sheet_builder.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/busy_button.h"
#include "widgets/form_field.h"
#include "widgets/run_action.h"
#include "widgets/sheet_handle.h"
#include "widgets/text_label.h"

namespace {

// Word wrap lets a text wider than the sheet run onto more lines instead of stretching the sheet.
QLabel* textLabel(QWidget* parent, const char* style) {
  QLabel* label = makeLabel(parent, style);
  label->setWordWrap(true);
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

  name_ = new QLineEdit;
  name_->setObjectName(QStringLiteral("quickAddName"));
  nameField_ = new FormField(name_, this);
  column->addWidget(nameField_);
  column->addSpacing(12);
  phone_ = new QLineEdit;
  phone_->setObjectName(QStringLiteral("quickAddPhone"));
  // This is only a hint to the input method, such as a dial pad on a touch keyboard; other
  // characters can still be entered, and save sends them trimmed as typed.
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  phoneField_ = new FormField(phone_, this);
  column->addWidget(phoneField_);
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

  // Return in the name field moves on to the phone instead of saving, so a save starts only from
  // the phone field or the add button.
  connect(name_, &QLineEdit::returnPressed, this, [this] { phone_->setFocus(Qt::TabFocusReason); });
  // Only the first edit after a rejected save clears the error; the flag check skips relabelling
  // on every later keystroke.
  connect(name_, &QLineEdit::textEdited, this, [this] {
    if (!nameRequired_) return;
    nameRequired_ = false;
    relabel();
  });
  connect(phone_, &QLineEdit::returnPressed, this, &QuickAddCustomerSheet::save);
  connect(add_, &QPushButton::clicked, this, &QuickAddCustomerSheet::save);
  // Cancel does nothing during a save, on top of being disabled by setSaving.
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
  nameField_->setCaption(l.text(QStringLiteral("Name"), QStringLiteral("Jina")));
  nameField_->setHint(l.text(QStringLiteral("Customer full name"), QStringLiteral("Jina kamili la mteja")));
  phoneField_->setCaption(l.text(QStringLiteral("Phone"), QStringLiteral("Simu")));
  phoneField_->setHint(l.text(QStringLiteral("Optional phone number"), QStringLiteral("Namba ya simu ya hiari")));
  // The error shows only while nameRequired_ is set; an empty string clears it.
  nameField_->setError(nameRequired_ ? l.text(QStringLiteral("Name is required"), QStringLiteral("Jina linahitajika"))
                                     : QString());
  cancel_->setText(l.text(QStringLiteral("Cancel"), QStringLiteral("Ghairi")));
  cancel_->setAccessibleName(cancel_->text());
  const QString add = l.text(QStringLiteral("Add customer"), QStringLiteral("Ongeza mteja"));
  add_->setLabel(add);
  add_->setAccessibleName(add);
}

void QuickAddCustomerSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Each time the sheet is shown the cursor starts in the name field.
  name_->setFocus(Qt::PopupFocusReason);
}

QString QuickAddCustomerSheet::nameError() const { return nameField_->error(); }

void QuickAddCustomerSheet::save() {
  // Return in the phone field and the add button both lead here, so a save already running makes
  // any further call a no-op.
  if (saving_) return;
  // Trimming makes a name of only spaces count as empty: "  " sets the required error, refocuses
  // the name field and sends nothing.
  const QString name = name_->text().trimmed();
  if (name.isEmpty()) {
    nameRequired_ = true;
    relabel();
    name_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The request always holds the name; the phone key is added only when the trimmed phone is not
  // empty, so a blank phone is left out rather than sent empty.
  OrderedJsonObject request{{QStringLiteral("name"), name}};
  const QString phone = phone_->text().trimmed();
  if (!phone.isEmpty()) request.insert(QStringLiteral("phone"), phone);
  // A failure keeps the sheet open with what was typed.
  runAction<Customer>(
      this, ActionBusy::calling([this](bool saving) { setSaving(saving); }),
      [create = create_, request] { return create(request); },
      [this](const Customer& created) { closeAppBottomSheet(this, created); });
}

// The busy state is mirrored on both buttons: add shows busy and Cancel is disabled until the call
// ends.
void QuickAddCustomerSheet::setSaving(bool saving) {
  saving_ = saving;
  add_->setBusy(saving);
  cancel_->setEnabled(!saving);
}
