/*
 * One line of a sale: quantity and unit price fields, a remove button, a picker, captions,
 * per-field error messages and the line total. A subclass constructor makes its heading and
 * picker, calls build(), hooks relabel() to language changes, then calls sync(); relabel and sync
 * touch widgets that only build creates, so build must come first. Typing in a field clears that
 * field's error and hands the text to the callbacks. sync writes the model's text back without
 * disturbing text the field already shows. A field's problem exists only while its message label
 * is shown.
 */
#include "screens/sales/new_sale/line_rows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "screens/sales/new_sale/sale_labels.h"
#include "screens/sales/new_sale/stock_badge.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/searchable_dropdown.h"
#include "widgets/text_label.h"

namespace {

// The number hint asks on-screen keyboards for a numeric layout; it does not restrict what can be
// typed.
QLineEdit* numberField(const char* name, const QString& text, QWidget* parent) {
  auto* field = new QLineEdit(text, parent);
  field->setObjectName(QLatin1String(name));
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field->setMinimumWidth(72);
  return field;
}

// Sets `text` unless the field already shows it; the caret goes to the end.
void showText(QLineEdit* field, const QString& text) {
  // When sync runs after each keystroke, the field already holds the typed text, so skipping it
  // leaves the caret where the user is typing.
  if (field->text() == text) return;
  field->setText(text);
  field->setCursorPosition(int(text.size()));
}

}  // namespace

LineRow::LineRow(const LineItem& line, LineRowCallbacks callbacks, QWidget* parent)
    : QFrame(parent), key_(line.key), callbacks_(std::move(callbacks)) {
  setVariant(this, Variant::outlinedBox);
  quantity_ = numberField("quantityField", line.quantityText, this);
  price_ = numberField("unitPriceField", line.priceText, this);
  // textEdited fires only for user edits, not for setText, so sync writing text back never loops
  // into the callbacks.
  connect(quantity_, &QLineEdit::textEdited, this, [this](const QString& text) {
    showProblem(SaleDraft::Field::quantity, std::nullopt);
    if (callbacks_.onQuantityTyped) callbacks_.onQuantityTyped(text);
  });
  connect(price_, &QLineEdit::textEdited, this, [this](const QString& text) {
    showProblem(SaleDraft::Field::unitPrice, std::nullopt);
    if (callbacks_.onPriceTyped) callbacks_.onPriceTyped(text);
  });
}

// Made hidden; its visibility is what problem() reads as "this field has an error".
QLabel* LineRow::messageLabel() {
  auto* label = makeLabel(this, "bodySmall");
  setTextTone(label, "error");
  label->setWordWrap(true);
  label->hide();
  return label;
}

void LineRow::build(QWidget* heading, SearchableDropdownBase* picker, QWidget* underPicker) {
  picker_ = picker;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 10, 12, 12);
  column->setSpacing(8);

  auto* top = new QHBoxLayout;
  top->addWidget(heading, 1);
  remove_ = new QToolButton(this);
  remove_->setObjectName(QStringLiteral("removeLineButton"));
  remove_->setAutoRaise(true);
  remove_->setCursor(Qt::PointingHandCursor);
  remove_->setIconSize(QSize(20, 20));
  remove_->setFixedSize(32, 32);
  followTheme(remove_, [this] { remove_->setIcon(AppIcons::icon(QStringLiteral("close"), colors(this).error, 20)); });
  connect(remove_, &QToolButton::clicked, this, [this] {
    if (callbacks_.onRemove) callbacks_.onRemove();
  });
  top->addWidget(remove_);
  column->addLayout(top);
  column->addWidget(picker);
  if (underPicker) column->addWidget(underPicker);

  // Grid: captions on row 0, fields and the total on row 1, messages on row 2, with columns
  // stretched 2:3:2. The unit label sits beside the quantity and stays hidden until a subclass
  // shows it.
  quantityCaption_ = makeLabel(this, "labelMedium");
  setTextTone(quantityCaption_, "muted");
  priceCaption_ = makeLabel(this, "labelMedium");
  setTextTone(priceCaption_, "muted");
  unit_ = makeLabel(this, "bodyMedium");
  setTextTone(unit_, "muted");
  unit_->hide();
  quantityMessage_ = messageLabel();
  priceMessage_ = messageLabel();
  total_ = makeLabel(this, "titleSmall");
  total_->setObjectName(QStringLiteral("lineTotal"));
  total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* fields = new QGridLayout;
  fields->setHorizontalSpacing(12);
  fields->setVerticalSpacing(4);
  auto* quantityBox = new QHBoxLayout;
  quantityBox->setSpacing(6);
  quantityBox->addWidget(quantity_, 1);
  quantityBox->addWidget(unit_);
  fields->addWidget(quantityCaption_, 0, 0);
  fields->addWidget(priceCaption_, 0, 1);
  fields->addLayout(quantityBox, 1, 0);
  fields->addWidget(price_, 1, 1);
  fields->addWidget(total_, 1, 2);
  fields->addWidget(quantityMessage_, 2, 0);
  fields->addWidget(priceMessage_, 2, 1);
  fields->setColumnStretch(0, 2);
  fields->setColumnStretch(1, 3);
  fields->setColumnStretch(2, 2);
  column->addLayout(fields);
}

