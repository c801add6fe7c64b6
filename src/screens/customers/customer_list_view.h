#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QString>

#include <functional>
#include <optional>

#include "models/sales_models.h"
#include "widgets/paged_list_model.h"

class QVariantAnimation;

// The customers the book has read, as rows of one list view.
class CustomerListModel : public PagedListModel<Customer> {
 public:
  enum Role { ContactRole = Qt::UserRole + 1, InitialRole, StatusRole, IdRole };
  using PagedListModel::PagedListModel;

  // The contact line of a customer without phone and e-mail, in the current language.
  void setNoContactText(const QString& text);
  // The contact line: the phone, else the e-mail, else the "no contact" text.
  static QString contactLine(const Customer& customer, const QString& none);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  QString noContact_;
};

// The customer book's list: one row per customer painted by a delegate (avatar letter, name, a
// contact line and the active badge). When the book may change customers, a click, Return or
// Space opens the current row; a drag of a row from its end towards its start reveals a delete
// background and asks to delete (the row springs back; the swipe removes nothing itself); the
// Delete key and the context menu ask the same.
class CustomerListView : public QListView {
  Q_OBJECT
 public:
  explicit CustomerListView(QWidget* parent = nullptr);

  CustomerListModel* customers() const { return model_; }
  void setCanManage(bool canManage) { canManage_ = canManage; }
  void setOnOpen(std::function<void(const Customer&)> onOpen) { onOpen_ = std::move(onOpen); }
  void setOnDelete(std::function<void(const Customer&)> onDelete) { onDelete_ = std::move(onDelete); }
  // Room below the last row.
  void setBottomRoom(int pixels) { setViewportMargins(0, 0, 0, pixels); }

  // How far the drag takes a row before it asks to delete.
  static constexpr int kSwipeThreshold = 96;
  static constexpr int kRowHeight = 63;  // a divider line and the row
  // The row being dragged and how far (0 at rest, negative towards the start).
  int swipeRow() const { return swipeRow_.isValid() ? swipeRow_.row() : -1; }
  double swipeOffset() const { return offset_; }

 protected:
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  std::optional<Customer> customerAt(const QModelIndex& index) const;
  void open(const QModelIndex& index);
  void askDelete(const QModelIndex& index);
  void springBack();
  // Moves the content by `rows` rows, so what is in sight stays when rows come or go above it.
  void shiftBy(int rows);

  CustomerListModel* model_;
  int topRow_ = -1;  // the first row in sight before rows came or went
  bool canManage_ = false;
  std::function<void(const Customer&)> onOpen_;
  std::function<void(const Customer&)> onDelete_;
  std::optional<QPoint> pressAt_;
  QPersistentModelIndex swipeRow_;
  bool dragging_ = false;
  double offset_ = 0.0;
  QVariantAnimation* spring_ = nullptr;
};
