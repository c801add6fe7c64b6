#pragma once

// What the expense screen tests share: a signed-in owner over a real database file and the fake
// server, a clock standing at Monday 14 December 2026 10:00 (Dar es Salaam), local expense rows,
// scripted server lists, and a window holding a router whose expense pages are the real ones.

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/app_routes.h"
#include "home/home_fixture.h"
#include "providers/expense_provider.h"
#include "platform/detach.h"
#include "providers/setup_checklist_provider.h"
#include "router/router_provider.h"
#include "screens/expenses/expense_list_screen.h"
#include "sync/sync_engine.h"
#include "support/screen_world.h"
#include "support/scripted_session.h"
#include "widgets/app_toast.h"
#include "widgets/motion/motion.h"
#include "widgets/overlay_host.h"
#include "support/listed_expenses.h"

namespace expense_test {

using home_test::local;

inline QJsonObject expenseJson(const QString& id, double amount, const QString& incurredAt,
                               const QString& description = QStringLiteral("Umeme"),
                               const QString& categoryId = QStringLiteral("c-rent"),
                               const QString& categoryName = QStringLiteral("Rent")) {
  return QJsonObject{{"id", id},
                     {"tenant_id", "t-1"},
                     {"category_id", categoryId},
                     {"category_name", categoryName},
                     {"description", description},
                     {"amount", amount},
                     {"incurred_at", incurredAt}};
}

inline QJsonObject categoryJson(const QString& id, const QString& name) {
  return QJsonObject{{"id", id}, {"tenant_id", "t-1"}, {"name", name}};
}

}  // namespace expense_test

inline QCoro::Task<> pushPage(AppRouter* router, QString location, std::any extra) {
  auto push = router->push(std::move(location), std::move(extra));
  co_await std::move(push);
}

// The screen world (tests/support/screen_world.h) over the home fixture, online.
struct ExpenseFixture : ScreenWorldOn<HomeFixture> {
  QWidget* page = nullptr;
  ScriptedAuthNotifier* session = nullptr;

  // Signed in as an owner for real, or with a scripted session (for the rights a user holds).
  // The screen world's time scale lets a failed push's retry wait instead of spinning.
  explicit ExpenseFixture(std::optional<AuthState> scripted = std::nullopt) : ScreenWorldOn(true) {
    serveLists({}, {});
    serve({}, {}, {}, QJsonObject{{"total_sales", 0}});
    if (scripted) {
      session = &installScriptedSession(*container);
      session->publish(*scripted);
    } else {
      signIn();
    }
  }
  ~ExpenseFixture() {
    // What the pages started ends before the window, server and database go.
    if (window) {
      for (auto* screen : window->findChildren<ExpenseListScreen*>())
        waitUntil([screen] { return !screen->notifier().hasRunningLoads(); });
    }
    waitUntil([this] {
      return !dashboard().state().isLoading && !container->read(setupChecklistProvider).state().isLoading &&
             !container->read(syncEngineProvider).isFlushing();
    });
    close();
  }

  // The server's expense and category lists.
  void serveLists(const QJsonArray& expenses, const QJsonArray& categories) {
    server.onJson("GET", "/api/v1/accounting/expenses", 200, home_test::itemsOf(expenses));
    server.onJson("GET", "/api/v1/accounting/expense-categories", 200, home_test::itemsOf(categories));
  }
  // Every request from now on loses its connection.
  void goOffline() {
    for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
      server.on(method, "^/api/v1/.*$", [](const RecordedRequest&) {
        FakeResponse lost;
        lost.dropConnection = true;
        return lost;
      });
    }
  }

  void expense(const QString& id, double amount, const QDateTime& incurredAt,
               const QString& description = QStringLiteral("Umeme"),
               std::optional<QString> categoryName = QStringLiteral("Rent")) {
    LocalExpensesCompanion row{};
    row.id = id;
    row.tenantId = QStringLiteral("t-1");
    row.description = description;
    row.amount = amount;
    if (categoryName) {
      row.categoryId = std::optional<QString>(QStringLiteral("c-") + categoryName->toLower());
      row.categoryName = std::optional<QString>(*categoryName);
    }
    row.incurredAt = std::optional<QDateTime>(incurredAt);
    session_test::await(db().accountingDao().insertExpense(row));
  }
  void category(const QString& id, const QString& name) {
    LocalExpenseCategoriesCompanion row{};
    row.id = id;
    row.tenantId = QStringLiteral("t-1");
    row.name = name;
    session_test::await(db().accountingDao().upsertExpenseCategories(lastingSession(), {row}));
  }
  QStringList localExpenseIds() {
    QStringList ids;
    for (const Expense& e : listedExpenses(*container))
      ids << e.id;
    return ids;
  }

  // A window whose router starts at `location` with the application's expense pages.
  void open(const QString& location, std::any extra = {}, int width = 1300) {
    RouterConfig config;
    config.routes.push_back({"/home", [](const RouteState&) -> QWidget* { return new QWidget; }});
    for (RouteDefinition& route : AppRoutes::routeTable(*container))
      if (route.path.startsWith(QStringLiteral("/expenses"))) config.routes.push_back(std::move(route));
    config.initialLocation = "/home";
    container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    AppRouter& r = router();
    show(r.navigator(), width);
    r.start();
    waitUntil([&] { return r.location() == "/home"; });
    detach(pushPage(&r, location, std::move(extra)), QStringLiteral("test push"));
    waitUntil([&] { return r.location() == location; });
    QCoreApplication::processEvents();
  }
  QString text(const QString& name) {
    auto* label = find<QLabel>(name);
    return label ? label->text() : QStringLiteral("<missing %1>").arg(name);
  }
  int sheets() { return OverlayHost::of(window.get())->depth(); }
  void clickOnSheet(const char* name) {
    QWidget* panel = OverlayHost::of(window.get())->topPanel();
    QVERIFY(panel);
    auto* button = panel->findChild<QPushButton*>(name);
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
  }
  // The text of the last toast the window showed (empty while none has), and whether it was an error.
  QString toast() const {
    const QString last = toasts.last();
    const qsizetype colon = last.indexOf(QStringLiteral(": "));
    return colon < 0 ? last : last.mid(colon + 2);
  }
  bool lastToastIsError() const { return toasts.last().startsWith(QStringLiteral("error: ")); }
};