void LineRow::relabel() {
  const auto& l = AppLocalizations::of(this);
  quantityCaption_->setText(l.text(QStringLiteral("Qty"), QStringLiteral("Kiasi")));
  priceCaption_->setText(l.text(QStringLiteral("Unit Price"), QStringLiteral("Bei ya Kitengo")));
  // The accessible names copy the captions, so the captions must be set first.
  quantity_->setAccessibleName(quantityCaption_->text());
  price_->setAccessibleName(priceCaption_->text());
  const QString remove = l.text(QStringLiteral("Remove"), QStringLiteral("Ondoa"));
  remove_->setToolTip(remove);
  remove_->setAccessibleName(remove);
}

void LineRow::sync(const LineItem& line) {
  showText(quantity_, line.quantityText);
  showText(price_, line.priceText);
  total_->setText(formatTzs(line.lineTotal()));
  total_->setAccessibleName(total_->text());
}

void LineRow::setRemovable(bool removable) { remove_->setVisible(removable); }
// isHidden, not isVisible, so the answer holds even while the row itself is not shown.
bool LineRow::isRemovable() const { return !remove_->isHidden(); }

// nullopt empties and hides the message and takes the error look off the field; a message does the
// opposite.
void LineRow::showProblem(SaleDraft::Field field, const std::optional<QString>& message) {
  QLineEdit* edit = field == SaleDraft::Field::quantity ? quantity_ : price_;
  QLabel* label = field == SaleDraft::Field::quantity ? quantityMessage_ : priceMessage_;
  label->setText(message.value_or(QString()));
  label->setVisible(message.has_value());
  setFieldError(edit, message.has_value());
}

void LineRow::clearProblems() {
  showProblem(SaleDraft::Field::quantity, std::nullopt);
  showProblem(SaleDraft::Field::unitPrice, std::nullopt);
}

std::optional<QString> LineRow::problem(SaleDraft::Field field) const {
  QLabel* label = field == SaleDraft::Field::quantity ? quantityMessage_ : priceMessage_;
  if (label->isHidden()) return std::nullopt;
  return label->text();
}

QString LineRow::lineTotalText() const { return total_->text(); }

QList<QWidget*> LineRow::focusChain() const {
  QList<QWidget*> chain;
  // Tab order is remove (only when shown), picker, quantity, price.
  if (!remove_->isHidden()) chain << remove_;
  chain << picker_ << quantity_ << price_;
  return chain;
}

// ---------------------------------------------------------------------------------------------

