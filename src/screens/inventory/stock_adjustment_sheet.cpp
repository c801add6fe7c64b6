/*
 * A bottom sheet that records one stock movement for a product. The user picks receive, remove or
 * adjustment from three tiles, types a quantity, an optional unit cost (shown only when receiving)
 * and optional notes, then saves. chooseType is the hub: it stores the type, marks the matching
 * tile, relabels and shows or hides the unit cost, so relabel and submit always read the current
 * type. submit validates, builds an ordered JSON movement and hands it to the inventory notifier
 * through runAction; on success the sheet closes and only then calls onSaved. show refuses to open
 * without the "inventory:record" permission.
 */
#include "screens/inventory/stock_adjustment_sheet.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/auth_provider.h"
#include "providers/inventory_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "screens/inventory/product_texts.h"
#include "theme/app_semantic_colors.h"
#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/number_reader.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icons.h"
#include "widgets/form_field.h"
#include "widgets/form_submit_button.h"
#include "widgets/model_checked_button.h"
#include "widgets/row_keys.h"
#include "widgets/run_action.h"
#include "widgets/sheet_handle.h"
#include "widgets/text_label.h"

namespace {

// One row of the type table; value becomes the tile's movementType property, the key for its
// accent, and what chooseType stores and submit sends as movement_type.
struct MovementType {
  const char* value;
  const char* labelEn;
  const char* labelSw;
  const char* icon;
  const char* descEn;
  const char* descSw;
};

// Tiles are built in this array's order, so receive is listed first and adjustment last.
constexpr MovementType movementTypes[] = {
    {"in", "Receive Stock", "Pokea Stoki", "add_circle_outline", "Add stock from purchase or delivery",
     "Ongeza stoki kutoka ununuzi au utoaji"},
    {"out", "Remove Stock", "Toa Stoki", "remove_circle_outline", "Remove damaged, expired, or lost items",
     "Toa bidhaa zilizoharibika, zilizoisha muda, au zilizopotea"},
    {"adjustment", "Adjustment", "Marekebisho", "tune", "Correct stock count after a physical count",
     "Sahihisha idadi ya stoki baada ya kuhesabu"},
};

// Any type other than "in" or "out" gets the info colour, and that includes "adjustment".
QColor accentOf(const QString& type, const QWidget* context) {
  if (type == QLatin1String("in")) return semanticColors(context).success;
  if (type == QLatin1String("out")) return colors(context).error;
  return semanticColors(context).info;
}

// One movement type: icon, label over description, and a check mark while chosen. A click, a
// key or an assistive tool's press or toggle asks for the type; the sheet marks the chosen one.
class MovementTile : public ModelCheckedButton {
 public:
  MovementTile(const MovementType& type, QWidget* parent) : ModelCheckedButton(parent), type_(type) {
    // For example, the receive tile is named "movementType_in".
    setObjectName(QStringLiteral("movementType_") + QLatin1String(type.value));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Texts are set now and again on each language change; updateGeometry and update let layout
    // and paint pick up the new strings.
    relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
      label_ = l10n.text(QString::fromUtf8(type_.labelEn), QString::fromUtf8(type_.labelSw));
      desc_ = l10n.text(QString::fromUtf8(type_.descEn), QString::fromUtf8(type_.descSw));
      setText(label_);
      setAccessibleName(label_);
      setAccessibleDescription(desc_);
      updateGeometry();
      update();
    });
  }

  // With an Expanding horizontal and Fixed vertical policy, the tile stretches across the column
  // but keeps its height at 64.
  QSize sizeHint() const override { return {280, 64}; }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Return or Enter goes through click(), so the keyboard asks for the type the same way a mouse
    // click does; any other key is left to the base class.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
      click();
      return;
    }
    ModelCheckedButton::keyPressEvent(e);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& c = colors(this);
    const QColor accent = accentOf(QLatin1String(type_.value), this);
    // Insetting by 0.75 keeps half of the 1.5 px checked border inside the widget instead of
    // clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    // An opaque fill, so that the texts on it take shades that read on it.
    const QColor fill = isChecked() ? lerpColor(appBackground(this), accent, 0.08) : appBackground(this);
    p.setBrush(fill);
    p.setPen(isChecked() ? QPen(accent, 1.5) : QPen(c.outlineVariant, 1));
    p.drawRoundedRect(box, 12, 12);
    // The focus ring is painted over the border, so it shows whether the tile is checked or not.
    if (hasFocus()) paintFocusRing(p, QRectF(rect()), 12, this);
    const QColor iconColour = isChecked() ? accent : c.onSurfaceVariant;
    const int iconSize = 24;
    p.drawPixmap(14, (height() - iconSize) / 2,
                 AppIcons::pixmap(QLatin1String(type_.icon), iconSize, iconColour, devicePixelRatioF()));
    // The text starts at 14 + 24 + 12 = 50 px; when checked, the right edge gives up 44 px (14
    // margin + 20 icon + 10 gap) so the check mark never overlaps the text.
    const int textLeft = 14 + iconSize + 12;
    const int textRight = width() - (isChecked() ? 44 : 14);
    QFont labelFont = AppTypography::labelLarge().font();
    QFont descFont = AppTypography::labelSmall().withWeight(400).font();
    const QFontMetrics lm(labelFont), dm(descFont);
    // The label, a 2 px gap and the description are centred vertically as one block.
    const int total = lm.height() + 2 + dm.height();
    const int top = (height() - total) / 2;
    p.setFont(labelFont);
    // readableOn is given the same fill the text is drawn on, so the text colour is matched to
    // that background.
    p.setPen(readableOn(isChecked() ? accent : c.onSurface, fill));
    p.drawText(QRect(textLeft, top, textRight - textLeft, lm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               lm.elidedText(label_, Qt::ElideRight, textRight - textLeft));
    p.setFont(descFont);
    p.setPen(readableOn(c.onSurfaceVariant, fill));
    p.drawText(QRect(textLeft, top + lm.height() + 2, textRight - textLeft, dm.height()),
               Qt::AlignLeft | Qt::AlignVCenter, dm.elidedText(desc_, Qt::ElideRight, textRight - textLeft));
    // The 20 px check sits 14 px from the right edge, inside the 44 px that textRight set aside.
    if (isChecked())
      p.drawPixmap(width() - 14 - 20, (height() - 20) / 2,
                   AppIcons::pixmap(QStringLiteral("check_circle"), 20, accent, devicePixelRatioF()));
  }

 private:
  MovementType type_;
  QString label_;
  QString desc_;
};

