#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// Draws one icon of the icon set at a fixed size. Without a colour of its own it uses the text
// colour of the palette, so it follows the theme.
class AppIcon : public QWidget {
  Q_OBJECT
 public:
  explicit AppIcon(QString name, int size = 24, QWidget* parent = nullptr);

  QString name() const { return name_; }
  void setName(const QString& name);
  void setColor(std::optional<QColor> color);
  void setIconSize(int size);

  QSize sizeHint() const override { return {size_, size_}; }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString name_;
  int size_;
  std::optional<QColor> color_;
};
