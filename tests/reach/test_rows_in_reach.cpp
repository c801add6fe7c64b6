// Every row in reach: the last item of every list stays clear of the floating controls when
// scrolled to the end, at the narrow and the wide window, over the demo business grown long
// enough to scroll; Esc leaves the order detail.
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <functional>

#include "app/app_routes.h"
#include "providers/navigation_provider.h"
#include "providers/notification_provider.h"
#include "providers/services_provider.h"
#include "router/router_provider.h"
#include "services/api_client.h"
#include "router/routes.h"
#include "screens/catalog/catalog_tab.h"
#include "screens/catalog/product_list_view.h"
#include "widgets/overlay_host.h"
#include "screens/expenses/expense_list_view.h"
#include "screens/notifications/notification_tile.h"
#include "screens/shell/main_layout.h"
#include "theme/theme_controller.h"
#include "support/await_task.h"
#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/page.h"
#include "widgets/searchable_dropdown.h"

namespace {

QRect inWindow(const QWidget* w) { return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size()); }

// Each record of the demo collection copied `copies` times under new ids (and new names,
// numbers and phones where the server keeps them apart).
void grow(QJsonObject& d, const char* collection, int copies) {
  QJsonArray all = d.value(collection).toArray();
  const QJsonArray originals = all;
  for (int k = 1; k <= copies; ++k) {
    for (const QJsonValue& v : originals) {
      QJsonObject record = v.toObject();
      const QString tag = QStringLiteral("-x%1").arg(k);
      for (const char* key : {"id", "sku", "name", "phone", "order_number", "invoice_number", "barcode", "description"})
        if (record.value(key).isString() && !record.value(key).toString().isEmpty())
          record[key] = record.value(key).toString() + tag;
      if (record.contains("items")) {
        QJsonArray lines = record.value("items").toArray();
        for (int i = 0; i < lines.size(); ++i) {
          QJsonObject line = lines[i].toObject();
          line["id"] = line.value("id").toString() + tag;
          if (line.contains("order_id")) line["order_id"] = record.value("id");
          lines[i] = line;
        }
        record["items"] = lines;
      }
      all.append(record);
    }
  }
  d[collection] = all;
}

// The demo owner's business, long enough for every list to scroll at 800×600, pulled to the
// device, in a window of the application's own routes opened at home.
struct ReachWorld : ScreenWorld {
  ReachWorld(int width, int height) : ScreenWorld(AppWorld::Options{.demoRoutes = true}) {
    demo.with([](QJsonObject& d) {
      for (const char* collection : {"products", "customers", "orders", "expenses", "services", "notifications", "invoices"})
        grow(d, collection, 6);
    });
    signInAsDemoOwner();
    syncOnce();
    RouterConfig config;
    config.routes = AppRoutes::routeTable(*container);
    config.initialLocation = QStringLiteral("/home");
    container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    show(router().navigator(), width, false, height);
    router().start();
    waitUntil([this] { return router().location() == QStringLiteral("/home"); });
    settle();
  }
  ~ReachWorld() { settle(); }

  // Until the window stands still: the reads the pages sent have answered (the server's, and
  // the database's: a job of ours in the worker's background lane runs only after them) and the
  // event loop, once their answers are in, moved nothing a test reads: no widget shown changed
  // its place or size, no list its rows or scroll position.
  void settle() {
    auto* pool = container->read(apiClientProvider).findChild<QNetworkAccessManager*>();
    QString before = stillness();
    const bool still = waitUntil([&] {
      auto quiet = db().runInBackground([](DbJobContext&) {});
      awaitTask(std::move(quiet));
      QCoreApplication::processEvents();
      for (QNetworkReply* reply : pool->findChildren<QNetworkReply*>())
        if (!reply->isFinished()) return false;
      const QString now = stillness();
      return std::exchange(before, now) == now;
    });
    QVERIFY2(still, "the window never stood still");
  }
  QString stillness() const {
    if (!window) return {};
    QStringList seen;
    for (QWidget* shown : window->findChildren<QWidget*>()) {
      if (!shown->isVisible()) continue;
      const QRect r = inWindow(shown);
      seen << QStringLiteral("%1 %2,%3 %4x%5").arg(shown->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
      if (auto* area = qobject_cast<QAbstractScrollArea*>(shown))
        seen << QStringLiteral("scroll %1/%2").arg(area->verticalScrollBar()->value()).arg(area->verticalScrollBar()->maximum());
      if (auto* view = qobject_cast<QAbstractItemView*>(shown); view && view->model())
        seen << QStringLiteral("rows %1").arg(view->model()->rowCount());
    }
    return seen.join('\n');
  }

  QWidget* topPage() { return router().navigator()->top()->page.data(); }

  // Everything floating over the pages that shows now: the dock, the how-to button, and every
  // page's floating button.
  QList<QPair<QString, QRect>> floatingControls() const {
    QList<QPair<QString, QRect>> found;
    for (const char* name : {"floatingBottomNav", "tutorialFabButton"})
      if (QWidget* w = find(name); w && w->isVisibleTo(window.get())) found.append({name, inWindow(w)});
    for (Page* page : window->findChildren<Page*>())
      if (QPushButton* b = page->floatingButton(); b && b->isVisibleTo(window.get()))
        found.append({b->objectName(), inWindow(b)});
    return found;
  }
};

// The last item of a list scrolled to its end, in window coordinates: the last row of a view,
// the lowest widget of a scrolled column.
QRect lastItem(QAbstractScrollArea* area) {
  if (auto* view = qobject_cast<QAbstractItemView*>(area)) {
    QAbstractItemModel* model = view->model();
    if (!model || model->rowCount() == 0) return {};
    const QRect row = view->visualRect(model->index(model->rowCount() - 1, 0));
    return QRect(view->viewport()->mapTo(area->window(), row.topLeft()), row.size());
  }
  auto* scroll = qobject_cast<QScrollArea*>(area);
  if (!scroll || !scroll->widget()) return {};
  // The lowest widget of the column; a list inside it is checked on its own.
  QRect lowest;
  std::function<void(QWidget*)> walk = [&](QWidget* parent) {
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (!w || !w->isVisibleTo(area->window()) || w->width() <= 0 || w->height() <= 0) continue;
      if (qobject_cast<QAbstractScrollArea*>(w)) continue;
      bool leaf = true;
      for (QObject* grandchild : w->children())
        if (auto* g = qobject_cast<QWidget*>(grandchild); g && g->isVisibleTo(area->window())) leaf = false;
      if (!leaf) {
        walk(w);
        continue;
      }
      const QRect r = inWindow(w);
      if (lowest.isNull() || r.bottom() > lowest.bottom()) lowest = r;
    }
  };
  walk(scroll->widget());
  return lowest;
}

