#pragma once

#include <QAbstractButton>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

#include "sync/sync_engine.h"
#include "widgets/app_bottom_sheet.h"

// The sheet that asks which version of a conflicting record to keep: the device's (the queued
// write is sent again) or the server's (the write is dropped). Picking one closes the sheet
// first and then starts its action without waiting for it. English only.
class ConflictSheet : public QWidget {
  Q_OBJECT
 public:
  using Action = std::function<void()>;

  ConflictSheet(ConflictEvent event, Action keepMine, Action useServer, QWidget* parent = nullptr);

  // How the sheet is shown: always a bottom sheet.
  //   co_await showAppBottomSheet<bool>(this, sheet, ConflictSheet::sheetOptions());
  static AppBottomSheetOptions sheetOptions();

  // "sale_order" -> "Sale Order": blanks for underscores, each word with a capital first letter.
  static QString entityLabel(const QString& entityType);

  const ConflictEvent& event() const { return event_; }

 private:
  void choose(const Action& action);

  ConflictEvent event_;
  Action keepMine_;
  Action useServer_;
};

// One choice of the sheet: an icon, a title over a subtitle and a chevron, in one colour.
class ConflictOptionTile : public QAbstractButton {
  Q_OBJECT
 public:
  using ColorFn = QColor (*)(const QWidget*);
  ConflictOptionTile(const QString& icon, const QString& title, const QString& subtitle, ColorFn color,
                     QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  ColorFn color_;
};