ItemRow::ItemRow(const LineItem& line, int position, LineRowCallbacks callbacks,
                 std::function<void(const Product&)> onProductChosen, Search search, QWidget* parent)
    : LineRow(line, std::move(callbacks), parent), position_(position) {
  setObjectName(QStringLiteral("itemRow"));
  caption_ = makeLabel(this, "titleSmall");
  caption_->setObjectName(QStringLiteral("itemCaption"));
  badge_ = new StockBadge(this);
  const auto& l = AppLocalizations::of(this);
  // The picker's callbacks hold a guarded pointer. If the row is gone, item labels fall back to
  // the plain product name and a selection is dropped.
  QPointer<ItemRow> self(this);
  SearchableDropdownOptions<Product> options;
  options.hint = l.text(QStringLiteral("Select Product"), QStringLiteral("Chagua Bidhaa"));
  if (line.product) options.selectedLabel = line.product->name;
  options.search = std::move(search);
  options.itemLabel = [self](const Product& p) {
    return self ? sale_labels::productPickerLabel(p, AppLocalizations::of(self)) : p.name;
  };
  options.onSelected = [self, chosen = std::move(onProductChosen)](const Product& p) {
    if (self && chosen) chosen(p);
  };
  options.icon = new AppIcon(QStringLiteral("inventory_2"), 20);
  auto* picker = new SearchableDropdown<Product>(std::move(options), this);
  picker->setObjectName(QStringLiteral("productPicker"));
  build(caption_, picker, badge_);
  // Hooked before sync so the captions are set in the current language from the start.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  sync(line);
}

void ItemRow::relabel() {
  LineRow::relabel();
  // Positions are zero-based: position 0 reads "Item 1".
  caption_->setText(AppLocalizations::of(this).text(QStringLiteral("Item "), QStringLiteral("Kitu ")) +
                    QString::number(position_ + 1));
}

void ItemRow::setPosition(int position) {
  // An unchanged position skips the relabel.
  if (position == position_) return;
  position_ = position;
  relabel();
}

void ItemRow::sync(const LineItem& line) {
  LineRow::sync(line);
  picker()->setSelectedLabel(line.product ? std::optional<QString>(line.product->name) : std::nullopt);
  badge_->setProduct(line.product);
  unitLabel()->setText(line.product ? line.product->unit : QString());
  // The unit is shown only for a chosen product whose unit is not empty. Otherwise the label is
  // cleared and hidden.
  unitLabel()->setVisible(line.product && !line.product->unit.isEmpty());
}

QString ItemRow::caption() const { return caption_->text(); }
QString ItemRow::badgeText() const { return badge_->text(); }

// ---------------------------------------------------------------------------------------------

ServiceItemRow::ServiceItemRow(const LineItem& line, LineRowCallbacks callbacks,
                               std::function<void(const Service&)> onServiceChosen, Search search, QWidget* parent)
    : LineRow(line, std::move(callbacks), parent) {
  setObjectName(QStringLiteral("serviceItemRow"));
  tag_ = makeLabel(this, "labelSmall");
  tag_->setObjectName(QStringLiteral("serviceTag"));
  setVariant(tag_, Variant::kicker);
  auto* heading = new QWidget(this);
  auto* headingRow = new QHBoxLayout(heading);
  headingRow->setContentsMargins(0, 0, 0, 0);
  headingRow->addWidget(tag_);
  headingRow->addStretch(1);
  const auto& l = AppLocalizations::of(this);
  QPointer<ServiceItemRow> self(this);
  SearchableDropdownOptions<Service> options;
  options.hint = l.text(QStringLiteral("Select Service"), QStringLiteral("Chagua Huduma"));
  if (line.service) options.selectedLabel = line.service->name;
  options.search = std::move(search);
  // Service labels take no localization, so this lambda needs no guard.
  options.itemLabel = [](const Service& s) { return sale_labels::servicePickerLabel(s); };
  options.onSelected = [self, chosen = std::move(onServiceChosen)](const Service& s) {
    if (self && chosen) chosen(s);
  };
  options.icon = new AppIcon(QStringLiteral("build"), 20);
  auto* picker = new SearchableDropdown<Service>(std::move(options), this);
  picker->setObjectName(QStringLiteral("servicePicker"));
  // No widget is placed under a service picker, and the unit label made hidden by build is never
  // shown for services.
  build(heading, picker, nullptr);
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  sync(line);
}

void ServiceItemRow::relabel() {
  LineRow::relabel();
  tag_->setText(AppLocalizations::of(this).text(QStringLiteral("SERVICE"), QStringLiteral("HUDUMA")));
}

void ServiceItemRow::sync(const LineItem& line) {
  LineRow::sync(line);
  // Only the picker follows the service. There is no stock badge or unit for a service line.
  picker()->setSelectedLabel(line.service ? std::optional<QString>(line.service->name) : std::nullopt);
}

QString ServiceItemRow::tag() const { return tag_->text(); }
