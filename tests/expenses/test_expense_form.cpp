// The expense form and its new-category sheet: validation, what is sent or queued, offline
// saves and edits, and what a successful edit does to the local row and home's total.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <atomic>
#include <memory>

#include "database/query.h"
#include "expenses/expense_fixture.h"
#include "screens/expenses/expense_form_screen.h"
#include "support/listed_expenses.h"
#include "support/test_registry.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/form_submit_button.h"
#include "widgets/named_item_sheet.h"

using expense_test::categoryJson;
using expense_test::expenseJson;
using expense_test::local;

namespace {

// Looks the name field up by its object name on every call instead of keeping it, so each use
// reads the sheet's current child. It returns null when the sheet holds no such field.
QLineEdit* nameField(NamedItemSheet* sheet) { return sheet->findChild<QLineEdit*>(QStringLiteral("newCategoryName")); }


// Opens a window at `location` and returns the form screen, or null when the router showed no such
// screen, which callers check with QVERIFY. Otherwise it waits until either the loaded form or its
// load-error pane shows, so callers start from a settled screen whichever way the category load
// went.
ExpenseFormScreen* openForm(ExpenseFixture& f, const QString& location, std::any extra = {}) {
  f.open(location, std::move(extra));
  auto* form = f.find<ExpenseFormScreen>(QStringLiteral("expenseFormScreen"));
  if (!form) return nullptr;
  waitUntil([&] { return f.shows("expenseForm") || f.shows("expenseFormError"); });
  return form;
}

// Each field is cleared before typing, so an edit page's prefilled values (such as "1500.00") are
// replaced rather than added to. An empty receipt types nothing and leaves the receipt field
// empty.
void fill(ExpenseFixture& f, const QString& description, const QString& amount, const QString& receipt = {}) {
  auto* text = f.find<QPlainTextEdit>(QStringLiteral("expenseDescription"));
  text->clear();
  QTest::keyClicks(text, description);
  auto* sum = f.find<QLineEdit>(QStringLiteral("expenseAmount"));
  sum->clear();
  QTest::keyClicks(sum, amount);
  auto* ref = f.find<QLineEdit>(QStringLiteral("expenseReceipt"));
  ref->clear();
  QTest::keyClicks(ref, receipt);
}

// Only clicks; it does not wait. Callers wait on the route, a toast or an error label to see the
// outcome.
void submit(ExpenseFixture& f) {
  QTest::mouseClick(f.find<FormSubmitButton>(QStringLiteral("expenseSubmit")), Qt::LeftButton);
}

// Gives the label's text only while the label is visible and an empty string otherwise, so a data
// row that expects no error can compare against "".
QString fieldError(ExpenseFixture& f, const char* name) {
  auto* label = f.find<QLabel>(QLatin1String(name));
  return label->isHidden() ? QString() : label->text();
}

// Collects the payload of every pending queue row and then every failed or conflicted one, each
// parsed as a JSON object. A payload that is not a JSON object gives an empty object in its place.
QList<QJsonObject> queuedBodies(ExpenseFixture& f) {
  // A row being pushed is in neither list: read once the engine is done with it.
  waitUntil([&f] { return !f.container->read(syncEngineProvider).isFlushing(); });
  QList<QJsonObject> bodies;
  // Pending rows come first, in the order the DAO returns them. Failed and conflicted rows are
  // appended after them, so a create that failed while offline is still counted.
  std::vector<SyncQueueData> rows = session_test::await(f.db().syncDao().getPendingItems());
  for (SyncQueueData& row : session_test::await(f.db().syncDao().getFailedAndConflicted())) rows.push_back(row);
  for (const SyncQueueData& row : rows) bodies << QJsonDocument::fromJson(row.payloadJson.toUtf8()).object();
  return bodies;
}

// The requests that reached the server for expenses (not their categories), in order.
QStringList expenseWrites(ExpenseFixture& f, size_t from = 0) {
  QStringList out;
  const std::vector<RecordedRequest> requests = f.server.requests();
  // Starting at `from` lets a test count only the requests made after some point, such as going
  // back online. GETs are dropped because list loads use the same path prefix.
  for (size_t i = from; i < requests.size(); ++i)
    if (requests[i].path.startsWith("/api/v1/accounting/expenses") && requests[i].method != "GET")
      out << requests[i].method + ' ' + requests[i].path;
  return out;
}

// The expense rows and their queued writes, as "<method> <endpoint>" per queue row.
QStringList queuedExpenseWrites(ExpenseFixture& f) {
  QStringList out;
  // Reads the sync queue table directly, with rows of every status, ordered by queue id. The tests
  // compare this against create-then-change order. Unlike queuedBodies, it does not wait for the
  // engine. The expected strings show the endpoint kept without the /api/v1 prefix.
  for (const SyncQueueData& row : session_test::await(session_test::job(f.db(), [](DbJobContext& c) {
         return query::select<SyncQueueData>(c, "WHERE \"entity_type\" = 'expense' ORDER BY \"id\"");
       })))
    out << row.httpMethod + ' ' + row.endpoint;
  return out;
}

// Records an expense through the form while every request loses its connection; answers it as
// the list hands it to the edit page.
Expense recordOffline(ExpenseFixture& f, const QString& description, const QString& amount) {
  // Going offline before the form opens means both its category load and the push after the save
  // lose their connection. The categories then come only from the local rows the test inserted.
  f.goOffline();
  openForm(f, "/expenses/new");
  fill(f, description, amount);
  submit(f);
  // A successful save leaves the form for the fixture's placeholder home page.
  waitUntil([&] { return f.router().location() == QStringLiteral("/home"); });
  // The push of the create starts after the save: wait until it has been tried and has ended.
  waitUntil([&f] {
    // Both conditions are needed. A count above zero shows the push has started, and the engine no
    // longer flushing shows that the attempt has ended and its queue row is settled.
    return f.server.countOf("POST", "/api/v1/accounting/expenses") > 0 &&
           !f.container->read(syncEngineProvider).isFlushing();
  });
  // Returns the first listed expense, or a default Expense with an empty id when none is listed.
  // Callers check the id before using it.
  const QList<Expense> stored = listedExpenses(*f.container);
  return stored.value(0);
}

// The server again, answering a create with the server's id "e-srv".
void backOnline(ExpenseFixture& f) {
  // Clearing removes the offline handlers together with every earlier route, so the lists and
  // dashboard must be served again before anything new is added.
  f.server.clearRoutes();
  f.serveLists({}, {});
  f.serve({}, {}, {}, QJsonObject{{"total_sales", 0}});
  // The pull answers with a timestamp and no changes, so a flush's pull leaves local rows as the
  // pushes made them.
  f.server.onJson("GET", "/api/v1/sync/pull", 200, QJsonObject{{"pulled_at", "2026-12-14T07:00:00Z"}});
  // Echoes the body's amount, description and category id under the server id "e-srv". Tests can
  // then check that later writes follow to that id and not to the device's own.
  f.server.on("POST", "/api/v1/accounting/expenses", [](const RecordedRequest& request) {
    const QJsonObject body = request.json().toObject();
    return FakeResponse::json(201, expenseJson("e-srv", body["amount"].toDouble(), "2026-12-14T07:00:00Z",
                                               body["description"].toString(), body["category_id"].toString()));
  });
  // The regex matches an update to any expense id. The answer always carries "e-srv" and the sent
  // amount.
  f.server.on("PUT", "^/api/v1/accounting/expenses/.*$", [](const RecordedRequest& request) {
    const QJsonObject body = request.json().toObject();
    return FakeResponse::json(expenseJson("e-srv", body["amount"].toDouble(), "2026-12-14T07:00:00Z"));
  });
}

// Builds the Expense handed to edit pages as the route's extra. It is dated 08:00 on the fixture
// clock's day, so it counts towards home's total for today. Its id "e-edit" matches the rows and
// PUT routes the tests set up.
Expense todaysExpense(double amount, const QString& categoryId, const QString& categoryName) {
  Expense e;
  e.id = "e-edit";
  e.tenantId = "t-1";
  e.categoryId = categoryId;
  e.categoryName = categoryName;
  e.description = "Kodi ya duka";
  e.amount = amount;
  e.incurredAt = local(2026, 12, 14, 8, 0);
  return e;
}

}  // namespace

