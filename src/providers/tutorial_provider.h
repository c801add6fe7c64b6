#pragma once

// How-to videos: the server's list, fetched once per run on first read and kept (list or
// failure) until the end of the run; its share for one main tab; and whether the user wants
// the how-to button at all (remembered in the preferences store).
//
//   auto& forTab = container.read(tutorialVideosForTabProvider, QStringLiteral("sales"));
//   if (forTab.state().hasValue() && !forTab.state().value->isEmpty()) ...

#include <QCoroTask>
#include <QList>
#include <QString>

#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "services/tutorial_service.h"

using TutorialVideoList = QList<TutorialVideo>;

// The whole list: loading from creation, then the list or the failure's text for good.
class TutorialVideosNotifier : public StateNotifier<AsyncValue<TutorialVideoList>> {
  Q_OBJECT
 public:
  explicit TutorialVideosNotifier(TutorialService& service, QObject* parent = nullptr);

 private:
  QCoro::Task<> load(TutorialService& service);
};

// The videos of one tab: those of exactly that category or of "general", in the list's order;
// loading or failed while the whole list is.
class TabTutorialVideosNotifier : public StateNotifier<AsyncValue<TutorialVideoList>> {
  Q_OBJECT
 public:
  TabTutorialVideosNotifier(TutorialVideosNotifier& source, QString tabName, QObject* parent = nullptr);

  const QString& tabName() const { return tabName_; }
  static AsyncValue<TutorialVideoList> forTab(const AsyncValue<TutorialVideoList>& all, const QString& tabName);

 private:
  QString tabName_;
};

// Whether the how-to button is wanted: true until the stored choice is read, then the stored
// choice (absent means true).
class TutorialButtonVisibleNotifier : public StateNotifier<bool> {
  Q_OBJECT
 public:
  static constexpr const char* kKey = "tutorial_button_visible";

  explicit TutorialButtonVisibleNotifier(QObject* parent = nullptr);

  // Applies the choice at once, then stores it (also when it did not change).
  QCoro::Task<> setVisible(bool visible);
  QCoro::Task<> hide() { return setVisible(false); }
  // Takes the stored choice again, visible when none is stored: another account signed in,
  // and the previous one's choice went with its preferences at sign-out.
  void startOver();

 private:
  void hydrate();
};

inline const Provider<TutorialVideosNotifier> tutorialVideosProvider{
    "tutorialVideosProvider",
    [](ProviderContainer& c) { return std::make_shared<TutorialVideosNotifier>(c.read(tutorialServiceProvider)); }};

inline const FamilyProvider<TabTutorialVideosNotifier, QString> tutorialVideosForTabProvider{
    "tutorialVideosForTabProvider", [](ProviderContainer& c, const QString& tabName) {
      return std::make_shared<TabTutorialVideosNotifier>(c.read(tutorialVideosProvider), tabName);
    }};

std::shared_ptr<TutorialButtonVisibleNotifier> makeTutorialButtonVisibleNotifier(ProviderContainer& c);
inline const Provider<TutorialButtonVisibleNotifier> tutorialButtonVisibleProvider{
    "tutorialButtonVisibleProvider",
    makeTutorialButtonVisibleNotifier};