// The product's stock in a rounded pill of its stock colours.
class StockPill : public QLabel {
 public:
  // The tone is fixed at construction, so the pill's colours do not follow stock changes made
  // while the sheet is open.
  StockPill(double quantity, qint64 reorderLevel, QWidget* parent)
      : QLabel(parent), tone_(ProductTexts::stockToneOf(quantity, reorderLevel)) {
    setObjectName(QStringLiteral("stockPill"));
    asPlainTextLabel(this, "pill");
    setAlignment(Qt::AlignCenter);
    setContentsMargins(10, 4, 10, 4);
  }

  // The ok case breaks out of the switch and falls to the success colour after it; foreground
  // mirrors this mapping.
  QColor background() const {
    switch (tone_) {
      case ProductTexts::StockTone::out:
        return colors(this).errorContainer;
      case ProductTexts::StockTone::low:
        return semanticColors(this).warningContainer;
      case ProductTexts::StockTone::ok:
        break;
    }
    return semanticColors(this).successContainer;
  }
  QColor foreground() const {
    switch (tone_) {
      case ProductTexts::StockTone::out:
        return colors(this).error;
      case ProductTexts::StockTone::low:
        return semanticColors(this).warning;
      case ProductTexts::StockTone::ok:
        break;
    }
    return semanticColors(this).success;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background());
    // Radius 20 rounds the pill's ends for the usual single-line height.
    p.drawRoundedRect(QRectF(rect()), 20, 20);
    p.setFont(font());
    p.setPen(readableOn(foreground(), background()));
    p.drawText(contentsRect(), Qt::AlignCenter, text());
  }

 private:
  ProductTexts::StockTone tone_;
};

}  // namespace

