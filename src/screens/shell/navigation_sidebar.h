#pragma once

#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "models/auth_models.h"
#include "screens/shell/floating_nav_destination.h"

class ElidedLabel;

class QVBoxLayout;
class SidebarBranchChip;
class SidebarItem;

// The column at the left of a wide window: brand header, the business with its active branch
// (a branch switcher for owners), the destinations and the signed-in user. Holds no navigation
// state: the main layout hands it everything with `setModel` whenever something changes.
class NavigationSidebar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 264;

  struct Model {
    int selectedIndex = 0;
    std::function<void(int)> onSelect;
    QList<FloatingNavDestination> destinations;
    QString businessName;
    std::optional<Branch> activeBranch;
    QList<Branch> branches;
    // Empty: no switching (a staff user).
    std::function<void(const QString& branchId)> onBranchSwitch;
    // A switch is under way: the chip shows it and takes no clicks.
    bool switchingBranch = false;
    QString userLabel;
    QString roleLabel;
  };

  explicit NavigationSidebar(QWidget* parent = nullptr);

  void setModel(Model model);
  // The controls Tab stops on, top to bottom: the branch chip, then the destinations.
  QList<QWidget*> tabStops() const;
  const Model& model() const { return model_; }

  // Whether the branch chip opens the switch menu (an action is given and more than one
  // branch is offered).
  bool offersBranchSwitch() const;
  // The switch menu while switching is offered, else null.
  QMenu* branchMenu() const { return menu_; }

  QSize sizeHint() const override { return {kWidth, 600}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuildItems();
  void rebuildBranchMenu();

  Model model_;
  ElidedLabel* businessName_;
  SidebarBranchChip* chip_;
  QWidget* itemsHost_;
  QVBoxLayout* itemsLayout_;
  QList<SidebarItem*> items_;
  ElidedLabel* userLabel_;
  ElidedLabel* roleLabel_;
  QPointer<QMenu> menu_;
};
