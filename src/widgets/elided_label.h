#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis when it does not fit; with `withTooltip`
// the text is its tooltip. A text of any length costs what a line can show: only its start (see
// LongText) is measured, elided, told to screen readers and put in the tooltip.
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
  QString shown_;  // the start of full_ that is measured and elided
  bool withTooltip_;
};
