#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis when it does not fit; with `withTooltip`
// the whole text is its tooltip.
class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(bool withTooltip = false, QWidget* parent = nullptr);

  void setFullText(const QString& text);
  QString fullText() const { return full_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refit();

  QString full_;
  bool withTooltip_;
};
