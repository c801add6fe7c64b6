#pragma once

#include <QString>
#include <QTime>

#include <optional>

#include <qcoro/qcorotask.h>

#include "widgets/page.h"

class BusinessTypeDropdown;
class FormField;
class QLabel;
class QPushButton;
class RegionDropdown;
class ShimmerFormBody;

// The company profile: loads the business account from the server, edits its name, type and
// region and, for an owner, the time of the daily report, and saves straight to the server; the
// answer goes into the session. Until a load has succeeded there is nothing to save: a failed
// load shows its error with "Retry" and no "Save", so an empty form never overwrites the
// business.
class BusinessEditScreen : public Page {
  Q_OBJECT
 public:
  explicit BusinessEditScreen(ProviderContainer& container, QWidget* parent = nullptr);

  // "HH:MM" (anything after a second ":" ignored) as a time of day; 23:59 for an absent, empty
  // or unreadable text and for an hour above 23 or a minute above 59.
  static QTime parseTime(const std::optional<QString>& text);
  // Hours and minutes, two digits each: "09:05".
  static QString formatTime(QTime time);

  enum class Phase { loading, failed, editing };
  Phase phase() const { return phase_; }
  QTime reportTime() const { return reportTime_; }

 protected:
  void onFirstShow() override;

 private:
  QCoro::Task<> load();
  QCoro::Task<> pickReportTime();
  void render();
  void relabel();
  bool validate();
  void save();
  bool isOwner() const;

  Phase phase_ = Phase::loading;
  QString loadError_;
  std::optional<QString> subdomain_;
  std::optional<QString> businessType_;
  std::optional<QString> region_;
  QTime reportTime_{23, 59};
  bool picking_ = false;

  ShimmerFormBody* loading_ = nullptr;
  QWidget* errorBox_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* form_ = nullptr;
  FormField* name_ = nullptr;
  BusinessTypeDropdown* type_ = nullptr;
  FormField* description_ = nullptr;
  RegionDropdown* region_field_ = nullptr;
  QWidget* reportBlock_ = nullptr;
  QLabel* reportCaption_ = nullptr;
  QLabel* reportLabel_ = nullptr;
  QPushButton* reportTimeButton_ = nullptr;
  QLabel* reportNote_ = nullptr;
  QLabel* subdomainValue_ = nullptr;
  QPushButton* save_ = nullptr;
};