// What stands in the way of the last item of each list of `page`, scrolled to its end.
QStringList obstacles(ReachWorld& w, QWidget* page, const QString& where) {
  QStringList problems;
  for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>()) {
    // A page that scrolls as one on a low window draws no bar of its own, yet scrolls.
    const bool scrolls = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                         area->objectName().endsWith(QStringLiteral("PageScroll"));
    if (!area->isVisibleTo(w.window.get()) || !scrolls) continue;
    if (area->viewport()->height() < 48) continue;  // a strip, not a list
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // A list that reads its rows a page at a time as it scrolls is scrolled until all are read.
    if (auto* view = qobject_cast<QAbstractItemView*>(area); view && view->model()) {
      const bool allRead = waitUntil([&] {
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        w.settle();
        return !view->model()->canFetchMore({});
      });
      if (!allRead) problems << where + "/" + area->objectName() + ": rows never all read";
      // The rows of the last page are laid out a moment later (a delayed layout): lay them out
      // now, then to the end.
      QCoreApplication::processEvents();
      view->doItemsLayout();
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
      QCoreApplication::processEvents();
    }
    const QRect last = lastItem(area);
    if (last.isEmpty()) continue;
    const QString name = where + "/" + area->objectName();
    // What floats there now, the list at its end (the how-to button steps aside while it scrolls).
    const auto floating = w.floatingControls();
    for (const auto& [control, rect] : floating)
      if (last.intersects(rect))
        problems << QStringLiteral("%1: last item %2,%3 %4x%5 under %6 at %7,%8")
                        .arg(name)
                        .arg(last.x())
                        .arg(last.y())
                        .arg(last.width())
                        .arg(last.height())
                        .arg(control)
                        .arg(rect.x())
                        .arg(rect.y());
    if (last.bottom() > inWindow(area->viewport()).bottom())
      problems << QStringLiteral("%1: last item ends at %2, below the list's end %3")
                      .arg(name)
                      .arg(last.bottom())
                      .arg(inWindow(area->viewport()).bottom());
  }
  return problems;
}

// The list of `kind` on the page the test opened: a page pushed by route, or a tab (with the
// catalog on its services segment).
QWidget* openList(ReachWorld& w, const QString& kind) {
  if (kind == "customers" || kind == "notifications" || kind == "invoices" || kind == "audit-logs") {
    QWidget* page = w.push(QStringLiteral("/") + kind);
    w.settle();
    // The page's own read answers after the rows already held: its rows are built again then.
    if (kind == "notifications") {
      waitUntil([&w] { return !w.container->read(notificationProvider).state().isLoading; });
      w.settle();
    }
    return page;
  }
  auto* layout = w.find<MainLayout>("mainLayout");
  const MainTab tab = kind == "services" ? MainTab::catalog : kind == "expenses" ? MainTab::expenses
                      : kind == "sales"  ? MainTab::sales
                      : kind == "home"   ? MainTab::home
                                         : MainTab::catalog;
  w.container->read(bottomNavIndexProvider).setValue(int(layout->tabs().indexOf(tab)));
  w.settle();
  QWidget* view = layout->tabView(tab);
  if (kind == "services") {
    qobject_cast<CatalogTab*>(view)->setSegment(1);
    // The segment reads its services from the server on its first show.
    waitUntil([&w] {
      auto* list = w.find<QAbstractItemView>("servicesList");
      return list && list->isVisibleTo(w.window.get()) && list->model() && list->model()->rowCount() > 0 &&
             !w.container->read(servicesProvider).state().isLoading;
    });
    w.settle();
  }
  return view;
}

// The tiles of a list built of row widgets, top to bottom, that take the focus.
QList<QWidget*> focusableTiles(QWidget* page, const QString& prefix) {
  QList<QWidget*> tiles;
  for (QWidget* t : page->findChildren<QWidget*>())
    if (t->objectName().startsWith(prefix) && t->isVisibleTo(page) && t->focusPolicy() != Qt::NoFocus) tiles << t;
  std::sort(tiles.begin(), tiles.end(), [](QWidget* a, QWidget* b) {
    return inWindow(a).y() != inWindow(b).y() ? inWindow(a).y() < inWindow(b).y() : inWindow(a).x() < inWindow(b).x();
  });
  return tiles;
}

// Where `r` (in window coordinates) is out of sight: outside the page's outer area or outside the
// list's own viewport.
QString outOfSight(const QRect& r, QWidget* page, QWidget* listViewport) {
  QScrollArea* outer = nullptr;
  for (auto* area : page->findChildren<QScrollArea*>())
    if (area->objectName().endsWith("PageScroll")) outer = area;
  if (outer && !inWindow(outer->viewport()).contains(r))
    return QStringLiteral("row %1..%2 outside the page %3..%4")
        .arg(r.top()).arg(r.bottom()).arg(inWindow(outer->viewport()).top()).arg(inWindow(outer->viewport()).bottom());
  if (listViewport && !inWindow(listViewport).contains(r))
    return QStringLiteral("row %1..%2 outside the list %3..%4")
        .arg(r.top()).arg(r.bottom()).arg(inWindow(listViewport).top()).arg(inWindow(listViewport).bottom());
  return {};
}

// The Tab stops of the window from `start` round to it again.
QList<QWidget*> tabCycle(QWidget* start) {
  QList<QWidget*> stops{start};
  QWidget* at = start;
  for (int turn = 0; turn < 200; ++turn) {
    QTest::keyClick(at, Qt::Key_Tab);
    at = QApplication::focusWidget();
    if (!at || at == start) break;
    stops << at;
  }
  return stops;
}

}  // namespace

