#pragma once

#include <QMenu>

// A pop-up menu whose destructive entries ("Revoke access", "Delete") are drawn in the error
// colour, in a shade that reads on the menu. The style sheet has no selector for one entry.
class ActionMenu : public QMenu {
  Q_OBJECT
 public:
  explicit ActionMenu(QWidget* parent = nullptr);

  // Marks `action` as destructive.
  static void setDestructive(QAction* action);
  static bool isDestructive(const QAction* action);
  // The colour a destructive entry's text is drawn in, in the theme in force.
  QColor destructiveTextColor() const;

 protected:
  void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;
};