// The inventory notifier is read from the container once here and kept as a pointer for submit.
StockAdjustmentSheet::StockAdjustmentSheet(ProviderContainer& container, Product product, std::function<void()> onSaved,
                                           QWidget* parent)
    : QWidget(parent),
      container_(container),
      inventory_(&container.read(inventoryProvider)),
      product_(std::move(product)),
      onSaved_(std::move(onSaved)) {
  setObjectName(QStringLiteral("stockAdjustmentSheet"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 10, 0, 0);
  outer->setSpacing(0);
  // The 40×4 handle and the 10 px gaps above and below it make up the 24 px that sizeHint adds to
  // the body's height.
  outer->addWidget(new SheetHandle(this, QSize(40, 4)), 0, Qt::AlignHCenter);
  outer->addSpacing(10);

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("stockAdjustmentBody"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setFocusPolicy(Qt::NoFocus);  // a frame, not a Tab stop: the keyboard goes to what it holds
  body_ = new QWidget(scroll_);
  body_->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(20, 10, 20, 20);
  column->setSpacing(0);
  scroll_->setWidget(body_);
  outer->addWidget(scroll_, 1);

  // Header: title and product name, the stock pill at the end.
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_ = makeLabel(body_, "titleLarge");
  title_->setObjectName(QStringLiteral("stockAdjustmentTitle"));
  titles->addWidget(title_);
  productName_ = makeLabel(body_, "bodyMedium", product_.name, "muted");
  productName_->setObjectName(QStringLiteral("stockAdjustmentProduct"));
  productName_->setWordWrap(true);
  titles->addWidget(productName_);
  header->addLayout(titles, 1);
  // The pill exists only when the product has a stock quantity, and relabel relies on that pairing
  // when it dereferences stockQuantity.
  if (product_.stockQuantity) {
    stockPill_ = new StockPill(*product_.stockQuantity, product_.reorderLevel, body_);
    header->addWidget(stockPill_, 0, Qt::AlignTop);
  }
  column->addLayout(header);
  column->addSpacing(8);

  auto* link = new QPushButton(body_);
  link->setObjectName(QStringLiteral("viewProductDetails"));
  link->setCursor(Qt::PointingHandCursor);
  link->setLayoutDirection(Qt::RightToLeft);  // the chevron after the text
  setVariant(link, Variant::link);
  // followTheme reruns the lambda on theme changes, so the chevron keeps the current primary
  // colour.
  followTheme(link,
              [link] { link->setIcon(AppIcons::icon(QStringLiteral("chevron_right"), colors(link).primary, 18)); });
  connect(link, &QPushButton::clicked, this, &StockAdjustmentSheet::openProductDetails);
  detailsLink_ = link;
  column->addWidget(link, 0, Qt::AlignLeft | Qt::AlignAbsolute);
  column->addSpacing(16);

  typeHeading_ = makeLabel(body_, "titleSmall");
  column->addWidget(typeHeading_);
  column->addSpacing(8);
  // Each tile carries its value in the "movementType" property, which chooseType compares to
  // decide which tile shows checked.
  for (const MovementType& type : movementTypes) {
    auto* tile = new MovementTile(type, body_);
    tile->setProperty("movementType", QString::fromLatin1(type.value));
    tiles_ << tile;
    column->addWidget(tile);
    column->addSpacing(8);
    const QString value = QString::fromLatin1(type.value);
    // Each connection captures its own copy of the value, so every tile asks for its own type.
    connect(tile, &ModelCheckedButton::requested, this, [this, value] { chooseType(value); });
  }
  column->addSpacing(8);

  // The quantity with the product's unit after it.
  auto* quantityRow = new QWidget;
  auto* quantityLine = new QHBoxLayout(quantityRow);
  quantityLine->setContentsMargins(0, 0, 0, 0);
  quantityLine->setSpacing(10);
  quantity_ = new QLineEdit(quantityRow);
  quantity_->setObjectName(QStringLiteral("stockQuantityField"));
  // The hint asks on-screen keyboards for a numeric layout; validate still checks the text.
  quantity_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  setVariant(quantity_, Variant::outlined);
  quantityLine->addWidget(quantity_, 1);
  QLabel* unit = makeLabel(quantityRow, "bodyMedium", product_.unit, "muted");
  unit->setObjectName(QStringLiteral("stockQuantityUnit"));
  quantityLine->addWidget(unit);
  quantityField_ = new FormField(quantityRow, body_);
  quantityField_->captionLabel()->setObjectName(QStringLiteral("stockQuantityLabel"));
  // With the buddy set, the caption's mnemonic moves focus to the quantity edit.
  quantityField_->captionLabel()->setBuddy(quantity_);
  quantityField_->errorLabel()->setObjectName(QStringLiteral("stockQuantityError"));
  // The line stays reserved: the sheet keeps the height it opened with.
  quantityField_->reserveErrorLine(true);
  column->addWidget(quantityField_);
  column->addSpacing(12);

  // unitCost_ is the number field's own line edit, so text read from it is whatever the field
  // shows.
  unitCostField_ = new NumberField(QStringLiteral("unitCostField"), body_);
  unitCostField_->setObjectName(QStringLiteral("unitCostBox"));
  unitCost_ = unitCostField_->lineEdit();
  column->addWidget(unitCostField_);
  // The 12 px gap is a widget rather than a spacing item so it can be hidden with the unit cost,
  // which avoids a doubled gap for the other types.
  unitCostGap_ = new QWidget(body_);
  unitCostGap_->setFixedHeight(12);
  column->addWidget(unitCostGap_);

  notes_ = new QPlainTextEdit;
  notes_->setObjectName(QStringLiteral("stockNotesField"));
  // Tab moves focus out of the notes instead of inserting a tab character.
  notes_->setTabChangesFocus(true);
  // The box is two text lines tall plus 28 px for frame and padding.
  notes_->setFixedHeight(2 * notes_->fontMetrics().lineSpacing() + 28);
  // The filter lets Enter in the notes save the sheet, and eventFilter handles it.
  notes_->installEventFilter(this);
  notesField_ = new FormField(notes_, body_);
  column->addWidget(notesField_);
  column->addSpacing(20);

  // The label starts empty; relabel fills it when the constructor calls chooseType.
  save_ = new FormSubmitButton(
      {.label = QString(), .onPressed = [this] { submit(); }}, body_);
  save_->setObjectName(QStringLiteral("stockSave"));
  column->addWidget(save_);

  // Enter steps to the next field; in the notes (the last one) it saves.
  connect(quantity_, &QLineEdit::returnPressed, this, [this] {
    // The unit cost is hidden for remove and adjustment, so Enter skips straight to the notes in
    // those cases.
    if (unitCostField_->isVisible())
      unitCost_->setFocus(Qt::TabFocusReason);
    else
      notes_->setFocus(Qt::TabFocusReason);
  });
  connect(unitCost_, &QLineEdit::returnPressed, this, [this] { notes_->setFocus(Qt::TabFocusReason); });

  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // This applies the starting type, which also runs the first relabel and sets the unit cost's
  // visibility before the sheet is shown.
  chooseType(type_);
}

QSize StockAdjustmentSheet::sizeHint() const {
  // The sheet is at least 360 px wide, and its height is the body's hint plus the 24 px taken by
  // the handle area (10 margin + 4 handle + 10 spacing).
  const int width = std::max(360, QWidget::sizeHint().width());
  return {width, 24 + body_->sizeHint().height()};
}

void StockAdjustmentSheet::relabel() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  title_->setText(l10n.text(QStringLiteral("Stock Adjustment"), QStringLiteral("Marekebisho ya Stoki")));
  // For example, a stock of 12 in "pcs" reads "12 pcs in stock", and 2.5 reads "2.50 pcs in
  // stock".
  if (stockPill_)
    stockPill_->setText(ProductTexts::wholeOrTwoDecimals(*product_.stockQuantity) + QLatin1Char(' ') + product_.unit +
                        l10n.text(QStringLiteral(" in stock"), QStringLiteral(" kwenye stoki")));
  const QString link = l10n.text(QStringLiteral("View product details"), QStringLiteral("Angalia maelezo ya bidhaa"));
  detailsLink_->setText(link);
  detailsLink_->setAccessibleName(link);
  typeHeading_->setText(l10n.text(QStringLiteral("Type"), QStringLiteral("Aina")));
  // An adjustment takes the number off the stock: the label says so where it is typed.
  quantityField_->setCaption(type_ == QLatin1String("adjustment")
                                 ? l10n.text(QStringLiteral("Quantity to remove"), QStringLiteral("Idadi ya kuondoa"))
                                 : l10n.text(QStringLiteral("Quantity *"), QStringLiteral("Kiasi *")));
  quantity_->setAccessibleName(quantityField_->caption());
  unitCostField_->setCaption(
      l10n.text(QStringLiteral("Unit Cost (optional)"), QStringLiteral("Bei ya Kitengo (hiari)")));
  notesField_->setCaption(l10n.text(QStringLiteral("Notes (optional)"), QStringLiteral("Maelezo (hiari)")));
  save_->setLabel(l10n.text(QStringLiteral("Save"), QStringLiteral("Hifadhi")));
  // An error already on show is rewritten in the new language, while an empty error line stays
  // empty.
  if (quantityField_->hasError())
    quantityField_->setError(l10n.text(QStringLiteral("Enter a valid quantity"), QStringLiteral("Ingiza kiasi halali")));
}

void StockAdjustmentSheet::chooseType(const QString& type) {
  // type_ is stored before relabel runs because the quantity caption depends on it.
  type_ = type;
  for (ModelCheckedButton* tile : std::as_const(tiles_))
    tile->showChecked(tile->property("movementType").toString() == type_);
  relabel();
  // The unit cost keeps its text while hidden.
  unitCostField_->setVisible(type_ == QLatin1String("in"));
  unitCostGap_->setVisible(type_ == QLatin1String("in"));
  // adjustSize lets the body shrink or grow with the hidden field, and updateGeometry makes the
  // sheet's own sizeHint be asked for again.
  body_->adjustSize();
  updateGeometry();
}

bool StockAdjustmentSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == notes_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Shift+Enter is passed on to the editor as a new line; plain Enter saves and is consumed.
    if (enter && !(key->modifiers() & Qt::ShiftModifier)) {
      submit();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool StockAdjustmentSheet::validate() {
  // Empty or unparseable text, zero, negatives and non-finite values all fail; for example "0" and
  // "-3" are both rejected. Passing an empty string to setError clears the message.
  const std::optional<double> quantity = readDecimal(quantity_->text().trimmed());
  const bool valid = quantity && std::isfinite(*quantity) && *quantity > 0;
  const AppLocalizations& l10n = AppLocalizations::of(this);
  quantityField_->setError(
      valid ? QString() : l10n.text(QStringLiteral("Enter a valid quantity"), QStringLiteral("Ingiza kiasi halali")));
  return valid;
}

// The save button's loading state is the sheet's only busy flag.
bool StockAdjustmentSheet::isSaving() const { return save_->isLoading(); }

void StockAdjustmentSheet::submit() {
  // While a save is running, further Enter presses or clicks do nothing, so one sheet cannot send
  // a movement twice at once.
  if (isSaving() || !validate()) return;
  OrderedJsonObject movement;
  movement.insert(QStringLiteral("product_id"), product_.id);
  movement.insert(QStringLiteral("movement_type"), type_);
  // Dereferencing is sound here because validate has just parsed the same trimmed text
  // successfully.
  movement.insert(QStringLiteral("quantity"), *readDecimal(quantity_->text().trimmed()));
  // A unit cost goes with received stock only, even when one was typed before the type changed.
  if (type_ == QLatin1String("in"))
    if (const std::optional<double> cost = readDecimal(unitCost_->text().trimmed()))
      movement.insert(QStringLiteral("unit_cost"), *cost);
  const QString notes = notes_->toPlainText().trimmed();
  if (!notes.isEmpty()) movement.insert(QStringLiteral("notes"), notes);

  // The lambda captures the notifier pointer and its own copy of the movement, so it does not read
  // them through the sheet.
  InventoryNotifier* inventory = inventory_;
  runAction(
      this, ActionBusy::of(save_), [inventory, movement] { return inventory->addStockMovement(movement); },
      [this] {
        // The callback is copied to a local before closing, so calling it does not depend on the
        // sheet's members afterwards.
        std::function<void()> onSaved = onSaved_;
        // A sheet dismissed while its save ran is still here until it has faded out; whoever
        // opened it has already been told it closed without a save.
        if (!closeAppBottomSheet(this)) return;
        // An empty callback is allowed; the sheet then just closes.
        if (onSaved) onSaved();
      });
}

void StockAdjustmentSheet::openProductDetails() {
  // The container and route are copied to locals before the sheet is closed, and the push is made
  // through those locals afterwards.
  ProviderContainer& container = container_;
  const QString location = Routes::product(product_.id);
  closeAppBottomSheet(this);
  container.read(routerProvider).pushDetached(location);
}

QCoro::Task<> StockAdjustmentSheet::show(QWidget* context, ProviderContainer& container, Product product,
                                         std::function<void()> onSaved) {
  // Without the key the server refuses the movement: no sheet records one locally.
  if (!container.read(authProvider).state().hasPermission(QStringLiteral("inventory:record"))) co_return;
  // Placed as every sheet is, by the overlay's rules for the window's width.
  AppBottomSheetOptions options;
  // Only the corner radius and the panel's object name are set here; every other option keeps its
  // default.
  options.cornerRadius = 20;
  options.objectName = QStringLiteral("stockAdjustmentPanel");
  // The sheet is made without a parent and handed to showAppBottomSheet to place.
  auto* sheet = new StockAdjustmentSheet(container, std::move(product), std::move(onSaved));
  auto opened = showAppBottomSheet<bool>(context, sheet, std::move(options));
  // The task finishes when the sheet closes; its bool result is not used, because a successful
  // save is reported through onSaved.
  co_await std::move(opened);
}
