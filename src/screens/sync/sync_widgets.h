#pragma once

// Small painted widgets shared by the sync errors list and the conflict sheet. Their colours are
// looked up when they paint, so they follow a change of theme without code of their own.

#include <QColor>
#include <QPushButton>
#include <QString>
#include <QWidget>

// A colour of the theme in force, chosen when painting.
using ThemeColor = QColor (*)(const QWidget* context);

namespace SyncColors {
QColor surface(const QWidget* w);
QColor onSurface(const QWidget* w);
QColor muted(const QWidget* w);
QColor primary(const QWidget* w);
QColor outlineVariant(const QWidget* w);
QColor error(const QWidget* w);
QColor errorContainer(const QWidget* w);
QColor warning(const QWidget* w);
QColor warningContainer(const QWidget* w);
QColor info(const QWidget* w);
QColor success(const QWidget* w);
QColor onPrimary(const QWidget* w);
QColor onWarning(const QWidget* w);
}  // namespace SyncColors

// Plain text (never markup) wrapped in a rounded, tinted box; with a line limit, the last line
// shown ends in an ellipsis when the text is longer.
class TextPanel : public QWidget {
  Q_OBJECT
 public:
  TextPanel(QString text, ThemeColor foreground, ThemeColor background, QWidget* parent = nullptr);

  void setMaxLines(int lines) { maxLines_ = lines; updateGeometry(); }  // 0: no limit
  void setPadding(int padding) { padding_ = padding; updateGeometry(); }
  void setCornerRadius(int radius) { radius_ = radius; }
  void setLineHeight(qreal factor) { lineHeight_ = factor; updateGeometry(); }

  QString text() const { return text_; }
  // The lines drawn at `width` (the last one elided when clamped).
  QStringList visibleLines(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  ThemeColor foreground_;
  ThemeColor background_;
  int maxLines_ = 0;
  int padding_ = 12;
  int radius_ = 10;
  qreal lineHeight_ = 1.3;
};

// An icon inside a rounded, tinted square.
class IconTile : public QWidget {
  Q_OBJECT
 public:
  // `fillAlpha` tints the fill from `fill` (1.0 draws it as it is).
  IconTile(QString icon, int iconSize, int boxSize, ThemeColor iconColor, ThemeColor fill, qreal fillAlpha = 1.0,
           int radius = 10, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  int iconSize_;
  ThemeColor iconColor_;
  ThemeColor fill_;
  qreal fillAlpha_;
  int radius_;
};

// A short bold word on a rounded tint of its colour.
class TintBadge : public QWidget {
  Q_OBJECT
 public:
  // The fill is `fill` at `fillAlpha` (1.0 draws it as it is).
  TintBadge(QString text, ThemeColor foreground, ThemeColor fill, qreal fillAlpha, QWidget* parent = nullptr);

  QString text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
  ThemeColor foreground_;
  ThemeColor fill_;
  qreal fillAlpha_;
};

// A push button in a colour of the theme, filled or as a text button, with a leading icon.
class ToneButton : public QPushButton {
  Q_OBJECT
 public:
  enum class Kind { filled, text };
  // A filled button draws its label in `onTone`.
  ToneButton(QString label, QString icon, ThemeColor tone, Kind kind, ThemeColor onTone = nullptr,
             QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* e) override;

 private:
  void restyle();

  QString icon_;
  ThemeColor tone_;
  ThemeColor onTone_;
  Kind kind_;
  bool restyling_ = false;
};
