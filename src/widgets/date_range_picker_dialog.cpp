/*
 * Picks a span of whole days with one calendar. The first click sets start_, a later click on or
 * after it sets end_, and any other click starts over. shadeRange paints the span and greys the
 * days beyond the calendar's limits. updateSummary shows how far the pick has got and enables OK
 * once a start exists. OK returns the span as times from the start day's first second to the end
 * day's last second, or the start day alone when there is no end. showFrom caps the range at
 * today, and Cancel returns nothing.
 */
#include "widgets/date_range_picker_dialog.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/clock.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/app_icons.h"
#include "widgets/calendar_locale.h"

namespace {

QPushButton* actionButton(const char* name) {
  auto* button = new QPushButton;
  button->setObjectName(name);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(AppTypography::labelLarge().font());
  setVariant(button, Variant::sheetAction);
  return button;
}

// A fixed day/month/year format, the same in every language.
QString dayText(QDate day) { return day.toString(QStringLiteral("dd/MM/yyyy")); }

}  // namespace

DateTimeRange DateTimeRange::ofDays(QDate first, QDate last) {
  // One day passed as both ends gives 00:00:00 to 23:59:59 of that day.
  return {QDateTime(first, QTime(0, 0, 0)), QDateTime(last, QTime(23, 59, 59))};
}

DateRangePickerDialog::DateRangePickerDialog(QDate firstDay, QDate lastDay, std::optional<DateTimeRange> initial,
                                             QWidget* parent)
    : AppBottomSheetContent(QString(), new QWidget, {}, parent),
      calendar_(new QCalendarWidget),
      summary_(new QLabel),
      cancel_(actionButton("dateRangeCancel")),
      ok_(actionButton("dateRangeOk")) {
  setObjectName("dateRangePicker");
  // Inverted limits collapse to a single pickable day, firstDay.
  if (lastDay < firstDay) lastDay = firstDay;

  calendar_->setObjectName("dateRangeCalendar");
  calendar_->setDateRange(firstDay, lastDay);
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setGridVisible(false);
  calendar_->setMinimumHeight(260);
  // Enter on the focused day picks it, as a click does (the calendar's own Enter only
  // re-selects the focused day).
  if (auto* view = calendar_->findChild<QAbstractItemView*>()) view->installEventFilter(this);
  // Every click goes through pick, which applies the range rules.
  connect(calendar_, &QCalendarWidget::clicked, this, &DateRangePickerDialog::pick);

  summary_->setObjectName("dateRangeSummary");
  summary_->setTextFormat(Qt::PlainText);
  setTextStyle(summary_, "titleMedium");

  auto* layout = new QVBoxLayout(child());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(summary_);
  layout->addWidget(calendar_);

  setActions({cancel_, ok_});
  connect(cancel_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this); });
  connect(ok_, &QPushButton::clicked, this, [this] {
    if (const auto range = chosenRange()) closeAppBottomSheet(this, *range);
  });

  if (initial) {
    // The local days, whatever zone the times were handed over in.
    QDate first = std::clamp(initial->start.toLocalTime().date(), firstDay, lastDay);
    QDate last = std::clamp(initial->end.toLocalTime().date(), firstDay, lastDay);
    // An initial range given end-first is turned around. The clamping before it can also pull both
    // ends onto the same limit day.
    if (last < first) std::swap(first, last);
    start_ = first;
    end_ = last;
    // Only the selection is set here; the shading comes from start_ and end_ alone.
    calendar_->setSelectedDate(last);
  } else {
    // Without an initial range there is no start_, so the summary asks for the first day and OK
    // stays disabled.
    calendar_->setSelectedDate(lastDay);
  }

  followTheme(this, [this] {
    const QColor ink = colors(this).onSurface;
    // These are QCalendarWidget's own names for its month arrows; any button not found keeps its
    // icon.
    if (auto* back = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
      back->setIcon(AppIcons::icon(QStringLiteral("chevron_left"), ink));
    if (auto* next = calendar_->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
      next->setIcon(AppIcons::icon(QStringLiteral("chevron_right"), ink));
    // The shading uses theme colours, so it is redone at each theme change.
    shadeRange();
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    setTitle(l10n.text("Select date range", "Chagua kipindi cha tarehe"));
    setCalendarLocale(calendar_, QLocale(l10n.isSwahili() ? QStringLiteral("sw_TZ") : QStringLiteral("en_GB")));
    cancel_->setText(l10n.text("Cancel", "Ghairi"));
    ok_->setText(l10n.text("OK", "Sawa"));
    // The summary runs last, after the locale, and uses the language's words for its prompts.
    updateSummary();
  });
}

QCoro::Task<std::optional<DateTimeRange>> DateRangePickerDialog::show(QWidget* context,
                                                                      std::optional<DateTimeRange> initial) {
  return showFrom(context, firstSelectableDay(), std::move(initial));
}

QCoro::Task<std::optional<DateTimeRange>> DateRangePickerDialog::showFrom(QWidget* context, QDate firstDay,
                                                                          std::optional<DateTimeRange> initial) {
  // Today's local date is read once, when the sheet is opened, and becomes the last pickable day.
  const QDate today = Clock::instance().now().toLocalTime().date();
  std::function<QWidget*()> builder = [initial, today, firstDay] {
    return new DateRangePickerDialog(firstDay, today, initial);
  };
  auto sheet = showAppBottomSheet<DateTimeRange>(context, std::move(builder));
  co_return co_await std::move(sheet);
}

std::optional<DateTimeRange> DateRangePickerDialog::chosenRange() const {
  if (!start_) return std::nullopt;
  // With no end yet, the range covers the start day alone.
  return DateTimeRange::ofDays(*start_, end_.value_or(*start_));
}

void DateRangePickerDialog::pick(QDate day) {
  // A day outside the limits is ignored and leaves the span as it was.
  if (!day.isValid() || day < calendar_->minimumDate() || day > calendar_->maximumDate()) return;
  // With start 10 and no end, a click on 12 sets end 12 and a click on 10 gives a one-day span. A
  // click on 5 makes 5 the new start. Once both ends are set, any click starts over from that day.
  if (!start_ || end_ || day < *start_) {
    start_ = day;
    end_.reset();
  } else {
    end_ = day;
  }
  shadeRange();
  updateSummary();
}

void DateRangePickerDialog::showEvent(QShowEvent* event) {
  AppBottomSheetContent::showEvent(event);
  // Focus goes to the calendar as the sheet opens, so arrows and Enter work at once.
  calendar_->setFocus(Qt::PopupFocusReason);
}

bool DateRangePickerDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      pick(calendar_->selectedDate());
      // Consumed, so the view does not also handle the key.
      return true;
    }
  }
  // Every other event is left to the base class.
  return AppBottomSheetContent::eventFilter(watched, event);
}

