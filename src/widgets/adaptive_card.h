#pragma once

#include <QPointer>
#include <QWidget>

// A form's frame: at most `maxWidth` wide on every window; on a desktop-wide window drawn as a
// card (surface fill, radius 24, outline-variant border, soft shadow, `padding` inside), on a
// narrow one the child stands bare.
class AdaptiveCard : public QWidget {
  Q_OBJECT
 public:
  explicit AdaptiveCard(QWidget* child, int maxWidth = 620, int padding = 32, QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  bool isCard() const { return card_; }
  // The painted card's area (empty on a narrow window).
  QRect cardRect() const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void showEvent(QShowEvent*) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyMode();

  QWidget* child_;
  int maxWidth_;
  int padding_;
  bool card_ = false;
  QPointer<QWidget> watchedWindow_;
};
