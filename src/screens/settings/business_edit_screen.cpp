/*
 * Edits the business profile and saves it to the server. The constructor stacks three panes (a
 * shimmer while loading, an error box with Retry, and the form), and render() shows one of them
 * from phase_. load() fetches the business, fills the fields and moves to editing. save() checks
 * the form, copies it into a BusinessChange and runs the free coroutine saveBusiness through
 * runAction. saveBusiness sends the update, hands the returned tenant to the auth notifier and
 * starts a setup-checklist refresh. The daily report time is held as a QTime, picked in a sheet,
 * and sent as "HH:MM" only when the user is an owner.
 */
#include "screens/settings/business_edit_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "providers/auth_provider.h"
#include "providers/setup_checklist_provider.h"
#include "screens/settings/report_time_sheet.h"
#include "theme/field_metrics.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/api_error.h"
#include "widgets/app_icon.h"
#include "widgets/app_toast.h"
#include "widgets/field_leading_icon.h"
#include "widgets/form_field.h"
#include "widgets/registration/business_type_dropdown.h"
#include "widgets/registration/region_dropdown.h"
#include "widgets/run_action.h"
#include "widgets/shimmer.h"
#include "widgets/text_label.h"

namespace {

// Passed to Page as the page's maxWidth.
constexpr int kMaxContentWidth = 760;
// The business-type value that shows the description field and makes it required on save.
const QString kOther = QStringLiteral("other");

// A muted small section heading with 1px letter spacing and demibold weight; `name` becomes its
// objectName.
QLabel* caption(QWidget* parent, const QString& text, const char* name) {
  QLabel* label = makeLabel(parent, "labelSmall", text, "muted");
  label->setObjectName(QLatin1String(name));
  QFont font = label->font();
  font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// A snapshot of the form that the save lambda captures by value, so the save uses these values and
// not the widgets. businessTypeOther is empty unless the type is "other", and dailyReportTime is
// nullopt for non-owners.
struct BusinessChange {
  QString name;
  std::optional<QString> businessType;
  QString businessTypeOther;
  std::optional<QString> region;
  std::optional<QString> dailyReportTime;
};

// Takes guarded pointers rather than the screen, so the save can outlive the page. A failed update
// throws out of here to the caller, and then neither the session nor the checklist is touched.
QCoro::Task<> saveBusiness(AuthService& service, QPointer<AuthNotifier> auth,
                           QPointer<SetupChecklistNotifier> checklist, BusinessChange change) {
  // The ticket is read before the request, so applyTenant receives the session that asked for the
  // change, not whichever session exists when the answer arrives. If auth is already gone, asked
  // is empty and the answer is never applied.
  const std::optional<SessionTicket> asked = auth ? std::optional(auth->session()) : std::nullopt;
  auto update = service.updateMyBusiness(change.name, change.businessType, change.businessTypeOther, change.region,
                                         change.dailyReportTime);
  Tenant tenant = co_await std::move(update).unguarded();  // unowned: a free function, `auth` is a guarded pointer
  // Both are checked because the notifier may be destroyed during the await above.
  if (auth && asked) {
    auto apply = auth->applyTenant(*asked, std::move(tenant));
    co_await std::move(apply);
  }
  // Detached, so the save completes without waiting for the checklist reload.
  if (checklist) detach(checklist->refresh(), QStringLiteral("setup checklist after a business edit"));
}

}  // namespace

BusinessEditScreen::BusinessEditScreen(ProviderContainer& container, QWidget* parent)
    : Page(container, {.name = QStringLiteral("businessEdit"), .maxWidth = kMaxContentWidth}, parent) {
  setTitle(QStringLiteral("Company Profile"));
  QWidget* page = body()->parentWidget();

  // Placeholder shown only in the loading phase; the 420px minimum keeps the page from collapsing
  // while it shimmers.
  loading_ = new ShimmerFormBody(page);
  loading_->setObjectName(QStringLiteral("businessEditLoading"));
  loading_->setMinimumHeight(420);
  body()->addWidget(loading_);

  errorBox_ = new QWidget(page);
  errorBox_->setObjectName(QStringLiteral("businessEditError"));
  auto* errorColumn = new QVBoxLayout(errorBox_);
  errorColumn->setContentsMargins(0, 48, 0, 0);
  errorColumn->setSpacing(12);
  auto* errorIcon = new AppIcon(QStringLiteral("error_outline"), 56, errorBox_);
  followTheme(errorIcon, [errorIcon] { errorIcon->setColor(colors(errorIcon).error); });
  errorText_ = makeLabel(errorBox_);
  errorText_->setObjectName(QStringLiteral("businessEditErrorText"));
  errorText_->setWordWrap(true);
  errorText_->setAlignment(Qt::AlignCenter);
  retry_ = new QPushButton(QStringLiteral("Retry"), errorBox_);
  retry_->setObjectName(QStringLiteral("businessEditRetry"));
  retry_->setAccessibleName(retry_->text());
  retry_->setCursor(Qt::PointingHandCursor);
  setVariant(retry_, Variant::outlined);
  // Retry reruns load(), which first puts the page back into the loading phase.
  connect(retry_, &QPushButton::clicked, this, [this] { detach(load(), QStringLiteral("business profile")); });
  errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
  errorColumn->addWidget(errorText_);
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  body()->addWidget(errorBox_);

  form_ = new QWidget(page);
  form_->setObjectName(QStringLiteral("businessEditForm"));
  auto* column = new QVBoxLayout(form_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);

  column->addWidget(caption(form_, QStringLiteral("BUSINESS DETAILS"), "businessDetailsCaption"));
  name_ = FormField::line(QStringLiteral("businessNameField"), form_, QStringLiteral("store"));
  name_->setCaption(QStringLiteral("Business Name"));
  column->addWidget(name_);

  column->addWidget(caption(form_, QStringLiteral("BUSINESS TYPE"), "businessTypeCaption"));
  // The dropdown reports a choice, and the screen stores it and mirrors it back. render() then
  // shows or hides the description field, and choosing "other" moves focus straight into that
  // field.
  type_ = new BusinessTypeDropdown(std::nullopt, [this](QString value) {
    businessType_ = value;
    type_->setValue(value);
    render();
    if (value == kOther) description_->input()->setFocus(Qt::OtherFocusReason);
  }, form_);
  column->addWidget(type_);
  description_ = FormField::line(QStringLiteral("businessDescriptionField"), form_, QStringLiteral("edit"));
  description_->setHint(QStringLiteral("Describe your business"));
  column->addWidget(description_);

  column->addWidget(caption(form_, QStringLiteral("REGION"), "regionCaption"));
  // The region is only stored: no other widget depends on it, so there is no render() call here.
  region_field_ = new RegionDropdown(std::nullopt, [this](QString value) {
    region_ = value;
    region_field_->setValue(value);
  }, form_);
  region_field_->setObjectName(QStringLiteral("businessRegionDropdown"));
  column->addWidget(region_field_);

  // Shown only to owners (see render()); its texts are set by relabel(), not here.
  reportBlock_ = new QWidget(form_);
  reportBlock_->setObjectName(QStringLiteral("dailyReportBlock"));
  auto* report = new QVBoxLayout(reportBlock_);
  report->setContentsMargins(0, 0, 0, 0);
  report->setSpacing(8);
  reportCaption_ = caption(reportBlock_, QString(), "dailyReportCaption");
  reportLabel_ = makeLabel(reportBlock_, "bodyMedium");
  reportLabel_->setObjectName(QStringLiteral("dailyReportLabel"));
  reportTimeButton_ = new QPushButton(reportBlock_);
  reportTimeButton_->setObjectName(QStringLiteral("reportTimeField"));
  reportTimeButton_->setCursor(Qt::PointingHandCursor);
  setVariant(reportTimeButton_, Variant::fieldButton);
  addFieldLeadingIcon(reportTimeButton_, QStringLiteral("schedule"));
  connect(reportTimeButton_, &QPushButton::clicked, this,
          [this] { detach(pickReportTime(), QStringLiteral("daily report time")); });
  reportNote_ = makeLabel(reportBlock_, "bodySmall", {}, "muted");
  reportNote_->setObjectName(QStringLiteral("dailyReportNote"));
  reportNote_->setWordWrap(true);
  report->addWidget(reportCaption_);
  report->addWidget(reportLabel_);
  report->addWidget(reportTimeButton_);
  report->addWidget(reportNote_);
  column->addWidget(reportBlock_);

  column->addWidget(caption(form_, QStringLiteral("ACCOUNT INFO"), "accountInfoCaption"));
  auto* info = new QFrame(form_);
  info->setObjectName(QStringLiteral("accountInfoCard"));
  setVariant(info, Variant::card);
  auto* infoRow = new QHBoxLayout(info);
  // The icon and its text stand in the fields' columns above, counted from the card's outer edge
  // (its layout starts inside its outline).
  info->ensurePolished();
  // ensurePolished() comes first so frameWidth() reflects the style sheet. Subtracting the frame
  // width from iconInset makes the icon line up with the field icons above.
  infoRow->setContentsMargins(FieldMetrics::iconInset - info->frameWidth(), 14, 16, 14);
  infoRow->setSpacing(FieldMetrics::iconGap);
  auto* infoIcon = new AppIcon(QStringLiteral("language"), FieldMetrics::iconSize, info);
  infoIcon->setObjectName(QStringLiteral("subdomainIcon"));
  followTheme(infoIcon, [infoIcon] { infoIcon->setColor(colors(infoIcon).onSurfaceVariant); });
  infoRow->addWidget(infoIcon, 0, Qt::AlignVCenter);
  QLabel* subdomainLabel = makeLabel(info, "bodyMedium", QStringLiteral("Subdomain"), "muted");
  subdomainLabel->setObjectName(QStringLiteral("subdomainLabel"));
  infoRow->addWidget(subdomainLabel, 1);
  subdomainValue_ = makeLabel(info, "titleSmall");
  subdomainValue_->setObjectName(QStringLiteral("subdomainValue"));
  infoRow->addWidget(subdomainValue_);
  column->addWidget(info);
  body()->addWidget(form_);
  body()->addStretch(1);

  // Made without a parent and handed to addAction(); render() shows it only in the editing phase.
  save_ = new QPushButton(QStringLiteral("Save"));
  save_->setObjectName(QStringLiteral("businessSaveButton"));
  save_->setAccessibleName(save_->text());
  save_->setCursor(Qt::PointingHandCursor);
  setVariant(save_, Variant::text);
  connect(save_, &QPushButton::clicked, this, &BusinessEditScreen::save);
  addAction(save_);

  // Enter steps through the fields: the name to the type, the description to the region.
  connect(name_->lineEdit(), &QLineEdit::returnPressed, this, [this] { type_->setFocus(Qt::TabFocusReason); });
  connect(description_->lineEdit(), &QLineEdit::returnPressed, this,
          [this] { region_field_->setFocus(Qt::TabFocusReason); });

  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
  // Sets the initial visibility: phase_ starts as loading, so only the shimmer shows.
  render();
}

// Example: "07:30:00" splits into three parts, and the first two give 07:30. "24:00" fails the
// range check and "7" has only one part, so both give 23:59.
QTime BusinessEditScreen::parseTime(const std::optional<QString>& text) {
  const QTime fallback(23, 59);
  if (!text || text->isEmpty()) return fallback;
  const QStringList parts = text->split(QLatin1Char(':'));
  if (parts.size() < 2) return fallback;
  bool hourOk = false, minuteOk = false;
  const int hour = parts[0].toInt(&hourOk);
  const int minute = parts[1].toInt(&minuteOk);
  if (!hourOk || !minuteOk) return fallback;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return fallback;
  return QTime(hour, minute);
}

QString BusinessEditScreen::formatTime(QTime time) {
  // Zero-pads each field to two digits, so 9:05 becomes "09:05", the same form parseTime reads
  // back.
  return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

// The role is read from the auth state on every call, so the report block and the saved report
// time follow the current session.
bool BusinessEditScreen::isOwner() const { return container().read(authProvider).state().isOwner(); }

void BusinessEditScreen::onFirstShow() { detach(load(), QStringLiteral("business profile")); }

// On any exception, tenant stays empty and failure holds the error text. `self` and isStillShown()
// stop a late answer from touching a destroyed or hidden page.
QCoro::Task<> BusinessEditScreen::load() {
  QPointer<BusinessEditScreen> self(this);
  phase_ = Phase::loading;
  render();
  AuthService& service = container().read(authServiceProvider);
  std::optional<Tenant> tenant;
  QString failure;
  try {
    auto fetch = service.getMyBusiness();
    tenant = co_await std::move(fetch).unguarded();  // unowned: hand-guarded by `self`
  } catch (...) {
    failure = ApiError::message(std::current_exception());
  }
  if (!self || !isStillShown()) co_return;
  // A failed load leaves the form unfilled and Save hidden, shows the error with Retry, and
  // repeats the error in a toast.
  if (!tenant) {
    phase_ = Phase::failed;
    loadError_ = failure;
    render();
    showAppToast(this, failure, true);
    co_return;
  }
  name_->setText(tenant->name);
  // A missing businessTypeOther becomes an empty description.
  description_->setText(tenant->businessTypeOther.value_or(QString()));
  subdomain_ = tenant->subdomain;
  businessType_ = tenant->businessType;
  region_ = tenant->region;
  // If the server has no report time or an unreadable one, the picker starts at 23:59.
  reportTime_ = parseTime(tenant->dailyReportTime);
  type_->setValue(businessType_);
  region_field_->setValue(region_);
  phase_ = Phase::editing;
  render();
  name_->input()->setFocus(Qt::OtherFocusReason);
}

// Visibility comes only from phase_, businessType_ and the owner check, so every state change ends
// with a call here.
void BusinessEditScreen::render() {
  loading_->setVisible(phase_ == Phase::loading);
  errorBox_->setVisible(phase_ == Phase::failed);
  errorText_->setText(loadError_);
  form_->setVisible(phase_ == Phase::editing);
  // Nothing to save until the business is loaded: an empty form would overwrite it.
  save_->setVisible(phase_ == Phase::editing);
  description_->setVisible(businessType_ == kOther);
  reportBlock_->setVisible(isOwner());
  reportTimeButton_->setText(formatTime(reportTime_));
  // Outside the editing phase the subdomain shows a dash instead of a stale or empty value.
  subdomainValue_->setText(phase_ == Phase::editing ? subdomain_.value_or(QString()) : QStringLiteral("\u2014"));
}

void BusinessEditScreen::relabel() {
  const AppLocalizations& l = AppLocalizations::of(this);
  // Each text is given in English and in Swahili; AppLocalizations picks one for the current
  // language.
  reportCaption_->setText(l.text(QStringLiteral("DAILY REPORT"), QStringLiteral("RIPOTI YA SIKU")));
  reportLabel_->setText(l.text(QStringLiteral("Daily report time"), QStringLiteral("Muda wa ripoti ya kila siku")));
  reportTimeButton_->setAccessibleName(reportLabel_->text());
  reportNote_->setText(l.text(QStringLiteral("When we close the day and send your summary (East Africa Time)."),
                              QStringLiteral("Wakati tunafunga siku na kutuma muhtasari (saa za Afrika Mashariki).")));
}

// picking_ blocks a second sheet while one is open. If the screen is destroyed meanwhile, the
// coroutine returns without touching any member.
QCoro::Task<> BusinessEditScreen::pickReportTime() {
  if (picking_) co_return;
  picking_ = true;
  QPointer<BusinessEditScreen> self(this);
  auto sheet = ReportTimeSheet::show(this, reportTime_);
  const std::optional<QTime> picked = co_await std::move(sheet);
  if (!self) co_return;
  // Cleared before the result is checked, so a cancelled sheet still lets the button open a new
  // one.
  picking_ = false;
  if (!picked || !isStillShown()) co_return;
  // Rebuilt from hour and minute only, which drops any seconds so the stored time matches what
  // formatTime sends.
  reportTime_ = QTime(picked->hour(), picked->minute());
  render();
}

bool BusinessEditScreen::validate() {
  // The name counts after trimming: " a " fails and "ab" passes. A valid name clears an earlier
  // error.
  const bool ok = name_->text().trimmed().size() >= 2;
  name_->setError(ok ? QString() : QStringLiteral("Business name must be at least 2 characters"));
  return ok;
}

void BusinessEditScreen::save() {
  // Saving before a successful load does nothing, so an empty form never reaches the server.
  if (phase_ != Phase::editing || !validate()) return;
  const bool other = businessType_ == kOther;
  if (other && description_->text().trimmed().isEmpty()) {
    showAppToast(this, QStringLiteral("Please describe your business type"), true);
    return;
  }
  BusinessChange change{.name = name_->text().trimmed(),
                        .businessType = businessType_,
                        .businessTypeOther = other ? description_->text().trimmed() : QString(),
                        .region = region_,
                        .dailyReportTime = isOwner() ? std::optional<QString>(formatTime(reportTime_)) : std::nullopt};
  // The lambda captures a service pointer and guarded notifiers, not `this`, so the save never
  // depends on the screen's lifetime.
  AuthService* service = &container().read(authServiceProvider);
  QPointer<AuthNotifier> auth(&container().read(authProvider));
  QPointer<SetupChecklistNotifier> checklist(&container().read(setupChecklistProvider));
  // While the save runs, the Save button is hidden and the page marked busy. On success the page
  // shows a toast, disables Save and leaves.
  runAction(
      this, ActionBusy::hiding(save_).and_(ActionBusy::of(this)),
      [service, auth, checklist, change] { return saveBusiness(*service, auth, checklist, change); },
      [this] {
        showAppToast(this, QStringLiteral("Business details updated"));
        // Stays disabled while the page closes.
        save_->setEnabled(false);
        leave();
      });
}
