// Pictures of the expense list (an owner with a range, a read-only member of staff, empty and
// failed), the expense form (new and edit) and the new-category sheet refusing a duplicate.
#include <QJsonArray>
#include <QLineEdit>
#include <QTimer>
#include <QUuid>

#include "database/daos/accounting_dao.h"
#include "platform/provider_container.h"
#include "preview_registry.h"
#include "providers/expense_provider.h"
#include "repositories/database_providers.h"
#include "screens/expenses/expense_form_screen.h"
#include "screens/expenses/expense_list_screen.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/scripted_session.h"
#include "support/test_env.h"
#include "widgets/overlay_host.h"

namespace {

FakeServer& server() {
  // The expense routes registered by useWorld live on this instance.
  static FakeServer instance;
  return instance;
}

// Wraps a list with its size as total; items({}) gives an empty list with total 0.
QJsonObject items(const QJsonArray& list) { return QJsonObject{{"items", list}, {"total", list.size()}}; }

// The container on the preview's server and a database of its own holding a week of expenses.
void useWorld(ProviderContainer& c, bool withRows, bool serverUp) {
  // One folder for the run; each call below adds a new file with a random name, so every preview
  // starts on its own database.
  static TempDir dir;
  AppWorld::wire(c, server(), std::make_shared<InMemorySecureStore>());
  const QString file = dir.file(QUuid::createUuid().toString(QUuid::WithoutBraces) + ".db");
  c.overrideProvider(appDatabaseProvider, [file](ProviderContainer&) { return std::make_shared<AppDatabase>(file); });
  // Up: both lists come back empty. Down: the expense request loses its connection and no category
  // route is registered, so the error preview has only local data.
  if (serverUp) {
    server().onJson("GET", "/api/v1/accounting/expenses", 200, items({}));
    server().onJson("GET", "/api/v1/accounting/expense-categories", 200, items({}));
  } else {
    FakeResponse lost;
    lost.dropConnection = true;
    server().onResponse("GET", "/api/v1/accounting/expenses", lost);
  }
  AccountingDao& dao = c.read(appDatabaseProvider).accountingDao();
  const struct {
    const char* id;
    const char* name;
  } categories[] = {{"c-rent", "Rent"}, {"c-fuel", "Fuel"}, {"c-transport", "Transport"}, {"c-utilities", "Utilities"}};
  std::vector<LocalExpenseCategoriesCompanion> categoryRows;
  for (const auto& cat : categories) categoryRows.push_back({.id = cat.id, .tenantId = "t-1", .name = cat.name});
  // Categories are written even when withRows is false, so the form previews find four categories
  // to wait for.
  awaitTask(dao.upsertExpenseCategories(lastingSession(), categoryRows));
  // The empty and error lists stop here with categories but no expenses.
  if (!withRows) return;
  const QDate today = QDate::currentDate();
  const struct {
    int daysAgo;
    int hour;
    int minute;
    const char* category;
    const char* description;
    double amount;
  } rows[] = {{0, 9, 5, "Transport", "Daladala kwenda sokoni", 2500},
              {0, 8, 15, "Utilities", "LUKU — umeme wa duka kwa wiki nzima ya kazi", 35000},
              {1, 17, 40, "Fuel", "Mafuta ya jenereta", 48000},
              {1, 11, 0, "", "Chai ya wafanyakazi", 6000},
              {2, 14, 30, "Rent", "Kodi ya stoo", 350000}};
  // Ids run e-1 to e-5 in row order; the edit preview uses e-1.
  int n = 0;
  for (const auto& r : rows) {
    LocalExpensesCompanion row{};
    row.id = QStringLiteral("e-%1").arg(++n);
    row.tenantId = QStringLiteral("t-1");
    row.description = QString::fromUtf8(r.description);
    row.amount = r.amount;
    // An empty category string leaves categoryId and categoryName unset, so the fourth row is
    // saved without a category.
    if (*r.category) {
      row.categoryId = std::optional<QString>(QStringLiteral("c-") + QString::fromLatin1(r.category).toLower());
      row.categoryName = std::optional<QString>(QString::fromLatin1(r.category));
    }
    // Local time on today minus daysAgo; for example, {2, 14, 30} is two days ago at 14:30.
    row.incurredAt = std::optional<QDateTime>(QDateTime(today.addDays(-r.daysAgo), QTime(r.hour, r.minute)));
    awaitTask(dao.insertExpense(row));
  }
}

ExpenseListScreen* listScreen(const PreviewContext& preview, const AuthState& session, bool withRows, bool serverUp,
                              bool ranged) {
  ProviderContainer& c = *preview.container;
  useWorld(c, withRows, serverUp);
  installScriptedSession(c).publish(session);
  auto* screen = new ExpenseListScreen(c);
  // Sized and shown before the range is set and the waits start, so loading happens at the
  // preview's size.
  screen->resize(preview.width, preview.height);
  screen->show();
  if (ranged) {
    const QDate today = QDate::currentDate();
    // Seven days including today: from six days ago at 00:00 to today at 23:59:59.
    awaitTask(
        screen->notifier().setRange(QDateTime(today.addDays(-6), QTime(0, 0)), QDateTime(today, QTime(23, 59, 59))));
  }
  // First wait, then 50 event turns, then a second wait, so a load that starts while those events
  // are handled is also finished before the picture.
  waitUntil([screen] { return !screen->notifier().state().loading; }, std::chrono::seconds(5));
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
  waitUntil([screen] { return !screen->notifier().state().loading; }, std::chrono::seconds(5));
  return screen;
}

// A cashier whose only permission is expenses:view, for the read-only list.
AuthState readOnlyStaff() { return scripted_session::signedIn(QStringLiteral("cashier"), {"expenses:view"}); }

ExpenseFormScreen* formScreen(const PreviewContext& preview, std::optional<Expense> expense) {
  ProviderContainer& c = *preview.container;
  useWorld(c, false, true);
  installScriptedSession(c).publish(scripted_session::owner());
  auto* form = new ExpenseFormScreen(c, std::move(expense));
  form->resize(preview.width, preview.height);
  form->show();
  // Returns once the form has read at least one of the categories seeded by useWorld.
  waitUntil([form] { return !form->categories().isEmpty(); }, std::chrono::seconds(5));
  return form;
}

}  // namespace

