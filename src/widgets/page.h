#pragma once

// The frame every page is built on: the app bar (a back arrow while the router can pop the page,
// the title, actions at the end, a busy spinner), the body on the page background (a centred
// column at most `maxWidth` wide that scrolls, or one widget that fills the page and scrolls
// itself, such as a long list), a floating button in the bottom end corner with the space under
// the last item kept free for it, and the page's first load, started once after its first frame.
//
//   class NotificationsScreen : public Page {
//    public:
//     explicit NotificationsScreen(ProviderContainer& c, QWidget* parent = nullptr)
//         : Page(c, {.name = QStringLiteral("notifications"), .maxWidth = 960}, parent) {
//       body()->addWidget(list_ = new QWidget);
//       toastLoadErrors(notifications_, [](const NotificationState& s) { return s.errorMessage; });
//       relabelOnLanguageChange(this, [this](const AppLocalizations& l) { setTitle(l.text(...)); });
//     }
//    protected:
//     void onFirstShow() override { detach(notifications_.load(), QStringLiteral("notifications")); }
//   };
//
// The parts are named after `name`: "<name>Screen" (the page), "<name>AppBar", "<name>Back",
// "<name>Title", "<name>Busy", "<name>Scroll" and "<name>Body".

#include <QPointer>
#include <QPushButton>  // complete for floatingButton(), which every includer compiles
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "platform/provider_container.h"
#include "widgets/app_toast.h"
#include "widgets/load_error_toast.h"

class BusySpinner;
class ElidedLabel;
class PageAppBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class Page : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    QString name;                   // the stem of the parts' object names
    int maxWidth = 840;             // of the body's column
    bool scrolls = true;            // false: the widget given to setContent fills the body
    bool hasAppBar = true;          // false for a page that draws its own header
    bool dismissesKeyboard = true;  // a press outside a field takes the focus from it
    bool alwaysShowsBack = false;   // the back arrow shows even when the router cannot pop the page
    bool scrollsAsOneWhenLow = true;  // false: content laid out to fit the window (sign-in, splash, intro)
  };

  Page(ProviderContainer& container, Options options, QWidget* parent = nullptr);

  ProviderContainer& container() const { return container_; }

  void setTitle(const QString& title);
  QString title() const;
  // Adds a widget at the end of the app bar (the bar takes it).
  void addAction(QWidget* action);
  // Adds a widget in front of the title, such as a logo (the bar takes it).
  void addLeading(QWidget* widget);
  // A round icon button at the end of the app bar, in the theme's on-surface colour.
  QToolButton* addIconAction(const QString& icon, const QString& objectName);
  // The spinner in the app bar, shown while an action of the page runs.
  void setBusy(bool busy);
  bool isBusy() const;

  // The column of a scrolling page: 16 around its items, 16 between them.
  QVBoxLayout* body() const { return column_; }
  // The widget that fills a page that scrolls itself; the page takes it and drops the previous one.
  void setContent(QWidget* content);
  QScrollArea* scrollArea() const { return scroll_; }

  // A button floating in the bottom end corner (the page takes it). The body keeps room under its
  // last item, so nothing stays hidden behind the button when scrolled to the end.
  void setFloatingButton(QPushButton* button);
  QPushButton* floatingButton() const { return floating_; }
  // The room a page that scrolls itself keeps under its last item (0 without a floating button).
  int floatingButtonClearance() const;
  // Room that the page's host keeps free at the bottom for controls it floats over the page (the
  // main layout's how-to button): the page keeps it free under its last item too.
  void setHostClearance(int pixels);
  int hostClearance() const { return hostClearance_; }
  // The height at the page's bottom where the host's button stands while the page is at rest: the
  // body ends above it, so the button covers nothing then; the wheel over it scrolls what is above.
  // The host sets 0 while the button has stepped aside (the page scrolled): the body runs to the bottom.
  void setHostBand(int pixels);
  int hostBand() const { return hostBand_; }
  // The room kept free under the last item when scrolled to the end: the larger of the floating
  // button's and the host's. A scrolling page keeps it below its column; a page that scrolls
  // itself keeps it below its content, unless it takes it over (keepBottomClear).
  int bottomClearance() const;

  // Leaves the page: popped when it is on top, once the pages over it are gone otherwise; the
  // last page gives way to home. Nothing happens for a page that is not on the router's stack.
  void leave();
  // Whether the page is still there: on the router's stack, or visible when hosted without a
  // router (a preview). Asked after every wait, before the page changes anything.
  bool isStillShown() const;

  // Shows each new load failure of `notifier` once, as an error toast: `read` gives the text of
  // the state's load error (none while there is none). A failure already in the state when the
  // page opens counts as shown. With `clear` the notifier takes a failure out once told (see
  // widgets/load_error_toast.h).
  template <class N, class Read>
  void toastLoadErrors(N& notifier, Read read, std::function<void()> clear = {});

  QWidget* appBar() const;
  QToolButton* backButton() const;
  ElidedLabel* titleLabel() const;

 protected:
  // Runs once, after the page's first frame: where the page starts its first load.
  virtual void onFirstShow() {}
  // The app bar's back arrow: leaves the page unless the page steps back inside itself first.
  virtual void onBack() { leave(); }

  // Keeps `pixels` free under the last item; called whenever bottomClearance() changes. By default
  // the scrolling column's bottom margin grows by it, or, on a page that scrolls itself, the
  // content ends that far above the page's bottom. A page whose own list can keep the room itself
  // (so its rows still scroll under the floating controls) overrides it.
  virtual void keepBottomClear(int pixels);

  void showEvent(QShowEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void updateBack();
  void updateClearance();
  void updateBodyMargin();

  ProviderContainer& container_;
  Options options_;
  PageAppBar* bar_ = nullptr;
  BusySpinner* busy_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* bodyHost_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QPointer<QWidget> content_;
  QPointer<QPushButton> floating_;
  bool shownOnce_ = false;
  int hostClearance_ = 0;
  int keptClear_ = -1;  // the clearance last handed to keepBottomClear
  int hostBand_ = 0;
  int bodyBottomRoom_ = 0;  // kept under the content of a page that scrolls itself
};

template <class N, class Read>
void Page::toastLoadErrors(N& notifier, Read read, std::function<void()> clear) {
  ::toastLoadErrors(this, notifier, read, std::move(clear));
}
