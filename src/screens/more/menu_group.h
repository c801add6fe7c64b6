#pragma once

#include <QAbstractButton>
#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

#include "screens/sync/sync_colors.h"

class AppIcon;
class QLabel;
class QVBoxLayout;

// One entry of a menu group: icon, title, optional subtitle and a chevron. A click, Return or
// Space runs its action.
class MenuRow : public QAbstractButton {
  Q_OBJECT
 public:
  MenuRow(const QString& icon, const QString& title, std::optional<QString> subtitle, std::function<void()> action,
          QWidget* parent = nullptr);

  QString title() const;
  std::optional<QString> subtitle() const;
  void setTitle(const QString& title);
  void setSubtitle(std::optional<QString> subtitle);
  // Icon and title in the error colour.
  void setErrorTone();
  // The icon drawn in `iconColor` on a rounded square of `fill`, for rows that stand out.
  void setIconSquare(ThemeColor iconColor, ThemeColor fill);
  // Widgets placed before the chevron (a count badge).
  void addTrailing(QWidget* widget);
  void setChevronVisible(bool visible);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void recolour();

  AppIcon* icon_;
  QWidget* iconSquare_ = nullptr;
  AppIcon* chevron_;
  QLabel* title_;
  QLabel* subtitle_;
  bool errorTone_ = false;
  // The keyboard moved here: the focus wash shows. Focus handed back to the row (the tab shown
  // again after a page it opened) or taken by a click shows none.
  bool keyboardFocus_ = false;
};

// A bordered, rounded card of rows with a thin divider (indented 48) between two rows.
class MenuGroup : public QFrame {
  Q_OBJECT
 public:
  explicit MenuGroup(QWidget* parent = nullptr);

  // Appends a row (a MenuRow or any settings row), after a divider unless it is the first;
  // answers that divider.
  QWidget* addRow(QWidget* row);
  // A divider that spans the whole card (between the parts of a section).
  void addFullDivider();
  QVBoxLayout* column() const { return column_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QVBoxLayout* column_;
};

// The small muted caption above a group.
QLabel* makeSectionLabel(const QString& text, QWidget* parent);

// A thin divider line, indented from the left.
QWidget* makeDivider(int indent, QWidget* parent);