// The arguments after the session are rows, server up and ranged; the owner list is the only one
// with a date range.
ZORVEK_PREVIEW("expense-list") { return listScreen(preview, scripted_session::owner(), true, true, true); }
ZORVEK_PREVIEW("expense-list-staff") { return listScreen(preview, readOnlyStaff(), true, true, false); }
ZORVEK_PREVIEW("expense-list-empty") { return listScreen(preview, scripted_session::owner(), false, true, false); }
ZORVEK_PREVIEW("expense-list-error") { return listScreen(preview, scripted_session::owner(), false, false, false); }

ZORVEK_PREVIEW("expense-form-new") { return formScreen(preview, std::nullopt); }

ZORVEK_PREVIEW("expense-form-edit") {
  Expense e;
  e.id = QStringLiteral("e-1");
  e.tenantId = QStringLiteral("t-1");
  // c-rent and Rent match a category seeded by useWorld.
  e.categoryId = QStringLiteral("c-rent");
  e.categoryName = QStringLiteral("Rent");
  e.description = QStringLiteral("Kodi ya stoo, mwezi wa Desemba");
  e.amount = 350000;
  e.receiptRef = QStringLiteral("RCPT-2291");
  e.incurredAt = QDateTime::currentDateTime();
  return formScreen(preview, e);
}

// The first deferred call opens the new-category sheet; the second waits one more turn so the
// sheet is in the overlay before its field is looked up.
ZORVEK_PREVIEW("expense-category-sheet") {
  ExpenseFormScreen* form = formScreen(preview, std::nullopt);
  QTimer::singleShot(0, form, [form] {
    form->openNewCategory();
    QTimer::singleShot(0, form, [form] {
      QWidget* panel = OverlayHost::of(form)->topPanel();
      auto* name = panel ? panel->findChild<QLineEdit*>(QStringLiteral("newCategoryName")) : nullptr;
      // If the panel or field is missing, nothing is typed and the form is returned without the
      // sheet's entry.
      if (!name) return;
      // Lower-case "rent" against the seeded "Rent".
      name->setText(QStringLiteral("rent"));
      // Emitting returnPressed acts as if Enter were pressed in the field.
      QMetaObject::invokeMethod(name, &QLineEdit::returnPressed);
    });
  });
  return form;
}