class RowsInReachTest : public QObject {
  Q_OBJECT

 private slots:
  // Measured as the application draws them: with its style sheet, whatever class ran before.
  void initTestCase() { applyAppTheme(AppTheme::lightTheme()); }

  // Every tab (both catalog segments) and every page with a list, at the narrow window with the
  // dock and at the wide one with the sidebar.
  void lastItemClearsEveryFloatingControl_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("800x600, dock") << 800 << 600;
    QTest::newRow("1300x800, sidebar") << 1300 << 800;
  }
  void lastItemClearsEveryFloatingControl() {
    QFETCH(int, width);
    QFETCH(int, height);
    ReachWorld w(width, height);
    auto* layout = w.find<MainLayout>("mainLayout");
    QVERIFY(layout);
    QStringList problems;
    int walked = 0;
    for (int i = 0; i < layout->tabs().size(); ++i) {
      w.container->read(bottomNavIndexProvider).setValue(i);
      w.settle();
      QWidget* tab = layout->tabView(layout->tabs().at(i));
      problems << obstacles(w, tab, tab->objectName());
      ++walked;
      if (auto* catalog = qobject_cast<CatalogTab*>(tab)) {
        catalog->setSegment(1);
        w.settle();
        problems << obstacles(w, tab, QStringLiteral("catalogServices"));
        catalog->setSegment(0);
        w.settle();
      }
    }
    for (const char* route : {"/customers", "/notifications", "/sync-errors"}) {
      QWidget* page = w.push(QString::fromLatin1(route));
      QVERIFY2(page, route);
      w.settle();
      problems << obstacles(w, page, QString::fromLatin1(route));
      ++walked;
      w.router().pop();
      w.settle();
    }
    QCOMPARE(walked, layout->tabs().size() + 3);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  // The keyboard reaches the rows: a list takes the focus with Tab, its current row moves with the
  // arrows, Enter opens it. The product's stock sheet opens where the overlay puts every sheet at
  // that width: a centred dialog on the wide window, a bottom sheet on the narrow one.
  void rowsOpenWithTheKeyboard_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("800") << 800 << false;
    QTest::newRow("1300") << 1300 << true;
  }
  void rowsOpenWithTheKeyboard() {
    QFETCH(int, width);
    QFETCH(bool, dialog);
    ReachWorld w(width, 800);
    auto* layout = w.find<MainLayout>("mainLayout");
    w.container->read(bottomNavIndexProvider).setValue(int(layout->tabs().indexOf(MainTab::catalog)));
    w.settle();
    auto* products = w.find<ProductListView>("catalogProductList");
    QVERIFY(products && products->isVisible());
    products->setFocus(Qt::TabFocusReason);
    QTest::keyClick(products, Qt::Key_Down);
    QTest::keyClick(products, Qt::Key_Return);
    QTRY_VERIFY(w.topSheet());
    QCOMPARE(w.topSheet()->objectName(), QStringLiteral("stockAdjustmentPanel"));
    QCOMPARE(OverlayHost::of(w.window.get())->isDialog(0), dialog);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!w.topSheet());

    w.container->read(bottomNavIndexProvider).setValue(int(layout->tabs().indexOf(MainTab::sales)));
    w.settle();
    auto* orders = w.find<QAbstractItemView>("salesOrderList");
    QVERIFY(orders && orders->isVisible());
    orders->setFocus(Qt::TabFocusReason);
    QVERIFY(orders->currentIndex().isValid());
    QTest::keyClick(orders, Qt::Key_Down);
    QTest::keyClick(orders, Qt::Key_Return);
    QTRY_VERIFY(w.router().location().startsWith(QStringLiteral("/sales/orders/")));
  }

  // Lists built of row widgets: a row takes the focus, shows the house ring (the buttons' ring
  // colour at its edge), the arrows move to the next and back, Enter opens the current row.
  void tileRowsByKeyboard_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("width");
    QTest::newRow("notifications") << "notifications" << "notificationTile_" << 800;
  }
  void tileRowsByKeyboard() {
    QFETCH(QString, kind);
    QFETCH(QString, prefix);
    QFETCH(int, width);
    ReachWorld w(width, 600);
    w.window->activateWindow();
    QWidget* page = openList(w, kind);
    QVERIFY(page);
    const QList<QWidget*> tiles = focusableTiles(page, prefix);
    QVERIFY2(tiles.size() >= 3, qPrintable(QString::number(tiles.size())));
    QWidget* first = tiles.first();
    first->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(first->hasFocus());
    const QImage ring = first->grab().toImage();
    const QColor edge = ring.pixelColor(1, ring.height() / 2);
    const QColor house = colors(first).onSurface;
    QVERIFY2(std::abs(edge.red() - house.red()) <= 40 && std::abs(edge.green() - house.green()) <= 40 &&
                 std::abs(edge.blue() - house.blue()) <= 40,
             qPrintable(edge.name() + " vs " + house.name()));

    QTest::keyClick(first, Qt::Key_Down);
    QWidget* second = QApplication::focusWidget();
    QVERIFY(second && second != first && second->objectName().startsWith(prefix));
    QVERIFY(inWindow(second).top() > inWindow(first).top());
    QTest::keyClick(second, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Up);  // the first row stays current
    QCOMPARE(QApplication::focusWidget(), first);
    if (width == 1300) {  // two tiles a line: Right goes beside, Down below
      QTest::keyClick(first, Qt::Key_Right);
      QWidget* beside = QApplication::focusWidget();
      QVERIFY(beside != first && inWindow(beside).top() == inWindow(first).top());
      QTest::keyClick(beside, Qt::Key_Left);
      QCOMPARE(QApplication::focusWidget(), first);
    }

    // Down to the end of a long list: every current row shows in the page, and the last is reached.
    QWidget* current = first;
    for (int step = 0; step < tiles.size(); ++step) {
      QTest::keyClick(current, Qt::Key_Down);
      current = QApplication::focusWidget();
      QVERIFY(current && current->objectName().startsWith(prefix));
      const QString problem = outOfSight(inWindow(current), page, nullptr);
      QVERIFY2(problem.isEmpty(), qPrintable(QString("step %1: %2").arg(step).arg(problem)));
    }
    QVERIFY(inWindow(current).top() == inWindow(tiles.last()).top());  // on the last line

    // Enter opens the current row (a notification opens what it names).
    if (qobject_cast<NotificationTile*>(current)) return;  // opening waits on marking it read
    const QString before = w.router().location();
    QTest::keyClick(current, Qt::Key_Return);
    QTRY_VERIFY2(w.router().location() != before, qPrintable(before));
  }

  // Lists painted by a delegate: the current row of the focused list shows the house ring (the
  // buttons' ring colour at its edge), the arrows move it and stop at the first row, Enter opens it.
  void paintedRowsByKeyboard_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("list");
    QTest::newRow("customers") << "customers" << "customerList";
    QTest::newRow("sales") << "sales" << "salesOrderList";
    QTest::newRow("services") << "services" << "servicesList";
  }
  void paintedRowsByKeyboard() {
    QFETCH(QString, kind);
    QFETCH(QString, list);
    ReachWorld w(800, 600);
    w.window->activateWindow();
    QVERIFY(openList(w, kind));
    auto* view = w.find<QAbstractItemView>(list);
    QVERIFY(view && view->isVisibleTo(w.window.get()));
    view->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(view->hasFocus());
    QTRY_VERIFY(view->currentIndex().isValid() && !view->visualRect(view->currentIndex()).isEmpty());
    const QPersistentModelIndex first = view->currentIndex();
    // The ring once the row is painted (its rows laid out and drawn).
    const QColor house = colors(view).onSurface;
    QColor edge;
    QTRY_VERIFY2_WITH_TIMEOUT(([&] {
                                const QRect row = view->visualRect(first);
                                const QImage shot = view->viewport()->grab().toImage();
                                edge = shot.pixelColor(row.left() + 1, row.center().y());
                                return std::abs(edge.red() - house.red()) <= 40 &&
                                       std::abs(edge.green() - house.green()) <= 40 &&
                                       std::abs(edge.blue() - house.blue()) <= 40;
                              }()),
                              qPrintable(edge.name() + " vs " + house.name()), ZORVEK_LOADED_WAIT_MS);

    QTest::keyClick(view, Qt::Key_Down);
    QVERIFY(view->currentIndex().row() > first.row());
    QTest::keyClick(view, Qt::Key_Up);
    QCOMPARE(view->currentIndex(), QModelIndex(first));
    QTest::keyClick(view, Qt::Key_Up);  // the first row stays current
    QCOMPARE(view->currentIndex(), QModelIndex(first));
    QTest::keyClick(view, Qt::Key_Down);
    const QString before = w.router().location();
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY2(w.router().location() != before, qPrintable(before));
  }

  // On a low window where the page scrolls as one, the current row moved by the keyboard stays in
  // sight: inside the list's own viewport and inside the page's.
  void currentRowStaysInSight_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("list");
    QTest::newRow("catalog") << "catalog" << "catalogProductList";
    QTest::newRow("sales") << "sales" << "salesOrderList";
    QTest::newRow("expenses") << "expenses" << "expenseList";
    QTest::newRow("customers") << "customers" << "customerList";
    QTest::newRow("services") << "services" << "servicesList";
  }
  void currentRowStaysInSight() {
    QFETCH(QString, kind);
    QFETCH(QString, list);
    ReachWorld w(800, 600);
    w.window->activateWindow();
    QWidget* page = openList(w, kind);
    auto* view = w.find<QAbstractItemView>(list);
    QVERIFY(view && view->isVisibleTo(w.window.get()));
    view->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(view->hasFocus());
    if (!view->currentIndex().isValid()) QTest::keyClick(view, Qt::Key_Down);
    for (int step = 0; step < 12; ++step) {
      QTest::keyClick(view, Qt::Key_Down);
      const QModelIndex current = view->currentIndex();
      QVERIFY(current.isValid());
      if (kind == "expenses")  // a day's header is no row to stand on
        QVERIFY2(!current.data(ExpenseListModel::IsHeaderRole).toBool(), qPrintable(QString::number(current.row())));
      // In sight once the list and the page have scrolled to it.
      QString problem;
      QTRY_VERIFY2(([&] {
                     const QRect row = view->visualRect(current);
                     const QRect shown(view->viewport()->mapTo(w.window.get(), row.topLeft()), row.size());
                     problem = outOfSight(shown, page, view->viewport());
                     return problem.isEmpty();
                   }()),
                   qPrintable(QString("step %1, row %2: %3").arg(step).arg(current.row()).arg(problem)));
    }
  }

  // Tab walks a main tab in the order it is seen: what stands above and in the page top to bottom
  // (on a line, start to end: the app bar, search, chips, then the list), then the page's floating
  // button, and only then the dock and the how-to button.
  void tabFollowsTheVisualOrder_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("catalog") << "catalog";
    QTest::newRow("sales") << "sales";
    QTest::newRow("expenses") << "expenses";
    QTest::newRow("home") << "home";
  }
  void tabFollowsTheVisualOrder() {
    QFETCH(QString, kind);
    ReachWorld w(800, 600);
    w.window->activateWindow();
    QWidget* page = openList(w, kind);
    QVERIFY(page);
    QWidget* start = nullptr;
    for (QWidget* c : page->findChildren<QWidget*>())
      if (c->isVisibleTo(w.window.get()) && (c->focusPolicy() & Qt::TabFocus) && c->isEnabled()) {
        start = c;
        break;
      }
    QVERIFY(start);
    start->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(start->hasFocus());
    const QList<QWidget*> stops = tabCycle(start);
    // The walk scrolls what it reaches into view: positions are compared as laid out, every
    // scrolled area of the page back at its top.
    for (QAbstractScrollArea* area : page->findChildren<QAbstractScrollArea*>())
      if (area->verticalScrollBar()) area->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    QPushButton* fab = nullptr;
    QList<Page*> pages = page->findChildren<Page*>(QString(), Qt::FindChildrenRecursively);
    pages << qobject_cast<Page*>(page);
    for (Page* p : pages)
      if (p && p->floatingButton() && p->floatingButton()->isVisibleTo(w.window.get())) fab = p->floatingButton();
    // 0: above or in the page, 1: the page's floating button, 2: floating over it all.
    auto group = [&](QWidget* stop) {
      if (stop == fab) return 1;
      if (page->isAncestorOf(stop)) return 0;
      return inWindow(stop).bottom() < inWindow(page).top() + 4 ? 0 : 2;
    };
    auto name = [](QWidget* s) {
      return QStringLiteral("%1(%2)@%3,%4").arg(s->objectName(), QString::fromLatin1(s->metaObject()->className())).arg(inWindow(s).x()).arg(inWindow(s).y());
    };
    // Start right after the last floating stop, where the round begins again.
    int from = 0;
    for (int i = 0; i < stops.size(); ++i)
      if (group(stops[i]) == 2 && group(stops[(i + 1) % stops.size()]) != 2) from = (i + 1) % stops.size();
    QStringList walk;
    QString outOfOrder;  // the walk up to the first stop that breaks the visual order
    QWidget* previous = nullptr;
    for (int k = 0; k < stops.size(); ++k) {
      QWidget* stop = stops[(from + k) % stops.size()];
      walk << name(stop);
      if (previous && outOfOrder.isEmpty()) {
        const int before = group(previous);
        const int now = group(stop);
        bool inOrder = now >= before;
        if (inOrder && before == 0 && now == 0) {
          const QRect a = inWindow(previous);
          const QRect b = inWindow(stop);
          const bool sameLine = b.top() < a.bottom() && b.bottom() > a.top();
          inOrder = sameLine ? b.left() >= a.left() : b.top() >= a.bottom() - 4;
        }
        if (!inOrder) outOfOrder = walk.join(" -> ");
      }
      previous = stop;
    }
    QVERIFY2(outOfOrder.isEmpty(), qPrintable(outOfOrder));
    if (fab) QVERIFY2(stops.contains(fab), qPrintable(walk.join(" -> ")));
  }

  // Every Tab stop of the sidebar and of the stock sheet shows that it has the focus: what is
  // painted by hand carries the house ring at its edge. In the sheet, Tab goes round all of its
  // controls from top to bottom and never out to the page held back below it.
  void tabStopsShowTheFocus_data() {
    QTest::addColumn<QString>("area");
    QTest::addColumn<int>("width");
    QTest::newRow("sidebar") << "sidebar" << 1300;
    QTest::newRow("stock sheet, bottom") << "sheet" << 800;
    QTest::newRow("stock sheet, dialog") << "sheet" << 1300;
  }
  void tabStopsShowTheFocus() {
    QFETCH(QString, area);
    QFETCH(int, width);
    ReachWorld w(width, 800);
    w.window->activateWindow();
    openList(w, "catalog");
    auto* search = w.find<QWidget>("catalogSearchField");
    QList<QWidget*> stops;
    QWidget* region = nullptr;
    if (area == "sidebar") {
      region = w.find("navigationSidebar");
      QVERIFY(region && region->isVisible());
      search->setFocus(Qt::TabFocusReason);
      for (QWidget* stop : tabCycle(search))
        if (region->isAncestorOf(stop)) stops << stop;
      QVERIFY2(stops.size() >= 4, qPrintable(QString::number(stops.size())));
    } else {
      auto* products = w.find<ProductListView>("catalogProductList");
      products->setFocus(Qt::TabFocusReason);
      QTest::keyClick(products, Qt::Key_Down);
      QTest::keyClick(products, Qt::Key_Return);
      QTRY_VERIFY(w.topSheet());
      region = w.topSheet();
      QStringList walk;
      for (int press = 0; press < 20; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::qWait(20);  // a focus sent out would come back to the panel by now
        QWidget* at = QApplication::focusWidget();
        QVERIFY(at);
        walk << at->objectName();
        QVERIFY2(region->isAncestorOf(at), qPrintable(walk.join(" -> ")));
        if (stops.contains(at)) break;
        stops << at;
      }
      QStringList names;
      for (QWidget* stop : std::as_const(stops)) names << stop->objectName();
      const QStringList expected{"viewProductDetails", "movementType_in", "movementType_out", "movementType_adjustment",
                                 "stockQuantityField", "unitCostField", "stockNotesField", "stockSave"};
      QVERIFY2(names == expected, qPrintable(names.join(" -> ")));
      for (int k = 1; k < stops.size(); ++k) QVERIFY(inWindow(stops[k]).top() >= inWindow(stops[k - 1]).top());
    }
    for (int k = 0; k < stops.size(); ++k) {
      QWidget* stop = stops[k];
      QWidget* other = area == "sidebar" ? search : stops[(k + 1) % stops.size()];
      stop->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(stop->hasFocus());
      const QImage focused = stop->grab().toImage();
      other->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(other->hasFocus());
      QVERIFY2(focused != stop->grab().toImage(), qPrintable(stop->objectName()));
      // Painted by hand (a destination, the branch chip, a movement type): the house ring.
      if (qobject_cast<QAbstractButton*>(stop) && !qobject_cast<QPushButton*>(stop)) {
        const QColor edge = focused.pixelColor(1, focused.height() / 2);
        const QColor house = colors(stop).onSurface;
        QVERIFY2(std::abs(edge.red() - house.red()) <= 40 && std::abs(edge.green() - house.green()) <= 40 &&
                     std::abs(edge.blue() - house.blue()) <= 40,
                 qPrintable(stop->objectName() + ": " + edge.name() + " vs " + house.name()));
      }
    }
  }

  // On a low window the fixed part over a list (title, tabs, figures, search, chips) scrolls away
  // with the page, and then the list has the whole page rather than a row or two: by the wheel over
  // the list (the page moves first: the list's first row reaches the top of the window), and by the
  // keyboard in the list. Every page whose list scrolls itself, whether its fixed part is low or
  // not: the list ends up with most of the window. Once the page has scrolled as one, the list reaches the page's
  // bottom (no band above the bar where nothing scrolls, the add button alone in it) and the wheel
  // over the list's lower band, where the floating buttons stand, scrolls it.
  void lowWindowScrollsAsOne_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("input");
    for (const char* input : {"wheel", "keys"}) {
      for (const auto& [kind, list] : {std::pair{"catalog", "catalogProductList"}, {"sales", "salesOrderList"},
                                       {"expenses", "expenseList"}, {"services", "servicesList"},
                                       {"customers", "customerList"}, {"invoices", "invoiceList"},
                                       {"audit-logs", "auditLogList"}})
        QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind, input))) << kind << list << input;
    }
    // The lists with a button floating over them.
    for (const auto& [kind, list] : {std::pair{"catalog", "catalogProductList"}, {"sales", "salesOrderList"},
                                     {"expenses", "expenseList"}, {"services", "servicesList"},
                                     {"customers", "customerList"}})
      QTest::newRow(qPrintable(QStringLiteral("%1, lower band").arg(kind))) << kind << list << "lower band";
  }
  void lowWindowScrollsAsOne() {
    QFETCH(QString, kind);
    QFETCH(QString, list);
    QFETCH(QString, input);
    ReachWorld w(800, 600);
    w.window->activateWindow();
    QWidget* view = openList(w, kind);
    QVERIFY(view);
    QAbstractItemView* rows = nullptr;
    QVERIFY2(waitUntil([&] {
               rows = w.find<QAbstractItemView>(list);
               return rows && rows->isVisibleTo(w.window.get());
             }),
             qPrintable(list));
    waitUntil([rows] { return rows->model() && rows->model()->rowCount() > 20; });
    // The page's own outer area (the services list is a page inside the catalog's).
    QScrollArea* page = nullptr;
    for (auto* area : view->findChildren<QScrollArea*>())
      if (area->objectName().endsWith("PageScroll") && area->isAncestorOf(rows) && (!page || area->isAncestorOf(page)))
        page = area;
    QVERIFY(page);
    const int pageHeight = page->viewport()->height();
    auto listShown = [&] { return inWindow(rows->viewport()).intersected(inWindow(page->viewport())).height(); };
    auto report = [&] {
      return QStringLiteral("%1 px of list in %2; list top %3, window top %4, list scrolled %5, page %6/%7")
          .arg(listShown())
          .arg(pageHeight)
          .arg(inWindow(rows->viewport()).top())
          .arg(inWindow(page->viewport()).top())
          .arg(rows->verticalScrollBar()->value())
          .arg(page->verticalScrollBar()->value())
          .arg(page->verticalScrollBar()->maximum());
    };
    const bool low = page->verticalScrollBar()->maximum() > 0;
    if (input == "lower band") {
      QVERIFY(low);
      QVERIFY(waitUntil([&] {
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        return page->verticalScrollBar()->value() == page->verticalScrollBar()->maximum();
      }));
      // To the page's bottom, over the bar, within the list's own small margin.
      const int pageBottom = inWindow(view).bottom();
      QVERIFY2(inWindow(rows->viewport()).bottom() >= pageBottom - 24,
               qPrintable(QStringLiteral("the list ends at %1, the page at %2").arg(inWindow(rows->viewport()).bottom()).arg(pageBottom)));
      // A notch down over the band at the page's bottom, across the list, where the pointer is.
      const QPoint over(inWindow(rows->viewport()).center().x(), pageBottom - 12);
      QWidget* under = w.window->childAt(over);
      QVERIFY(under);
      const int before = rows->verticalScrollBar()->value();
      const QPoint local = under->mapFrom(w.window.get(), over);
      QWheelEvent wheel(local, under->mapToGlobal(local), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(under, &wheel);
      QCoreApplication::processEvents();
      QVERIFY2(rows->verticalScrollBar()->value() > before,
               qPrintable(QStringLiteral("a wheel over %1 at %2,%3 left the list at %4")
                              .arg(under->objectName())
                              .arg(over.x())
                              .arg(over.y())
                              .arg(before)));
      return;
    }
    if (input == "wheel") {
      // One notch at a time over the middle of the list, as a mouse does.
      auto done = [&] { return low ? page->verticalScrollBar()->value() == page->verticalScrollBar()->maximum()
                                   : listShown() >= pageHeight * 3 / 4; };
      for (int notch = 0; notch < 30 && !done(); ++notch) {
        const QRect shown = inWindow(rows->viewport()).intersected(inWindow(page->viewport()));
        const QPoint over = rows->viewport()->mapFrom(w.window.get(), shown.center());
        QWheelEvent wheel(over, rows->viewport()->mapToGlobal(over), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(rows->viewport(), &wheel);
        QCoreApplication::processEvents();
      }
      QVERIFY2(listShown() >= pageHeight * 3 / 4, qPrintable(report()));
      // The page moved, not the list: its first row stands at the top of the window.
      if (low) {
        QVERIFY2(rows->verticalScrollBar()->value() == 0, qPrintable(report()));
        // Within the list's own top padding.
        QVERIFY2(inWindow(rows->viewport()).top() <= inWindow(page->viewport()).top() + 24, qPrintable(report()));
      }
      // And back up: the list to its top, then the page, the fixed part in sight again.
      for (int notch = 0; notch < 30 && page->verticalScrollBar()->value() > 0; ++notch) {
        const QPoint over = rows->viewport()->rect().center();
        QWheelEvent wheel(over, rows->viewport()->mapToGlobal(over), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(rows->viewport(), &wheel);
        QCoreApplication::processEvents();
      }
      QCOMPARE(page->verticalScrollBar()->value(), 0);
    } else {
      // The keyboard enters the list and steps down its rows.
      rows->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(rows->hasFocus());
      for (int step = 0; step < 3; ++step) {
        QTest::keyClick(rows, Qt::Key_Down);
        QCoreApplication::processEvents();
      }
      QVERIFY2(listShown() >= pageHeight * 3 / 4, qPrintable(report()));
      const QRect current = rows->visualRect(rows->currentIndex());
      const QRect currentShown(rows->viewport()->mapTo(w.window.get(), current.topLeft()), current.size());
      QVERIFY2(outOfSight(currentShown, view, rows->viewport()).isEmpty(), qPrintable(report()));
      // A page down keeps the list in the window; Home at its top brings the fixed part back.
      QTest::keyClick(rows, Qt::Key_PageDown);
      QCoreApplication::processEvents();
      QVERIFY2(listShown() >= pageHeight * 3 / 4, qPrintable(report()));
      QTest::keyClick(rows, Qt::Key_Home);
      QCoreApplication::processEvents();
      QTest::keyClick(rows, Qt::Key_Home);
      QCoreApplication::processEvents();
      QCOMPARE(page->verticalScrollBar()->value(), 0);
    }
  }

  // On the wide window a list runs to the window's bottom, and the how-to button steps aside while
  // the list stands scrolled (mid-list it covered prices and icons), back once it is at its top,
  // where it has a band of its own under the list's rows.
  void listsUseTheHeightAndTheHowToStepsAside_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("list");
    QTest::newRow("sales") << "sales" << "salesOrderList";
    QTest::newRow("services") << "services" << "servicesList";
    QTest::newRow("catalog") << "catalog" << "catalogProductList";
    QTest::newRow("expenses") << "expenses" << "expenseList";
  }
  void listsUseTheHeightAndTheHowToStepsAside() {
    QFETCH(QString, kind);
    QFETCH(QString, list);
    ReachWorld w(1300, 800);
    openList(w, kind);
    // A list built anew (the services segment) shows once its rows are read.
    QAbstractItemView* rows = nullptr;
    QVERIFY2(waitUntil([&] {
               rows = w.find<QAbstractItemView>(list);
               return rows && rows->isVisibleTo(w.window.get());
             }),
             qPrintable(list));
    QWidget* howTo = w.find("tutorialFabButton");
    QVERIFY(howTo);
    QTRY_VERIFY(howTo->isVisibleTo(w.window.get()));
    QScrollBar* bar = rows->verticalScrollBar();
    QVERIFY(waitUntil([bar] { return bar->maximum() > 300; }));
    bar->setValue(300);
    QTRY_VERIFY(!howTo->isVisibleTo(w.window.get()));
    // Within the list's own margin (it stood 90 to 110 above the bottom).
    const auto ends = [&] { return inWindow(rows->viewport()).bottom(); };
    QVERIFY2(waitUntil([&] { return ends() >= w.window->height() - 32; }),
             qPrintable(QStringLiteral("the list ends at %1 of %2").arg(ends()).arg(w.window->height())));
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QVERIFY(!howTo->isVisibleTo(w.window.get()));
    bar->setValue(0);
    QTRY_VERIFY(howTo->isVisibleTo(w.window.get()));
    // At rest the rows end above the button.
    QVERIFY2(waitUntil([&] { return ends() < inWindow(howTo).top(); }),
             qPrintable(QStringLiteral("the list ends at %1, the button's top at %2").arg(ends()).arg(inWindow(howTo).top())));
  }

  // A search's results are a list of their own: a person who scrolled to the end of a list and
  // then searched sees the first result at the top, not the search's rows from where the old list
  // stood (the first ones above the view, the product thought missing). Every searchable list (the
  // services list has its own case), and the sale's product picker; the texts keep the results long
  // enough to scroll.
  void searchShowsItsFirstResultAtTheTop_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("catalog, 1300") << "catalog" << "catalogProductList" << "catalogSearchField" << "a" << 1300 << 800;
    QTest::newRow("catalog, 800x600") << "catalog" << "catalogProductList" << "catalogSearchField" << "a" << 800 << 600;
    QTest::newRow("customers") << "customers" << "customerList" << "customerSearchField" << "x" << 1300 << 800;
    QTest::newRow("expenses") << "expenses" << "expenseList" << "expenseSearch" << "a" << 1300 << 800;
    QTest::newRow("sales") << "sales" << "salesOrderList" << "salesSearchField" << "order" << 1300 << 800;
    QTest::newRow("sales, 800x600") << "sales" << "salesOrderList" << "salesSearchField" << "order" << 800 << 600;
    QTest::newRow("product picker") << "picker" << "searchResults" << "searchQuery" << "a" << 800 << 600;
  }
  void searchShowsItsFirstResultAtTheTop() {
    QFETCH(QString, kind);
    QFETCH(QString, list);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, height);
    ReachWorld w(width, height);
    QWidget* page = nullptr;
    if (kind == "picker") {
      page = w.push(Routes::newSale());
      QVERIFY(page);
      QWidget* picker = nullptr;
      QVERIFY(waitUntil([&] {
        picker = page->findChild<SearchableDropdownBase*>("productPicker");
        return picker && picker->isVisibleTo(w.window.get());
      }));
      QTest::mouseClick(picker, Qt::LeftButton);
      QTRY_VERIFY(w.topSheet());
      page = w.topSheet();
    } else {
      page = openList(w, kind);
    }
    QVERIFY(page);
    QAbstractItemView* rows = nullptr;
    QVERIFY2(waitUntil([&] {
               rows = w.find<QAbstractItemView>(list);
               return rows && rows->isVisibleTo(w.window.get()) && rows->model() && rows->model()->rowCount() >= 10;
             }),
             qPrintable(list));
    QScrollBar* bar = rows->verticalScrollBar();
    QVERIFY2(waitUntil([bar] { return bar->maximum() > 0; }), qPrintable(list + " does not scroll"));
    // To the end of the list as read, and of the page where it scrolls as one.
    QVERIFY(waitUntil([&] {
      bar->setValue(bar->maximum());
      for (QScrollArea* outer : page->findChildren<QScrollArea*>())
        if (outer->objectName().endsWith("PageScroll") && outer->isAncestorOf(rows))
          outer->verticalScrollBar()->setValue(outer->verticalScrollBar()->maximum());
      QCoreApplication::processEvents();
      return bar->value() == bar->maximum() && !rows->model()->canFetchMore({});
    }));
    const int endOfList = bar->value();
    QVERIFY(endOfList > 0);
    auto* search = w.find<QLineEdit>(field);
    QVERIFY(search);
    w.clock->timeScale = 0.0;  // the customer book's wait after the last keystroke ends at once
    QTest::keyClicks(search, text);
    // The search's own rows, from their first.
    auto report = [&] {
      return QStringLiteral("%1: scrolled %2 of %3 (%4 before the search), %5 rows")
          .arg(list)
          .arg(bar->value())
          .arg(bar->maximum())
          .arg(endOfList)
          .arg(rows->model()->rowCount());
    };
    QVERIFY2(waitUntil([&] { return bar->value() == bar->minimum() && bar->maximum() > 0; }, std::chrono::seconds(10)),
             qPrintable(report()));
    const QRect row = rows->visualRect(rows->model()->index(0, 0));
    QVERIFY2(row.top() >= 0 && row.top() < 32, qPrintable(report()));
    QVERIFY2(outOfSight(QRect(rows->viewport()->mapTo(w.window.get(), row.topLeft()), row.size()), page, rows->viewport())
                 .isEmpty(),
             qPrintable(report()));
  }

  // The how-to button at rest (nothing scrolled) covers nothing a person reads: no row of a list,
  // no label, icon or field of a page (it stood over sales' statuses and amounts, More's Audit Log
  // icon, a checklist line, stock figures, service names, expense amounts).
  void howToAtRestCoversNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // (At 800 wide the sales and expenses lists already ended above the add button's band, the
    // how-to button beside it.)
    for (const char* kind : {"home", "catalog", "services", "more"})
      QTest::newRow(qPrintable(QStringLiteral("%1, 800x600").arg(kind))) << QString::fromLatin1(kind) << 800 << 600;
    for (const char* kind : {"home", "sales", "catalog", "services", "expenses", "more"})
      QTest::newRow(qPrintable(QStringLiteral("%1, 1300x800").arg(kind))) << QString::fromLatin1(kind) << 1300 << 800;
  }
  void howToAtRestCoversNothing() {
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, height);
    ReachWorld w(width, height);
    QWidget* view = nullptr;
    if (kind == "more") {
      auto* layout = w.find<MainLayout>("mainLayout");
      w.container->read(bottomNavIndexProvider).setValue(int(layout->tabs().indexOf(MainTab::more)));
      QVERIFY(waitUntil([&] { return layout->tabView(MainTab::more) && layout->tabView(MainTab::more)->isVisible(); }));
      view = layout->tabView(MainTab::more);
    } else {
      view = openList(w, kind);
    }
    QVERIFY(view);
    QWidget* howTo = w.find("tutorialFabButton");
    QVERIFY(howTo);
    QTRY_VERIFY(howTo->isVisibleTo(w.window.get()));
    // The rows read and laid out, every list of the tab at its top.
    QVERIFY(waitUntil([&] {
      QCoreApplication::processEvents();
      for (auto* list : view->findChildren<QAbstractItemView*>())
        if (list->isVisibleTo(w.window.get()) && (!list->model() || list->model()->rowCount() == 0)) return false;
      return true;
    }));
    for (QAbstractScrollArea* area : view->findChildren<QAbstractScrollArea*>())
      QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->minimum());
    QList<QWidget*> floating;
    QList<Page*> pages = view->findChildren<Page*>();
    if (auto* page = qobject_cast<Page*>(view)) pages << page;
    for (Page* page : pages)
      if (page->floatingButton()) floating << page->floatingButton();
    QStringList covered;
    const auto check = [&] {
      covered.clear();
      QCoreApplication::processEvents();
      const QRect button = inWindow(howTo);
      // What shows of `w`: its rectangle cut by every widget it lies in.
      const auto shown = [&](QWidget* widget) {
        QRect r = inWindow(widget);
        for (QWidget* p = widget->parentWidget(); p && p != w.window.get(); p = p->parentWidget()) r &= inWindow(p);
        return r;
      };
      for (QWidget* c : view->findChildren<QWidget*>()) {
        if (!c->isVisibleTo(w.window.get()) || floating.contains(c) || qobject_cast<QScrollBar*>(c)) continue;
        bool inFloating = false;
        for (QWidget* f : floating) inFloating = inFloating || f->isAncestorOf(c);
        if (inFloating) continue;
        if (auto* list = qobject_cast<QAbstractItemView*>(c)) {
          const QRect visible = shown(list->viewport());
          for (int row = 0; list->model() && row < list->model()->rowCount(); ++row) {
            const QRect r = list->visualRect(list->model()->index(row, 0));
            const QRect at = QRect(list->viewport()->mapTo(w.window.get(), r.topLeft()), r.size()) & visible;
            if (at.intersects(button)) covered << QStringLiteral("%1 row %2").arg(list->objectName()).arg(row);
          }
          continue;
        }
        // A leaf: a label, an icon, a button, a field (what holds others is looked into).
        bool leaf = !qobject_cast<QAbstractScrollArea*>(c);
        for (QObject* o : c->children())
          if (auto* child = qobject_cast<QWidget*>(o); child && child->isVisibleTo(w.window.get())) leaf = false;
        for (QWidget* p = c->parentWidget(); leaf && p && p != view; p = p->parentWidget())
          if (qobject_cast<QAbstractItemView*>(p)) leaf = false;  // an item view's own parts
        if (leaf && shown(c).intersects(button))
          covered << QStringLiteral("%1(%2)").arg(c->objectName(), QString::fromLatin1(c->metaObject()->className()));
      }
      return covered.isEmpty();
    };
    QVERIFY2(waitUntil(check, std::chrono::seconds(5)),
             qPrintable(QStringLiteral("under the how-to button at %1,%2: %3")
                            .arg(inWindow(howTo).x())
                            .arg(inWindow(howTo).y())
                            .arg(covered.join(", "))));
  }

  // Esc leaves the order detail as it leaves the other pages, wherever the focus stands on it.
  void escLeavesTheOrderDetail() {
    ReachWorld w(1300, 800);
    QWidget* page = w.push(QStringLiteral("/sales/orders/order-1"));
    QVERIFY(page);
    w.settle();
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_Escape);
    QTRY_COMPARE(w.router().location(), QStringLiteral("/home"));
    // And again with the keyboard inside the page, on its first Tab stop.
    page = w.push(QStringLiteral("/sales/orders/order-1"));
    w.settle();
    page->setFocus();
    QTest::keyClick(page, Qt::Key_Tab);
    focus = QApplication::focusWidget();
    QVERIFY(focus && page->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Escape);
    QTRY_COMPARE(w.router().location(), QStringLiteral("/home"));
  }
};

ZORVEK_TEST(RowsInReachTest);
#include "test_rows_in_reach.moc"
