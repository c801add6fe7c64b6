/*
 * Builds a single-day picker: a holder widget with a custom month header above a QCalendarWidget
 * whose own navigation bar is hidden, inside a bottom sheet with Cancel and OK. The constructor
 * finds the calendar, the month label and the arrow buttons in the holder by type and object name.
 * Those names tie makeCalendar and the constructor together. OK and an activated day close the
 * sheet with a date, Cancel closes it without one, and show passes that optional result on. Each
 * language change sets the title, the calendar's locale, the header text and every button label.
 */
#include "widgets/date_picker_sheet.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <tuple>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icons.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/calendar_locale.h"

namespace {

// The shown month's name in the calendar's language, and its year.
void nameMonth(const QCalendarWidget* calendar, QLabel* month) {
  // The standalone month name is the form the locale gives for a month shown on its own, as in a
  // header.
  month->setText(calendar->locale().standaloneMonthName(calendar->monthShown()) + QLatin1Char(' ') +
                 QString::number(calendar->yearShown()));
}

QToolButton* monthButton(const char* name, const QString& icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(36, 36);
  // The icon is redrawn in the theme's onSurface colour at each theme change.
  followTheme(button, [button, icon] { button->setIcon(AppIcons::icon(icon, colors(button).onSurface, 22)); });
  return button;
}

// The month's name and year between the buttons for the month before and after, over the
// calendar; the holder's size hint keeps all six week rows in view.
QWidget* makeCalendar(QDate initial, QDate first, QDate last) {
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  auto* header = new QHBoxLayout;
  auto* previous = monthButton("datePickerPrevious", QStringLiteral("chevron_left"), holder);
  auto* month = new QLabel(holder);
  month->setObjectName(QStringLiteral("datePickerMonth"));
  month->setAlignment(Qt::AlignCenter);
  month->setFont(AppTypography::titleMedium().font());
  auto* next = monthButton("datePickerNext", QStringLiteral("chevron_right"), holder);
  header->addWidget(previous);
  header->addWidget(month, 1);
  header->addWidget(next);
  layout->addLayout(header);
  auto* calendar = new QCalendarWidget(holder);
  calendar->setNavigationBarVisible(false);
  layout->addWidget(calendar);
  // The header is renamed whenever the shown page changes, whether by the arrows or by keyboard
  // moves past the month's end.
  QObject::connect(calendar, &QCalendarWidget::currentPageChanged, month,
                   [calendar, month] { nameMonth(calendar, month); });
  QObject::connect(previous, &QToolButton::clicked, calendar, &QCalendarWidget::showPreviousMonth);
  QObject::connect(next, &QToolButton::clicked, calendar, &QCalendarWidget::showNextMonth);
  calendar->setObjectName(QStringLiteral("datePickerCalendar"));
  // The range is set before the selection, so the clamped day below is inside it. qBound turns an
  // initial day before `first` into `first`, and one after `last` into `last`.
  calendar->setDateRange(first, last);
  calendar->setSelectedDate(qBound(first, initial, last));
  calendar->setGridVisible(false);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  calendar->setMinimumSize(300, 300);
  return holder;
}

QPushButton* actionButton(const char* name) {
  auto* button = new QPushButton;
  button->setObjectName(name);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(AppTypography::labelLarge().font());
  setVariant(button, Variant::sheetAction);
  return button;
}

}  // namespace

DatePickerSheet::DatePickerSheet(QDate initial, QDate first, QDate last, QWidget* parent)
    : AppBottomSheetContent(QString(), makeCalendar(initial, first, last), {}, parent) {
  setObjectName(QStringLiteral("datePickerSheet"));
  // makeCalendar creates exactly one calendar in the holder, so a lookup by type finds it.
  calendar_ = child()->findChild<QCalendarWidget*>();
  cancel_ = actionButton("datePickerCancel");
  confirm_ = actionButton("datePickerConfirm");
  setActions({cancel_, confirm_});
  connect(cancel_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this); });
  connect(confirm_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, calendar_->selectedDate()); });
  // activated carries the day it was emitted for, which is closed with directly.
  connect(calendar_, &QCalendarWidget::activated, this, [this](QDate day) { closeAppBottomSheet(this, day); });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    setTitle(l10n.text(QStringLiteral("Select date"), QStringLiteral("Chagua tarehe")));
    // The locale is set before nameMonth runs, so the header shows the month name in the new
    // language.
    setCalendarLocale(calendar_, QLocale(l10n.isSwahili() ? QLocale::Swahili : QLocale::English));
    nameMonth(calendar_, child()->findChild<QLabel*>(QStringLiteral("datePickerMonth")));
    const QString cancel = l10n.text(QStringLiteral("Cancel"), QStringLiteral("Ghairi"));
    cancel_->setText(cancel);
    cancel_->setAccessibleName(cancel);
    // Each tuple gives a header button's object name and its English and Swahili tooltips. The
    // accessible name copies the tooltip just set.
    for (auto [name, en, sw] : {std::tuple{"datePickerPrevious", "Previous month", "Mwezi uliopita"},
                                std::tuple{"datePickerNext", "Next month", "Mwezi ujao"}}) {
      auto* button = child()->findChild<QToolButton*>(QLatin1String(name));
      button->setToolTip(l10n.text(QLatin1String(en), QLatin1String(sw)));
      button->setAccessibleName(button->toolTip());
    }
    const QString ok = l10n.text(QStringLiteral("OK"), QStringLiteral("Sawa"));
    confirm_->setText(ok);
    confirm_->setAccessibleName(ok);
  });
  // Focus given to the sheet goes to the calendar, so its keys work at once.
  setFocusProxy(calendar_);
}

QCoro::Task<std::optional<QDate>> DatePickerSheet::show(QWidget* context, QDate initial, QDate first, QDate last) {
  // The limits are copied into the builder, so the sheet can be built after the caller's arguments
  // are gone.
  std::function<QWidget*()> builder = [initial, first, last] { return new DatePickerSheet(initial, first, last); };
  auto sheet = showAppBottomSheet<QDate>(context, std::move(builder));
  // Empty when the sheet closes without a date, as Cancel does.
  co_return co_await std::move(sheet);
}
