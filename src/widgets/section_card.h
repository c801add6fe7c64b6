#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

class QLabel;

// A titled card that groups the fields of a detail or form screen: the title in small muted
// type, a divider, then the content inside `padding` (16 on every side unless given).
class SectionCard : public QWidget {
  Q_OBJECT
 public:
  SectionCard(const QString& title, QWidget* child, std::optional<QMargins> padding = std::nullopt,
              QWidget* parent = nullptr);

  QWidget* child() const { return child_; }
  void setTitle(const QString& title);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QLabel* title_;
  QWidget* child_;
};
