/*
 * A bottom-sheet content made of a 24-hour QTimeEdit and Cancel/OK actions. Closing with a QTime
 * completes the awaiting show() with that time; closing without one completes it with nothing. An
 * event filter on the edit turns Enter into OK and Esc into Cancel. Titles and button texts are
 * set, and set again on a language change, by relabelOnLanguageChange from two alternatives
 * through l10n.text.
 */
#include "screens/settings/report_time_sheet.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <functional>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "widgets/app_bottom_sheet.h"

namespace {

QPushButton* actionButton(const char* name) {
  auto* button = new QPushButton;
  button->setObjectName(QLatin1String(name));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFont(AppTypography::labelLarge().font());
  setVariant(button, Variant::sheetAction);
  return button;
}

// "HH:mm" gives a 24-hour display. Wrapping makes stepping up from 23 go to 00, and the same for
// minutes.
QTimeEdit* makeTimeEdit(QTime initial) {
  auto* edit = new QTimeEdit(initial);
  edit->setObjectName(QStringLiteral("reportTimeEdit"));
  edit->setDisplayFormat(QStringLiteral("HH:mm"));
  edit->setWrapping(true);
  edit->setFont(AppTypography::headlineSmall().font());
  edit->setMinimumHeight(52);
  return edit;
}

}  // namespace

ReportTimeSheet::ReportTimeSheet(QTime initial, QWidget* parent)
    : AppBottomSheetContent(QString(), makeTimeEdit(initial), {}, parent) {
  setObjectName(QStringLiteral("reportTimeSheet"));
  // The base was handed makeTimeEdit's result as its child, so child() returns that QTimeEdit.
  edit_ = static_cast<QTimeEdit*>(child());
  cancel_ = actionButton("reportTimeCancel");
  confirm_ = actionButton("reportTimeConfirm");
  setActions({cancel_, confirm_});
  connect(cancel_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this); });
  connect(confirm_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, edit_->time()); });
  edit_->installEventFilter(this);
  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
    setTitle(l10n.text(QStringLiteral("Daily report time"), QStringLiteral("Muda wa ripoti ya kila siku")));
    edit_->setAccessibleName(l10n.text(QStringLiteral("Daily report time"), QStringLiteral("Muda wa ripoti ya kila siku")));
    const QString cancel = l10n.text(QStringLiteral("Cancel"), QStringLiteral("Ghairi"));
    cancel_->setText(cancel);
    cancel_->setAccessibleName(cancel);
    const QString ok = l10n.text(QStringLiteral("OK"), QStringLiteral("Sawa"));
    confirm_->setText(ok);
    confirm_->setAccessibleName(ok);
  });
  // Focus given to the sheet goes on to the time edit.
  setFocusProxy(edit_);
}

bool ReportTimeSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      closeAppBottomSheet(this, edit_->time());
      return true;
    }
    // The spin box would take Esc for itself; it closes the sheet, as everywhere.
    if (key == Qt::Key_Escape) {
      closeAppBottomSheet(this);
      return true;
    }
  }
  // Every other key and event goes to the base class's filter.
  return AppBottomSheetContent::eventFilter(watched, event);
}

void ReportTimeSheet::showEvent(QShowEvent* event) {
  AppBottomSheetContent::showEvent(event);
  // The keyboard goes to the hours once the sheet is on screen, with the hours selected: digits
  // typed at once replace them (and then the minutes) instead of landing beside them.
  QTimer::singleShot(0, edit_, [edit = edit_] {
    edit->setFocus(Qt::OtherFocusReason);
    edit->setSelectedSection(QDateTimeEdit::HourSection);
  });
}

// Each call builds a new sheet. The result is nullopt when the sheet closes without a time.
QCoro::Task<std::optional<QTime>> ReportTimeSheet::show(QWidget* context, QTime initial) {
  std::function<QWidget*()> builder = [initial] { return new ReportTimeSheet(initial); };
  auto sheet = showAppBottomSheet<QTime>(context, std::move(builder));
  co_return co_await std::move(sheet);
}
