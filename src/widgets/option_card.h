#pragma once

#include <QAbstractButton>
#include <QString>

// One choice drawn as a card: an icon tile, a title (over an optional subtitle) and a chevron in
// a rounded, outlined box. It takes the focus, lights up under the pointer, and opens with a
// click, Space or Enter.
class OptionCard : public QAbstractButton {
  Q_OBJECT
 public:
  // `tileSize` 44 for a row of a sheet, 48 for a card that also carries a subtitle.
  OptionCard(QString icon, int tileSize, QWidget* parent = nullptr);

  void setTexts(const QString& title, const QString& subtitle = {});
  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString icon_;
  int tileSize_;
  QString title_;
  QString subtitle_;
};
