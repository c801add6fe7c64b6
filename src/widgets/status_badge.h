#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A coloured pill that shows a status word from the server or the local tables ("paid",
// "Active", "cancelled") as a localised label in the colours of its kind.
class QPainter;

class StatusBadge : public QWidget {
  Q_OBJECT
 public:
  explicit StatusBadge(QString status, QWidget* parent = nullptr);

  QString status() const { return status_; }
  void setStatus(const QString& status);

  // What is drawn now (resolved against the current theme and language).
  QString label() const { return resolveStatus().label; }
  QColor backgroundColor() const { return resolveStatus().background; }
  QColor textColor() const { return resolveStatus().foreground; }

  // The same pill for a row painted by a delegate: its size for `status`, and the pill itself
  // drawn into `box`, in the theme and language of `context`.
  static QSize pillSize(const QString& status, const QWidget* context);
  static void paintPill(QPainter& painter, const QRect& box, const QString& status, const QWidget* context);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Resolved {
    QColor background;
    QColor foreground;
    QString label;
  };
  Resolved resolveStatus() const { return resolve(status_, this); }
  static Resolved resolve(const QString& status, const QWidget* context);
  static QString capitalize(const QString& word);

  QString status_;
};
