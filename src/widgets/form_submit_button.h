#pragma once

#include <QColor>
#include <QPushButton>

#include <functional>
#include <optional>

#include "widgets/focus_return.h"

class QVariantAnimation;

struct FormSubmitButtonOptions {
  QString label;
  std::function<void()> onPressed{};
  bool isLoading = false;
  std::optional<QColor> color{};  // the primary colour when not given
};

// A form's main button: full width, 52 high, radius 10. While loading it takes no presses and
// shows a small spinner instead of its label; a button that had the keyboard focus has it again
// once loaded.
class FormSubmitButton : public QPushButton {
  Q_OBJECT
 public:
  explicit FormSubmitButton(FormSubmitButtonOptions options, QWidget* parent = nullptr);

  bool isLoading() const { return loading_; }
  void setLoading(bool loading);
  void setLabel(const QString& label);
  QString label() const { return label_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  // The colour of the label and focus ring on `fill`: the theme's matching on-colour.
  QColor onColorFor(const QColor& fill) const;

  QString label_;
  std::optional<QColor> color_;
  bool loading_ = false;
  QVariantAnimation* spin_;
  FocusReturn focusReturn_;
};
