/*
 * Implements a picker field that opens a bottom sheet of options. OptionDropdown draws a bordered
 * box and, in render, fills in the icon and label for the value it was last given. A click, Enter
 * or Space runs pick, which shows an OptionSheet built from the same config. Once the sheet closes
 * with a value, pick hands it to onChanged without changing the field. OptionSheet lays out one
 * OptionSheetRow per option, ticks the current one and moves the focus between rows on their
 * moveRequested signal; sheetOpen_ keeps a second sheet from opening while one is up.
 */
#include "widgets/registration/option_dropdown.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "theme/app_typography.h"
#include "theme/field_metrics.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_bottom_sheet_content.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"

namespace {

// With the rows' fixed vertical size policy, this height from sizeHint is the height of every row.
constexpr int rowHeight = 52;
constexpr int rowIconSize = 22;

// An empty value and a value missing from the table both count as no choice, so the field shows
// its empty state for them.
bool isOption(const OptionPickerConfig& config, const std::optional<QString>& value) {
  if (!value) return false;
  return std::any_of(config.options.begin(), config.options.end(),
                     [&](const PickerOption& o) { return o.value == *value; });
}

}  // namespace

OptionSheetRow::OptionSheetRow(PickerOption option, bool ticked, QWidget* parent)
    : QAbstractButton(parent), option_(std::move(option)), ticked_(ticked) {
  // Each row's object name carries its value: a value `x` gives "optionRow_x".
  setObjectName(QStringLiteral("optionRow_") + option_.value);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setFont(AppTypography::bodyLarge().font());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize OptionSheetRow::sizeHint() const {
  // The width is icon plus text plus 88 px of insets and gaps; a label 100 px wide asks for 22 +
  // 48 + 100 + 40 = 210.
  return {rowIconSize + 48 + fontMetrics().horizontalAdvance(text()) + 40, rowHeight};
}

void OptionSheetRow::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Inset by half a pixel so the stroke falls inside the row's rectangle.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // A background is drawn only when the row is pressed, focused or hovered. Focus adds a
  // primary-coloured outline, and pressing uses the darker container colour.
  if (isDown() || hasFocus() || underMouse()) {
    p.setPen(hasFocus() ? QPen(c.primary, 1.5) : Qt::NoPen);
    p.setBrush(isDown() ? c.surfaceContainerHighest : c.surfaceContainerHigh);
    p.drawRoundedRect(box, 10, 10);
  }
  const QRect iconRect(12, (height() - rowIconSize) / 2, rowIconSize, rowIconSize);
  p.drawPixmap(iconRect, AppIcons::pixmap(option_.icon, rowIconSize, c.primary, devicePixelRatioF()));
  // The right edge of the text leaves room for the tick. In a row 300 px wide, the text runs from
  // x 50 to 254 when ticked and to 288 otherwise.
  const int right = ticked_ ? width() - 12 - rowIconSize - 12 : width() - 12;
  p.setPen(c.onSurface);
  p.setFont(font());
  // Clamped at 0 so a very narrow row gets an empty text rectangle rather than a negative one.
  const QRect textRect(iconRect.right() + 17, 0, std::max(0, right - iconRect.right() - 17), height());
  p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
             fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
  if (ticked_) {
    const QRect tick(width() - 12 - rowIconSize, (height() - rowIconSize) / 2, rowIconSize, rowIconSize);
    p.drawPixmap(tick, AppIcons::pixmap(QStringLiteral("check"), rowIconSize, c.primary, devicePixelRatioF()));
  }
}

// Up and Down are left to the sheet to act on. Return and Enter click the row, and Space reaches
// QAbstractButton, which clicks on release.
void OptionSheetRow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down: emit moveRequested(1); return;
    case Qt::Key_Up: emit moveRequested(-1); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: click(); return;
    default: QAbstractButton::keyPressEvent(event);
  }
}

OptionSheet::OptionSheet(const OptionPickerConfig& config, const std::optional<QString>& current, QWidget* parent)
    : QWidget(parent) {
  setObjectName(config.name + QStringLiteral("Sheet"));
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("optionList"));
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  for (const PickerOption& option : config.options) {
    // A row is ticked only when a current value is given and equals the row's value.
    auto* row = new OptionSheetRow(option, current && *current == option.value, list);
    rows_ << row;
    column->addWidget(row);
    connect(row, &OptionSheetRow::moveRequested, this, [this, row](int step) { move(row, step); });
    const QString value = option.value;
    // The sheet closes first; the field reports the value once the sheet's task ends.
    connect(row, &QAbstractButton::clicked, this, [this, value] { closeAppBottomSheet(this, value); });
  }
  // The title is left empty here; the language handler below sets it.
  auto* content = new AppBottomSheetContent(QString(), list, {}, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);

  // `config` is captured by value because the constructor only borrows it and the handler outlives
  // the call.
  relabelOnLanguageChange(this, [this, content, config](const AppLocalizations& l10n) {
    content->setTitle(l10n.text(config.titleEnglish, config.titleSwahili));
    for (OptionSheetRow* row : rows_) {
      // updateGeometry is needed because the row's size hint follows the width of its label.
      row->setText(config.labelOf(l10n, row->value()));
      row->setAccessibleName(row->text());
      row->setAccessibleDescription(row->isTicked() ? l10n.text(QStringLiteral("Selected"), QStringLiteral("Imechaguliwa"))
                                                    : QString());
      row->updateGeometry();
      row->update();
    }
  });
}

void OptionSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus goes to the ticked row, or else the first one; an empty table focuses nothing.
  auto ticked = std::find_if(rows_.begin(), rows_.end(), [](OptionSheetRow* r) { return r->isTicked(); });
  OptionSheetRow* first = ticked != rows_.end() ? *ticked : (rows_.isEmpty() ? nullptr : rows_.front());
  if (!first) return;
  first->setFocus(Qt::PopupFocusReason);
  // Once laid out, the chosen row is scrolled into view.
  QPointer<OptionSheetRow> target(first);
  // Deferred to the next event-loop turn so positions are laid out. The guarded pointer skips a
  // row deleted meanwhile, and findChild searches all descendants for the scroll area.
  QTimer::singleShot(0, this, [this, target] {
    if (!target) return;
    if (auto* scroll = findChild<QScrollArea*>()) scroll->ensureWidgetVisible(target, 0, 8);
  });
}

void OptionSheet::move(OptionSheetRow* from, int step) {
  const int at = rows_.indexOf(from);
  // Moves stop at the ends: with 5 rows, Down on the last row clamps to index 4 and does nothing.
  const int to = std::clamp(at + step, 0, int(rows_.size()) - 1);
  if (to == at) return;
  rows_[to]->setFocus(Qt::TabFocusReason);
  if (auto* scroll = findChild<QScrollArea*>()) scroll->ensureWidgetVisible(rows_[to], 0, 8);
}

OptionDropdown::OptionDropdown(OptionPickerConfig config, std::optional<QString> value,
                               std::function<void(QString)> onChanged, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), value_(std::move(value)), onChanged_(std::move(onChanged)) {
  setObjectName(config_.name + QStringLiteral("Dropdown"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  // The icon and the text in the fields' columns, as a line field's above or below.
  row->setContentsMargins(FieldMetrics::iconInset, 14, 12, 14);
  row->setSpacing(FieldMetrics::iconGap);
  // The fallback icon is only a start; render sets the icon for the value.
  icon_ = new AppIcon(config_.fallbackIcon, FieldMetrics::iconSize, this);
  icon_->setObjectName(QStringLiteral("optionDropdownIcon"));
  // The icon, text and chevron let mouse events through, so clicks reach the field's own
  // mouseReleaseEvent.
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(icon_);
  text_ = makeLabel(this, "bodyMedium");
  text_->setObjectName(QStringLiteral("optionDropdownText"));
  text_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(text_, 1);
  auto* chevron = new AppIcon(QStringLiteral("expand_more"), 24, this);
  chevron->setObjectName(QStringLiteral("optionDropdownChevron"));
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(chevron);
  // Colours come from the theme, so a theme change redraws the chevron and re-renders the icon and
  // text.
  followTheme(this, [this, chevron] {
    chevron->setColor(colors(this).onSurfaceVariant);
    render();
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { render(); });
}

// onChanged is not called here, so an owner that passes the reported value back does not loop.
void OptionDropdown::setValue(std::optional<QString> value) {
  value_ = std::move(value);
  render();
}

// An unchanged flag skips the repaint.
void OptionDropdown::setError(bool error) {
  if (error_ == error) return;
  error_ = error;
  update();
}

bool OptionDropdown::showsChoice() const { return isOption(config_, value_); }

QString OptionDropdown::shownText() const { return text_->text(); }

QString OptionDropdown::shownIcon() const { return icon_->name(); }

void OptionDropdown::render() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  const bool chosen = showsChoice();
  QString iconName = config_.fallbackIcon;
  // If a value appears twice in the table, the later row's icon is used.
  if (chosen)
    for (const PickerOption& o : config_.options)
      if (o.value == *value_) iconName = o.icon;
  icon_->setName(iconName);
  icon_->setColor(chosen ? colors(this).primary : colors(this).onSurfaceVariant);
  text_->setText(chosen ? config_.labelOf(l10n, *value_) : l10n.text(config_.emptyEnglish, config_.emptySwahili));
  // The empty-state text is shown in the muted tone; a choice clears the tone. The accessible name
  // follows whichever text is shown.
  setTextTone(text_, chosen ? "" : "muted");
  setAccessibleName(text_->text());
}

void OptionDropdown::openSheet() {
  // While a sheet is open, further clicks and keys open nothing.
  if (sheetOpen_) return;
  detach(pick(), QStringLiteral("option picker"));
}

QCoro::Task<> OptionDropdown::pick() {
  // The field may be deleted while the sheet is open; `self` then turns null and the coroutine
  // ends without touching it.
  QPointer<OptionDropdown> self(this);
  sheetOpen_ = true;
  auto opened = showAppBottomSheet<QString>(this, new OptionSheet(config_, value_));
  const std::optional<QString> chosen = co_await std::move(opened);
  if (!self) co_return;
  // sheetOpen_ is cleared only after the sheet's task ended. A sheet closed without a value
  // reports nothing.
  sheetOpen_ = false;
  // The owner keeps the value and gives it back; the field shows nothing new by itself.
  if (chosen && onChanged_) onChanged_(*chosen);
}

void OptionDropdown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Missing, the box is outlined in the error colour, focused or not; focus alone draws the
  // fields' ring in the text colour, so a focused box never reads as one in error.
  if (error_)
    p.setPen(QPen(colors(this).error, 2));
  else
    p.setPen(hasFocus() ? QPen(colors(this).onSurface, 2) : QPen(colors(this).outlineVariant, 1));
  // The fill uses the surface colour, so the box reads the same over any background.
  p.setBrush(colors(this).surface);
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

// Repaint so the focus ring appears.
void OptionDropdown::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

// Repaint so the focus ring goes away.
void OptionDropdown::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void OptionDropdown::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left-button release inside the box opens the sheet; dragging off before releasing
  // cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    openSheet();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void OptionDropdown::keyPressEvent(QKeyEvent* event) {
  // Return, Enter and Space open the sheet; any other key, Tab among them, goes to QWidget.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    openSheet();
    return;
  }
  QWidget::keyPressEvent(event);
}
