#pragma once

// The small parts of the audit screens: the action badge's colours, the filter chip, the action
// picker sheet and the initial avatar.

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

#include "widgets/app_bottom_sheet_content.h"

class QPainter;

namespace audit {

// The known actions, in the picker's order (after "All actions").
const QStringList& knownActions();

// The badge of an action: its text colour and background.
struct BadgeStyle {
  QColor text;
  QColor background;
};
BadgeStyle badgeStyleFor(const QString& action, const QWidget* context);
// Paints the badge with its top left at `at`; answers its width.
int paintBadge(QPainter* painter, QPoint at, const QString& action, const QWidget* context);

// The first character of the name in upper case, "?" when it is absent or empty.
QString initialOf(const std::optional<QString>& userName);
// The name, or "Unknown user".
QString nameOf(const std::optional<QString>& userName);

// "MM/dd – MM/dd" when both ends are set, else "Date range".
QString dateChipLabel(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end);

}  // namespace audit

// A rounded filter chip with an icon: highlighted (primary container, primary border 1.5 wide)
// when its filter is set. Tab reaches it; Enter and Space press it.
class AuditChip : public QAbstractButton {
  Q_OBJECT
 public:
  AuditChip(const QString& icon, QWidget* parent = nullptr);

  void setLabel(const QString& label);
  void setHighlighted(bool highlighted);
  bool isHighlighted() const { return highlighted_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString icon_;
  bool highlighted_ = false;
};

// What the action picker closed with: the chosen action, none for "All actions".
struct ActionChoice {
  std::optional<QString> action;
};

// One line per known action, "All actions" first; the current one carries a check mark. A line
// closes the sheet with its choice.
class ActionPicker : public AppBottomSheetContent {
  Q_OBJECT
 public:
  explicit ActionPicker(std::optional<QString> current, QWidget* parent = nullptr);

 protected:
  // Enter on a line chooses it, as a click does.
  bool eventFilter(QObject* watched, QEvent* event) override;
};
