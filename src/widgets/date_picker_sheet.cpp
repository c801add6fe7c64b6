#include "widgets/date_picker_sheet.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QPushButton>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "widgets/app_bottom_sheet.h"

namespace {

QCalendarWidget* makeCalendar(QDate initial, QDate first, QDate last) {
  auto* calendar = new QCalendarWidget;
  calendar->setObjectName(QStringLiteral("datePickerCalendar"));
  calendar->setDateRange(first, last);
  calendar->setSelectedDate(qBound(first, initial, last));
  calendar->setGridVisible(false);
  calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
  calendar->setMinimumSize(300, 260);
  return calendar;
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
  calendar_ = static_cast<QCalendarWidget*>(child());
  cancel_ = actionButton("datePickerCancel");
  confirm_ = actionButton("datePickerConfirm");
  setActions({cancel_, confirm_});
  connect(cancel_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this); });
  connect(confirm_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, calendar_->selectedDate()); });
  connect(calendar_, &QCalendarWidget::activated, this, [this](QDate day) { closeAppBottomSheet(this, day); });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    setTitle(l10n.text(QStringLiteral("Select date"), QStringLiteral("Chagua tarehe")));
    calendar_->setLocale(QLocale(l10n.isSwahili() ? QLocale::Swahili : QLocale::English));
    const QString cancel = l10n.text(QStringLiteral("Cancel"), QStringLiteral("Ghairi"));
    cancel_->setText(cancel);
    cancel_->setAccessibleName(cancel);
    const QString ok = l10n.text(QStringLiteral("OK"), QStringLiteral("Sawa"));
    confirm_->setText(ok);
    confirm_->setAccessibleName(ok);
  });
  setFocusProxy(calendar_);
}

QCoro::Task<std::optional<QDate>> DatePickerSheet::show(QWidget* context, QDate initial, QDate first, QDate last) {
  std::function<QWidget*()> builder = [initial, first, last] { return new DatePickerSheet(initial, first, last); };
  auto sheet = showAppBottomSheet<QDate>(context, std::move(builder));
  co_return co_await std::move(sheet);
}
