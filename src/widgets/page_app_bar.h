#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class ElidedLabel;
class QToolButton;

// The top bar of a product page: a back arrow (shown while a page lies below), the title, and
// actions at the end; on the surface colour with a thin outline-variant line under it.
class PageAppBar : public QWidget {
  Q_OBJECT
 public:
  explicit PageAppBar(std::function<void()> onBack, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  void setBackVisible(bool visible);
  // Adds a widget at the end of the bar (the bar takes it).
  void addAction(QWidget* action);
  // Adds a widget in front of the title, after the back arrow (the bar takes it).
  void addLeading(QWidget* widget);
  QToolButton* backButton() const { return back_; }
  ElidedLabel* titleLabel() const { return title_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QToolButton* back_;
  ElidedLabel* title_;
  QHBoxLayout* row_;
};

// A round icon button of an app bar, drawn in the on-surface colour of the theme in force.
QToolButton* makeAppBarIconButton(const QString& icon, const QString& objectName, QWidget* parent);