void DateRangePickerDialog::shadeRange() {
  calendar_->setDateTextFormat(QDate(), QTextCharFormat());  // clears every day's format
  const AppColorScheme& scheme = colors(this);
  // Days that cannot be picked look disabled (the style sheet colours every day alike); a
  // month grid shows at most six weeks, so that many days beyond each end are enough.
  QTextCharFormat outside;
  // The onSurface colour at alpha 97 out of 255.
  outside.setForeground(QColor(scheme.onSurface.red(), scheme.onSurface.green(), scheme.onSurface.blue(), 97));
  for (int i = 1; i <= 42; ++i) {
    calendar_->setDateTextFormat(calendar_->maximumDate().addDays(i), outside);
    calendar_->setDateTextFormat(calendar_->minimumDate().addDays(-i), outside);
  }
  if (!start_) return;
  QTextCharFormat inside;
  inside.setBackground(scheme.primaryContainer);
  inside.setForeground(scheme.onPrimaryContainer);
  QTextCharFormat edge;
  edge.setBackground(scheme.primary);
  edge.setForeground(scheme.onPrimary);
  edge.setFontWeight(QFont::Bold);
  // With no end, both edge formats below land on the start day.
  const QDate last = end_.value_or(*start_);
  // For start 3 and end 6, days 4 and 5 get the inside format; the loop does nothing when the ends
  // are one day apart or equal.
  for (QDate day = start_->addDays(1); day < last; day = day.addDays(1)) calendar_->setDateTextFormat(day, inside);
  calendar_->setDateTextFormat(*start_, edge);
  calendar_->setDateTextFormat(last, edge);
}

void DateRangePickerDialog::updateSummary() {
  const AppLocalizations& l10n = AppLocalizations::of(this);
  if (!start_) {
    summary_->setText(l10n.text("Pick the first day", "Chagua siku ya kwanza"));
  } else if (!end_) {
    summary_->setText(dayText(*start_) + QStringLiteral("  →  ") +
                      l10n.text("pick the last day", "chagua siku ya mwisho"));
  } else {
    summary_->setText(dayText(*start_) + QStringLiteral("  →  ") + dayText(*end_));
  }
  // OK works only once a start exists, matching chosenRange.
  ok_->setEnabled(start_.has_value());
}
