#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// What the services list shows when no service is listed (none yet, or none matches the
// search): the service glyph, a title, a hint, and a "New Service" button for a user who may
// manage services.
class ServicesEmptyState : public QWidget {
  Q_OBJECT
 public:
  explicit ServicesEmptyState(std::function<void()> onNew, QWidget* parent = nullptr);

  void setCanManage(bool canManage);

 private:
  void relabel();

  QLabel* title_;
  QLabel* detail_;
  QPushButton* newService_;
};
