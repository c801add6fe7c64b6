#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QToolButton;

// The common body of a sheet: a grab handle, the title, the body in a scroll area and,
// when there are any, the actions in a right-aligned row. Never taller than 90 % of the window.
class AppBottomSheetContent : public QWidget {
  Q_OBJECT
 public:
  AppBottomSheetContent(const QString& title, QWidget* child, const QList<QWidget*>& actions = {},
                        QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QWidget* child() const { return child_; }
  // A close button at the end of the title row; it dismisses the sheet as Esc does.
  void addCloseButton();
  QToolButton* closeButton() const { return close_; }

  QSize sizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  // A change of the body's size (a field's error line, a style applied at the first show) is a
  // change of the sheet's own height: the scroll area in between would swallow it.
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Adds the action row; for subclasses that make their actions after the base exists.
  void setActions(const QList<QWidget*>& actions);

 private:
  int naturalHeight(int width) const;
  int titleRowHeight(int width) const;
  int maxHeight() const;

  QLabel* title_;
  QHBoxLayout* titleRow_;
  QToolButton* close_ = nullptr;
  QScrollArea* scroll_;
  QWidget* child_;
  QWidget* actionsRow_ = nullptr;
};
