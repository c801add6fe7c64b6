#pragma once

#include <QListView>

#include <functional>
#include <optional>

#include "models/service_models.h"
#include "widgets/paged_list_model.h"

// The services the list has read, one list row per service.
class ServiceListModel : public PagedListModel<Service> {
 public:
  enum Role { PriceRole = Qt::UserRole + 1 };
  explicit ServiceListModel(QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

// The services list: one tile per service painted by a delegate (a green dot, the name on one
// line, the default price), two cards side by side on a wide window, else rows with a thin line
// under each. Cells wrap in reading order, so the arrow keys move as they look: Left and Right
// along a line, Up and Down between lines. With an open action (a user who may manage services)
// a click, Return, Enter or Space opens the current service; without one the tiles only show.
// Assistive tools see one list item per service: its name, with the price as the description.
class ServiceListView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kCardHeight = 82;
  static constexpr int kGap = 12;
  static constexpr int kRowHeight = 50;

  explicit ServiceListView(QWidget* parent = nullptr);

  ServiceListModel* services() const { return model_; }
  // Two cards a line with the page's side padding (a wide window), or one row a line.
  void setWide(bool wide, int sidePadding);
  bool isWide() const { return wide_; }
  // Empty: the tiles only show.
  void setOnOpen(std::function<void(const Service&)> onOpen);
  bool isTappable() const { return bool(onOpen_); }

  // The room a service takes in the view: its tile and, on a wide window, the gap beside and below.
  QSize cellSize() const { return cell_; }
  // The tile painted within a cell.
  QRect tileRect(const QRect& cell) const;
  // The service shown at `index`, if any.
  std::optional<Service> serviceAt(const QModelIndex& index) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void open(const QModelIndex& index);
  int barRoom() const;
  int layoutWidth() const;
  void updateCell();
  void updateCursor(const QPoint& at);

  ServiceListModel* model_;
  std::function<void(const Service&)> onOpen_;
  bool wide_ = false;
  QSize cell_{100, kRowHeight};
};