// Each slot builds its own ExpenseFixture. Its destructor waits for loads and sync to finish, so
// no state or running request carries from one test into the next.
class ExpenseFormTest : public QObject {
  Q_OBJECT
 private slots:
  // One row per amount and receipt input. `error` is the amount field's expected message, and
  // empty means the save should go through. `saved` is the amount expected in the queued body. For
  // example, " 12.5 " is trimmed and saved as 12.5, while a receipt of only spaces is sent as no
  // receipt_ref key at all.
  void amountAndReceipt_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("receipt");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("saved");
    QTest::addColumn<QString>("sentReceipt");  // "-" when none is sent
    QTest::newRow("zero") << "0"
                          << ""
                          << "Enter a valid amount" << 0.0 << "";
    QTest::newRow("negative") << "-5"
                              << ""
                              << "Enter a valid amount" << 0.0 << "";
    QTest::newRow("letters") << "abc"
                             << ""
                             << "Enter a valid amount" << 0.0 << "";
    QTest::newRow("not a number") << "nan"
                                  << ""
                                  << "Enter a valid amount" << 0.0 << "";
    QTest::newRow("infinity") << "inf"
                              << ""
                              << "Enter a valid amount" << 0.0 << "";
    QTest::newRow("blank") << "   "
                           << ""
                           << "Amount is required" << 0.0 << "";
    QTest::newRow("spaces around, blank receipt") << " 12.5 "
                                                  << "   "
                                                  << "" << 12.5 << "-";
    QTest::newRow("receipt trimmed") << "1500"
                                     << " R-7 "
                                     << "" << 1500.0 << "R-7";
  }
  // Runs offline, so a valid save can only be seen as a queued body. Two categories are inserted
  // so that the check on which one starts selected means something.
  void amountAndReceipt() {
    QFETCH(QString, amount);
    QFETCH(QString, receipt);
    QFETCH(QString, error);
    QFETCH(double, saved);
    QFETCH(QString, sentReceipt);
    ExpenseFixture f;
    f.category("c-fuel", "Fuel");
    f.category("c-rent", "Rent");
    f.goOffline();  // a new expense never waits for the server
    QVERIFY(openForm(f, "/expenses/new"));
    // The description is padded with spaces. The queued body is expected to hold it trimmed.
    fill(f, "  Mafuta ya jenereta ", amount, receipt);
    submit(f);
    QCOMPARE(fieldError(f, "expenseAmountError"), error);
    // A rejected amount keeps the user on the new-expense page and writes no local row.
    if (!error.isEmpty()) {
      QCOMPARE(f.router().location(), QStringLiteral("/expenses/new"));
      QVERIFY(f.localExpenseIds().isEmpty());
      return;
    }
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/home"); }));
    const QList<QJsonObject> bodies = queuedBodies(f);
    QCOMPARE(bodies.size(), 1);
    QCOMPARE(bodies[0]["category_id"].toString(), QStringLiteral("c-fuel"));  // the first, selected at load
    QCOMPARE(bodies[0]["description"].toString(), QStringLiteral("Mafuta ya jenereta"));
    QCOMPARE(bodies[0]["amount"].toDouble(), saved);
    // The key's presence is checked as well as its value, because a blank receipt must be left
    // out, not sent empty.
    QCOMPARE(bodies[0].contains("receipt_ref"), sentReceipt != "-");
    if (sentReceipt != "-") QCOMPARE(bodies[0]["receipt_ref"].toString(), sentReceipt);
    QCOMPARE(f.localExpenseIds().size(), 1);
  }

  // With no categories and every field empty, one submit shows all three required messages
  // together and nothing is posted.
  void emptyFieldsAllShowTheirMessage() {
    ExpenseFixture f;
    QVERIFY(openForm(f, "/expenses/new"));  // no categories anywhere: nothing selected
    submit(f);
    QCOMPARE(fieldError(f, "expenseCategoryError"), QStringLiteral("Please select a category"));
    QCOMPARE(fieldError(f, "expenseDescriptionError"), QStringLiteral("Description is required"));
    QCOMPARE(fieldError(f, "expenseAmountError"), QStringLiteral("Amount is required"));
    QCOMPARE(f.server.countOf("POST", "/api/v1/accounting/expenses"), 0);
  }

  // Every field in error is outlined in the error colour (read from its pixels), and the
  // description shows two lines of its text.
  void fieldsInErrorAreOutlinedAndTheDescriptionIsTwoLinesHigh() {
    // The theme is applied before the fixture builds any widget, so the fields are drawn with the
    // light theme's colours.
    applyAppTheme(AppTheme::lightTheme());
    ExpenseFixture f;
    QVERIFY(openForm(f, "/expenses/new"));
    auto* description = f.find<QPlainTextEdit>(QStringLiteral("expenseDescription"));
    QCoreApplication::processEvents();
    // The viewport must fit two line spacings of the field's own font. On failure, both numbers
    // are printed.
    QVERIFY2(description->viewport()->height() >= 2 * description->fontMetrics().lineSpacing(),
             qPrintable(QString("%1 px for lines of %2").arg(description->viewport()->height())
                            .arg(description->fontMetrics().lineSpacing())));
    submit(f);
    QCoreApplication::processEvents();
    // The expected colour comes from the theme as it applies to the description widget, so the
    // comparison follows whichever theme is active.
    const QColor error = colors(description).error;
    for (const char* name : {"expenseCategory", "expenseDescription", "expenseAmount"}) {
      auto* field = f.find<QWidget>(QLatin1String(name));
      QVERIFY(field);
      // The grabbed image is scaled to the widget's logical size, so pixel coordinates match
      // widget coordinates on high-DPI screens. The pixel sampled is the middle of the top edge,
      // where the outline is drawn.
      const QImage image = field->grab().toImage().scaled(field->size());
      const QColor edge = image.pixelColor(field->width() / 2, 0);
      // A tolerance of 12 per channel allows for anti-aliasing and blending of the border with the
      // background.
      const auto close = [](int a, int b) { return std::abs(a - b) <= 12; };
      QVERIFY2(close(edge.red(), error.red()) && close(edge.green(), error.green()) && close(edge.blue(), error.blue()),
               qPrintable(QString("%1: %2, not %3").arg(name, edge.name(), error.name())));
    }
  }

  // A local row of 1500 for today is refreshed into home's figures first, giving a known total.
  // The form is then filled from the route's extra: the amount formatted to two decimals, the
  // category, and the Update wording. Changing the amount to 2000 must send the kept category,
  // rewrite the local row and move home's total from 1500 to 2000.
  void editFillsTheFormAndAnUpdateReachesHome() {
    ExpenseFixture f;
    f.category("c-fuel", "Fuel");
    f.category("c-rent", "Rent");
    f.expense("e-edit", 1500, local(2026, 12, 14, 8, 0), "Kodi ya duka", QStringLiteral("Rent"));
    session_test::await(f.dashboard().refreshFromLocal());
    QCOMPARE(f.figures().todayExpensesTotal, 1500.0);
    // The answer echoes the sent amount and description, so the local row written from it shows
    // the edited values.
    f.server.on("PUT", "/api/v1/accounting/expenses/e-edit", [](const RecordedRequest& request) {
      const QJsonObject body = request.json().toObject();
      return FakeResponse::json(
          expenseJson("e-edit", body["amount"].toDouble(), "2026-12-14T05:00:00Z", body["description"].toString()));
    });
    ExpenseFormScreen* form = openForm(f, "/expenses/e-edit/edit", todaysExpense(1500, "c-rent", "Rent"));
    QVERIFY(form);
    QCOMPARE(f.text("expenseFormTitle"), QStringLiteral("Edit Expense"));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("expenseAmount"))->text(), QStringLiteral("1500.00"));
    QCOMPARE(f.find<QComboBox>(QStringLiteral("expenseCategory"))->currentText(), QStringLiteral("Rent"));
    QCOMPARE(f.find<FormSubmitButton>(QStringLiteral("expenseSubmit"))->label(), QStringLiteral("Update Expense"));

    auto* amount = f.find<QLineEdit>(QStringLiteral("expenseAmount"));
    amount->clear();
    QTest::keyClicks(amount, "2000");
    submit(f);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/home"); }));
    const RecordedRequest put = f.server.requestsTo("PUT", "/api/v1/accounting/expenses/e-edit").front();
    QCOMPARE(put.json()["category_id"].toString(), QStringLiteral("c-rent"));
    const QList<Expense> local = listedExpenses(*f.container);
    QCOMPARE(local.size(), 1);
    QCOMPARE(local[0].amount, 2000.0);
    // Home's total is updated after the navigation, so it is awaited rather than read at once.
    QVERIFY(waitUntil([&] { return f.figures().todayExpensesTotal == 2000.0; }));
  }

  // Unlike a new expense, an update to an expense is not queued when the request fails. The user
  // gets an error toast, stays on the edit page with the values kept, and the button leaves its
  // loading state so they can try again.
  void offlineEditToastsAndStays() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    f.goOffline();
    QVERIFY(openForm(f, "/expenses/e-edit/edit", todaysExpense(1500, "c-rent", "Rent")));
    submit(f);
    QVERIFY(waitUntil([&] { return f.lastToastIsError(); }));
    QCOMPARE(f.toast(), QString("Unable to connect. Check your internet connection."));
    QCOMPARE(f.router().location(), QStringLiteral("/expenses/e-edit/edit"));
    QCOMPARE(f.find<QLineEdit>(QStringLiteral("expenseAmount"))->text(), QStringLiteral("1500.00"));
    QVERIFY(!f.find<FormSubmitButton>(QStringLiteral("expenseSubmit"))->isLoading());
  }

  // Without an Expense in the route's extra, the edit path behaves as a new expense: the title
  // says New, the save adds a local row, and nothing is sent as an update to the id in the path.
  void theEditRouteWithoutAnExpenseRecordsANewOne() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    QVERIFY(openForm(f, "/expenses/e-9/edit"));
    QCOMPARE(f.text("expenseFormTitle"), QStringLiteral("New Expense"));
    fill(f, "Maji", "300");
    submit(f);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/home"); }));
    QCOMPARE(f.localExpenseIds().size(), 1);
    QCOMPARE(f.server.countOf("PUT", "/api/v1/accounting/expenses/e-9"), 0);
  }

  // When the category load loses its connection and no local categories exist, the form shows its
  // error pane instead of an empty form. After the server is restored, Retry loads the list and
  // selects its first entry in the server's order, "Bills", not "Airtime" sorted first.
  void noCategoriesOfflineThenRetry() {
    ExpenseFixture f;
    f.goOffline();
    QVERIFY(openForm(f, "/expenses/new"));
    QVERIFY(f.shows("expenseFormError"));
    QCOMPARE(f.text("expenseFormErrorText"), QString("Unable to connect. Check your internet connection."));
    f.server.clearRoutes();
    f.serveLists({}, {categoryJson("c-b", "Bills"), categoryJson("c-a", "Airtime")});
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("expenseFormRetry")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.shows("expenseForm"); }));
    QCOMPARE(f.find<QComboBox>(QStringLiteral("expenseCategory"))->currentText(), QStringLiteral("Bills"));
  }

  // "rent" clashes with the stored "Rent" because names are compared without regard to case, and
  // the message quotes the typed name. " Fuel " is trimmed, so "Fuel" is what the server receives.
  void newCategoryChecksAndSelects_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("blank") << "   "
                           << "Category name is required";
    QTest::newRow("same name, other case") << "rent"
                                           << "Category \"rent\" already exists";
    QTest::newRow("new") << " Fuel "
                         << "";
  }
  // Drives the sheet with the keyboard. It waits for focus so the typing lands in the name field,
  // and Return submits. A rejected name posts nothing and keeps the sheet open. An accepted one
  // closes it and selects the new category in the form.
  void newCategoryChecksAndSelects() {
    QFETCH(QString, name);
    QFETCH(QString, error);
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    f.server.onJson("POST", "/api/v1/accounting/expense-categories", 201, categoryJson("c-fuel", "Fuel"));
    ExpenseFormScreen* form = openForm(f, "/expenses/new");
    QVERIFY(form);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("expenseNewCategory")), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.sheets() == 1; }));
    auto* sheet = OverlayHost::of(f.window.get())->topPanel()->findChild<NamedItemSheet*>();
    QVERIFY(sheet);
    // The sheet gives its field focus only after it is shown, so typing before that would go
    // elsewhere.
    QVERIFY(waitUntil([&] { return nameField(sheet)->hasFocus(); }));
    QTest::keyClicks(nameField(sheet), name);
    QTest::keyClick(nameField(sheet), Qt::Key_Return);
    if (!error.isEmpty()) {
      QCOMPARE(sheet->errorText(), error);
      QCOMPARE(f.server.countOf("POST", "/api/v1/accounting/expense-categories"), 0);
      QTest::keyClicks(nameField(sheet), "x");  // typing clears it
      QCOMPARE(sheet->errorText(), QString());
      return;
    }
    // The sheet closes only after the server has answered the create, so the recorded POST can be
    // read straight after.
    QVERIFY(waitUntil([&] { return f.sheets() == 0; }));
    QCOMPARE(f.server.requestsTo("POST", "/api/v1/accounting/expense-categories").front().json()["name"].toString(),
             QStringLiteral("Fuel"));
    // The form takes the new category when the sheet's answer reaches it, after the sheet has gone.
    QTRY_COMPARE(form->selectedCategoryId(), std::optional<QString>("c-fuel"));
    QCOMPARE(f.find<QComboBox>(QStringLiteral("expenseCategory"))->currentText(), QStringLiteral("Fuel"));
  }

  // Starts from no categories at all. The one made in the sheet becomes the only entry and is
  // selected, and a new expense saved afterwards is queued with its id "c-new".
  void aCreatedCategoryIsSelectedInAnEmptyList() {
    ExpenseFixture f;
    f.server.onJson("POST", "/api/v1/accounting/expense-categories", 201, categoryJson("c-new", "Stationery"));
    ExpenseFormScreen* form = openForm(f, "/expenses/new");
    QVERIFY(form);
    QVERIFY(form->categories().isEmpty());
    // Opens the sheet through the screen's method instead of its button.
    form->openNewCategory();
    QVERIFY(waitUntil([&] { return f.sheets() == 1; }));
    auto* sheet = OverlayHost::of(f.window.get())->topPanel()->findChild<NamedItemSheet*>();
    QTest::keyClicks(nameField(sheet), "Stationery");
    QTest::mouseClick(sheet->findChild<QPushButton*>("newCategorySubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.sheets() == 0; }));
    QTRY_COMPARE(f.find<QComboBox>(QStringLiteral("expenseCategory"))->currentText(), QStringLiteral("Stationery"));
    fill(f, "Karatasi", "2500");
    submit(f);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/home"); }));
    QCOMPARE(queuedBodies(f).value(0)["category_id"].toString(), QStringLiteral("c-new"));
  }

  // An expense recorded offline and changed afterwards: its create was tried, so the server may
  // hold it and the create must go on as it was sent. The row changes on the device at once, and
  // the change is queued behind the create; back online, the create goes as first sent and the
  // change follows to the id the server gave it.
  void anOfflineExpenseEditedAfterItsSendWasTriedQueuesTheChange() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    f.category("c-fuel", "Fuel");
    // Leaves one expense recorded and pushed once while offline. The form is then reopened on it
    // as the list would open it.
    const Expense recorded = recordOffline(f, "Umeme", "1500");
    QVERIFY(!recorded.id.isEmpty());
    const QString editPage = "/expenses/" + recorded.id + "/edit";
    detach(pushPage(&f.router(), editPage, recorded), QStringLiteral("test push"));
    QVERIFY(waitUntil([&] { return f.router().location() == editPage && f.shows("expenseForm"); }));
    fill(f, "Umeme wa mwezi", "2000", "R-7");
    // Chosen by its text, so the check that "c-fuel" is queued shows the form maps the name back
    // to its id.
    f.find<QComboBox>(QStringLiteral("expenseCategory"))->setCurrentText("Fuel");
    // The count of create attempts so far, so the wait below can see the next try.
    const int tries = f.server.countOf("POST", "/api/v1/accounting/expenses");
    submit(f);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/home"); }));
    // No error toast, unlike the edit of an already-synced expense, because a change to an unsent
    // expense goes into the queue.
    QVERIFY(!f.lastToastIsError());
    const QList<Expense> local = listedExpenses(*f.container);
    QCOMPARE(local.size(), 1);
    QCOMPARE(local[0].amount, 2000.0);
    QCOMPARE(local[0].categoryName, std::optional<QString>("Fuel"));
    // The queued change starts a pass of its own, which tries the create again while offline.
    QVERIFY(waitUntil([&] {
      return f.server.countOf("POST", "/api/v1/accounting/expenses") > tries &&
             !f.container->read(syncEngineProvider).isFlushing();
    }));
    // The change is queued after the create and addressed to the device's id. The create's own
    // body stays as first sent: 1500 and "Umeme".
    QCOMPARE(queuedExpenseWrites(f),
             QStringList({"POST /accounting/expenses", "PUT /accounting/expenses/" + recorded.id}));
    const QList<QJsonObject> queued = queuedBodies(f);
    QCOMPARE(queued.size(), 2);
    QCOMPARE(queued[0]["amount"].toDouble(), 1500.0);
    QCOMPARE(queued[0]["description"].toString(), QStringLiteral("Umeme"));
    QCOMPARE(queued[1]["amount"].toDouble(), 2000.0);
    QCOMPARE(queued[1]["category_id"].toString(), QStringLiteral("c-fuel"));
    QCOMPARE(queued[1]["receipt_ref"].toString(), QStringLiteral("R-7"));

    backOnline(f);
    const size_t online = f.server.requests().size();
    session_test::await(f.container->read(syncEngineProvider).flush(true));
    // Only the requests made after going back online are counted. The create goes first, and the
    // change goes to the server's id "e-srv" rather than the device's id.
    QCOMPARE(expenseWrites(f, online),
             QStringList({"POST /api/v1/accounting/expenses", "PUT /api/v1/accounting/expenses/e-srv"}));
    // Every try of the create carried the body it was first sent with.
    for (const RecordedRequest& post : f.server.requestsTo("POST", "/api/v1/accounting/expenses")) {
      QCOMPARE(post.json()["amount"].toDouble(), 1500.0);
      // The device's local id is never part of a body sent to the server.
      QVERIFY(!post.json().toObject().contains("_local_id"));
    }
    const QJsonObject change = f.server.requestsTo("PUT", "/api/v1/accounting/expenses/e-srv").back().json().toObject();
    QCOMPARE(change["amount"].toDouble(), 2000.0);
    QCOMPARE(change["description"].toString(), QStringLiteral("Umeme wa mwezi"));
    const QList<Expense> synced = listedExpenses(*f.container);
    QCOMPARE(synced.size(), 1);
    // After the sync, the single local row carries the server's id and the edited amount.
    QCOMPARE(synced[0].id, QStringLiteral("e-srv"));
    QCOMPARE(synced[0].amount, 2000.0);
  }

  // Recorded offline, edited and then deleted: the row goes at once, and the edit and the delete
  // wait behind the create that was tried. Back online all three go, the last two to the
  // server's id, so the server ends without the expense as the device does.
  void anOfflineExpenseDeletedAfterItsSendWasTriedIsDeletedOnTheServer() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    const Expense recorded = recordOffline(f, "Maji", "700");
    // The editor is driven directly, without the form, so the edit and the delete happen back to
    // back before any push can run.
    ExpenseEditor& editor = f.container->read(expenseEditorProvider);
    const int tries = f.server.countOf("POST", "/api/v1/accounting/expenses");
    OrderedJsonObject edit{{"category_id", "c-rent"}, {"description", "Maji ya wiki"}, {"amount", 900}};
    session_test::await(editor.save(recorded.id, edit));
    session_test::await(editor.deleteExpense(recorded.id));
    // The delete removes the row on the device at once, although the server has not been reached.
    QVERIFY(f.localExpenseIds().isEmpty());
    const QString onDevice = "/accounting/expenses/" + recorded.id;
    // Three queue rows in the order they were made, the last two addressed to the device's id.
    QCOMPARE(queuedExpenseWrites(f),
             QStringList({"POST /accounting/expenses", "PUT " + onDevice, "DELETE " + onDevice}));
    QVERIFY(waitUntil([&] {
      return f.server.countOf("POST", "/api/v1/accounting/expenses") > tries &&
             !f.container->read(syncEngineProvider).isFlushing();
    }));

    backOnline(f);
    // Deletes are answered with an empty 204 so the delete can complete.
    f.server.onResponse("DELETE", "^/api/v1/accounting/expenses/.*$", FakeResponse::empty(204));
    const size_t online = f.server.requests().size();
    session_test::await(f.container->read(syncEngineProvider).flush(true));
    QCOMPARE(expenseWrites(f, online),
             QStringList({"POST /api/v1/accounting/expenses", "PUT /api/v1/accounting/expenses/e-srv",
                          "DELETE /api/v1/accounting/expenses/e-srv"}));
    // The sync brings no row back, so the device still shows no expense.
    QVERIFY(f.localExpenseIds().isEmpty());
  }

  // Changed while its create is on its way: the change follows the create, and goes to the id
  // the server gave it.
  void anEditWhileTheCreateIsSentFollowsIt() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    const Expense recorded = recordOffline(f, "Usafi", "400");
    backOnline(f);
    // This handler replaces backOnline's create. `hang` holds the answer back until releaseHangs,
    // keeping the create in flight while the edit is made.
    f.server.on("POST", "/api/v1/accounting/expenses", [](const RecordedRequest& request) {
      FakeResponse slow = FakeResponse::json(
          201, expenseJson("e-srv", request.json()["amount"].toDouble(), "2026-12-14T07:00:00Z", "Usafi"));
      slow.hang = true;
      return slow;
    });
    const int tries = f.server.countOf("POST", "/api/v1/accounting/expenses");
    // Detached so the test can go on while the create hangs. The wait that follows sees exactly
    // one new POST.
    detach(f.container->read(syncEngineProvider).flush(true), QStringLiteral("test flush"));
    QVERIFY(waitUntil([&] { return f.server.countOf("POST", "/api/v1/accounting/expenses") == tries + 1; }));
    OrderedJsonObject edit{{"category_id", "c-rent"}, {"description", "Usafi wa duka"}, {"amount", 450}};
    session_test::await(f.container->read(expenseEditorProvider).save(recorded.id, edit));
    // The edit made during the send is queued behind the create, again addressed to the device's
    // id.
    QCOMPARE(queuedExpenseWrites(f), QStringList({"POST /accounting/expenses", "PUT /accounting/expenses/" + recorded.id}));
    // The server may not have begun to hold the create back yet: let it go until it has answered.
    QVERIFY(waitUntil([&] {
      // Released on every poll, because the hang may begin after a single early release. Polling
      // stops once the change has reached "e-srv".
      f.server.releaseHangs();
      return f.server.countOf("PUT", "/api/v1/accounting/expenses/e-srv") == 1;
    }));
    // The change that reached the server carries the edited amount, 450, not the amount the create
    // was sent with.
    QCOMPARE(f.server.requestsTo("PUT", "/api/v1/accounting/expenses/e-srv").front().json()["amount"].toDouble(),
             450.0);
  }

  // A new category whose answer was lost, created again from the sheet opened anew: the second
  // press carries the first one's key, so a server that replays a repeated key's answer stores
  // it once, and the device keeps one row of it.
  void aCategoryCreatedAgainAfterALostAnswerIsStoredOnce() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    const QString path = QStringLiteral("/api/v1/accounting/expense-categories");
    // Counts the creates the handler actually ran. Each gives a distinct id "c-new-N", so a
    // duplicate would show up both in this count and in the local ids.
    auto stored = std::make_shared<std::atomic<int>>(0);
    f.server.on("POST", path, [stored](const RecordedRequest& request) {
      const int n = ++*stored;
      return FakeResponse::json(201,
                                categoryJson(QStringLiteral("c-new-%1").arg(n), request.json()["name"].toString()));
    });
    // With deduplication on, a repeated idempotency key receives the stored answer instead of
    // running the handler again. With lost answers on, the first create is stored but the sheet
    // never hears back.
    f.server.setIdempotencyDedup(true);
    f.server.setLoseAnswersTo("POST", path, true);
    ExpenseFormScreen* form = openForm(f, "/expenses/new");
    QVERIFY(form);
    // Opens the sheet, types the name and submits. It returns a QPointer, so later checks can tell
    // whether the sheet has already been deleted.
    const auto press = [&f, form] {
      form->openNewCategory();
      waitUntil([&] { return f.sheets() == 1; });
      auto* sheet = OverlayHost::of(f.window.get())->topPanel()->findChild<NamedItemSheet*>();
      QTest::keyClicks(nameField(sheet), "Kodi ya Duka");
      QTest::mouseClick(sheet->findChild<QPushButton*>("newCategorySubmit"), Qt::LeftButton);
      return QPointer<NamedItemSheet>(sheet);
    };
    const QPointer<NamedItemSheet> lost = press();
    // The `lost &&` guard stops the check reading a sheet that has been destroyed. The error text
    // shows that the lost answer reached the sheet as a failure.
    QVERIFY(waitUntil([&] { return lost && !lost->errorText().isEmpty(); }));
    OverlayHost::of(f.window.get())->dismissTop();
    QVERIFY(waitUntil([&] { return f.sheets() == 0; }));

    // Answers are delivered again, so the second press from a fresh sheet completes.
    f.server.setLoseAnswersTo("POST", path, false);
    press();
    QVERIFY(waitUntil([&] { return f.sheets() == 0; }));
    QTRY_COMPARE(f.find<QComboBox>(QStringLiteral("expenseCategory"))->currentText(), QStringLiteral("Kodi ya Duka"));
    const std::vector<RecordedRequest> posts = f.server.requestsTo("POST", path);
    QVERIFY(posts.size() >= 2);
    // Every POST carries the same non-empty key, so the second press reused the first one's key
    // and not a new one.
    QVERIFY(!posts.front().header("X-Idempotency-Key").isEmpty());
    for (const RecordedRequest& post : posts)
      QCOMPARE(post.header("X-Idempotency-Key"), posts.front().header("X-Idempotency-Key"));
    // The handler ran once: every later POST was answered from the stored reply.
    QCOMPARE(stored->load(), 1);
    QStringList local;
    for (const ExpenseCategory& c :
         session_test::await(f.container->read(accountingRepositoryProvider).getExpenseCategories()))
      local << c.id + ':' + c.name;
    // The device holds the single created category under the first id, beside the existing "Rent".
    QCOMPARE(local, QStringList({"c-new-1:Kodi ya Duka", "c-rent:Rent"}));
  }

  // A category made in the sheet is stored at once: the expense saved with it names it in the
  // list before any load or pull.
  void aCategoryMadeInTheSheetIsNamedAtOnce() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    f.server.onJson("POST", "/api/v1/accounting/expense-categories", 201, categoryJson("c-new", "Stationery"));
    ExpenseFormScreen* form = openForm(f, "/expenses/new");
    QVERIFY(form);
    form->openNewCategory();
    QVERIFY(waitUntil([&] { return f.sheets() == 1; }));
    auto* sheet = OverlayHost::of(f.window.get())->topPanel()->findChild<NamedItemSheet*>();
    QTest::keyClicks(nameField(sheet), "Stationery");
    QTest::mouseClick(sheet->findChild<QPushButton*>("newCategorySubmit"), Qt::LeftButton);
    QVERIFY(waitUntil([&] { return f.sheets() == 0; }));
    // The form has taken the new category before the repository is read below.
    QTRY_COMPARE(f.find<QComboBox>(QStringLiteral("expenseCategory"))->currentText(), QStringLiteral("Stationery"));
    QStringList stored;
    for (const ExpenseCategory& c :
         session_test::await(f.container->read(accountingRepositoryProvider).getExpenseCategories()))
      stored << c.name;
    // The category is in local storage right after the sheet closes, before any list load or pull.
    QCOMPARE(stored, QStringList({"Rent", "Stationery"}));
    fill(f, "Karatasi", "2500");
    submit(f);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/home"); }));
    const QList<Expense> local = listedExpenses(*f.container);
    // The listed expense shows the new category's name from the local rows alone.
    QCOMPARE(local.value(0).categoryName, std::optional<QString>("Stationery"));
  }

  // An expense without a category keeps none when it is edited: nothing is chosen for it, no
  // category is asked for, and the update sends none.
  void anExpenseWithoutACategoryKeepsNone() {
    ExpenseFixture f;
    f.category("c-fuel", "Fuel");
    f.category("c-rent", "Rent");
    // A local row stored with no category at all.
    f.expense("e-edit", 1500, local(2026, 12, 14, 8, 0), "Kodi ya duka", std::nullopt);
    f.server.on("PUT", "/api/v1/accounting/expenses/e-edit", [](const RecordedRequest& request) {
      QJsonObject answer = expenseJson("e-edit", request.json()["amount"].toDouble(), "2026-12-14T05:00:00Z");
      // The answer also has no category, so the local row rewritten from it stays uncategorised.
      answer["category_id"] = QJsonValue::Null;
      answer["category_name"] = QJsonValue::Null;
      return FakeResponse::json(answer);
    });
    // Built with empty strings first, then both fields reset, so the extra has no category rather
    // than an empty one.
    Expense uncategorised = todaysExpense(1500, {}, {});
    uncategorised.categoryId.reset();
    uncategorised.categoryName.reset();
    ExpenseFormScreen* form = openForm(f, "/expenses/e-edit/edit", uncategorised);
    QVERIFY(form);
    // Index -1 shows nothing is preselected, even though categories exist.
    QCOMPARE(f.find<QComboBox>(QStringLiteral("expenseCategory"))->currentIndex(), -1);
    QVERIFY(!form->selectedCategoryId());
    fill(f, "Kodi ya duka", "1800");
    submit(f);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/home"); }));
    const RecordedRequest put = f.server.requestsTo("PUT", "/api/v1/accounting/expenses/e-edit").front();
    // The key is present with a null value, not left out.
    QVERIFY(put.json().toObject().contains("category_id"));
    QVERIFY(put.json()["category_id"].isNull());
    const QList<Expense> local = listedExpenses(*f.container);
    QVERIFY(!local.value(0).categoryId);
  }

  // The update hangs, so the form is still submitting when the page is left.
  void closingMidRequestIsHarmless() {
    ExpenseFixture f;
    f.category("c-rent", "Rent");
    f.server.on("PUT", "/api/v1/accounting/expenses/e-edit", [](const RecordedRequest&) {
      FakeResponse slow = FakeResponse::json(expenseJson("e-edit", 1500, "2026-12-14T05:00:00Z"));
      slow.hang = true;
      return slow;
    });
    ExpenseFormScreen* form = openForm(f, "/expenses/e-edit/edit", todaysExpense(1500, "c-rent", "Rent"));
    QVERIFY(form);
    submit(f);
    QVERIFY(waitUntil([&] { return f.server.countOf("PUT", "/api/v1/accounting/expenses/e-edit") == 1; }));
    // The first submit is still running while the hung PUT is being held.
    QVERIFY(form->isSubmitting());
    submit(f);  // a second submit while one runs starts nothing
    // Escape leaves the page while the request is still running.
    QTest::keyClick(form, Qt::Key_Escape);
    QVERIFY(waitUntil([&] { return f.router().location() == QStringLiteral("/home"); }));
    f.server.releaseHangs();
    // Settles whether the form finished its submit or has left the screen.
    QVERIFY(waitUntil([&] { return !form->isSubmitting() || !f.shows("expenseFormScreen"); }));
    // Extra event passes let any late handling of the answer run before the count is checked.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // Only one PUT reached the server, including the one attempted during the first submit.
    QCOMPARE(f.server.countOf("PUT", "/api/v1/accounting/expenses/e-edit"), 1);
  }
};

ZORVEK_TEST(ExpenseFormTest);
#include "test_expense_form.moc"
