#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include "widgets/app_bottom_sheet_content.h"

class ProviderContainer;
class QLabel;
class QVBoxLayout;

// The how-to videos of one main tab (its own and the "general" ones) in a bottom sheet; a tap
// on a video opens it outside the application and leaves the sheet open.
class TutorialVideosSheet : public AppBottomSheetContent {
  Q_OBJECT
 public:
  TutorialVideosSheet(ProviderContainer& container, QString tabName, QWidget* parent = nullptr);

  const QString& tabName() const { return tabName_; }

  // Opens the sheet over the window of `context`; completes when it is closed.
  static QCoro::Task<> show(QWidget* context, ProviderContainer& container, QString tabName);

 private:
  void render();

  ProviderContainer& container_;
  QString tabName_;
  QLabel* subtitle_;
  QWidget* content_;
  QVBoxLayout* contentLayout_;
};
