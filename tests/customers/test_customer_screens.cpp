#include <QCheckBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include "app/app_routes.h"
#include "router/navigator_stack.h"
#include "router/routes.h"
#include "sales_screens/sales_screen_world.h"
#include "screens/customers/customer_form_screen.h"
#include "screens/customers/customer_list_screen.h"
#include "screens/customers/customer_list_view.h"
#include "support/scoped_connection.h"
#include "support/test_registry.h"
#include "widgets/toggle_switch.h"
#include "widgets/overlay_host.h"

namespace {

// The customer book of a business whose server holds the same customers as the device, so the
// first read's seed (which stamps each row with the server's update time) shows when it is done.
struct Book : SalesScreenWorld {
  using SalesScreenWorld::SalesScreenWorld;
  QJsonArray served;

  void add(const QString& id, const QString& name, std::optional<QString> phone = {},
           std::optional<QString> email = {}) {
    const LocalCustomersCompanion row{
        .id = id, .tenantId = QStringLiteral("t1"), .name = name, .phone = phone, .email = email};
    job([row](DbJobContext& c) {
      query::insert(c, row);
      c.markChanged("local_customers");
    });
    served.append(QJsonObject{{"id", id},
                              {"tenant_id", "t1"},
                              {"name", name},
                              {"phone", phone ? QJsonValue(*phone) : QJsonValue()},
                              {"email", email ? QJsonValue(*email) : QJsonValue()},
                              {"updated_at", "2026-12-14T06:00:00Z"}});
    server.onJson("GET", "/api/v1/sales/customers", 200, sales_screens::items(served));
  }
  // Opens the list and waits for its first read's seed to end.
  CustomerListScreen* openList(int width = 1300, bool swahili = false) {
    auto* list = show(new CustomerListScreen(*container), width, swahili);
    const CustomerState& state = container->read(customerProvider).state();
    waitUntil([&] {
      if (served.isEmpty()) return !state.isLoading;
      return state.customers.size() == served.size() &&
             std::all_of(state.customers.begin(), state.customers.end(), [](const Customer& c) { return c.updatedAt; });
    });
    return list;
  }
  CustomerListView* list() { return find<CustomerListView>("customerList"); }
  QStringList names() {
    QStringList shown;
    for (const Customer& c : list()->customers()->rows()) shown << c.name;
    return shown;
  }
  QStringList contacts() {
    QStringList shown;
    CustomerListModel* model = list()->customers();
    for (int r = 0; r < model->rowCount(); ++r) shown << model->index(r).data(CustomerListModel::ContactRole).toString();
    return shown;
  }
  QModelIndex row(const QString& name) {
    CustomerListModel* model = list()->customers();
    for (int r = 0; r < model->rowCount(); ++r)
      if (model->rowAt(r).name == name) return model->index(r);
    return {};
  }
  // Where the row of `name` shows in the list's viewport.
  QRect rowRect(const QString& name) { return list()->visualRect(row(name)); }
  // The row of `name` made current in the focused list.
  void focusRow(const QString& name) {
    list()->setFocus();
    list()->setCurrentIndex(row(name));
  }
  QLabel* sheetMessage() {
    OverlayHost* host = OverlayHost::of(window.get());
    return host && host->topPanel() ? host->topPanel()->findChild<QLabel*>("confirmationMessage") : nullptr;
  }
  void answerSheet(bool confirm) {
    QWidget* panel = OverlayHost::of(window.get())->topPanel();
    QTest::mouseClick(panel->findChild<QPushButton*>(confirm ? "confirmationConfirm" : "confirmationCancel"),
                      Qt::LeftButton);
  }
  QJsonObject lastQueued(const QString& method) {
    const auto rows = queue();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
      if (it->httpMethod == method) return QJsonDocument::fromJson(it->payloadJson.toUtf8()).object();
    return {};
  }
};

}  // namespace

class CustomerScreensTest : public QObject {
  Q_OBJECT

 private slots:
  // Each keystroke waits 300 ms on the clock; only the text that stood for the whole wait is
  // searched, once; clearing the field shows the whole book after its own wait.
  void searchFollowsTheLastText() {
    Book w;
    w.add("c1", "Neema Kweka", QString("+255713111222"));
    w.add("c2", "Nelson Mandia", QString("+255754000111"));
    w.add("c3", "Baraka Mushi", QString("+255754333444"));
    w.clock->timeScale = 1.0;
    w.openList();
    auto* field = w.find<QLineEdit>("customerSearchField");
    QTest::keyClicks(field, "ne");
    const auto waits = w.window->findChildren<QTimer*>("customerSearchWait");
    QCOMPARE(waits.size(), 2);
    for (QTimer* wait : waits) QVERIFY(wait->isActive() && wait->interval() == 300);
    QCOMPARE(w.container->read(customerProvider).state().searchQuery, QString());
    QCOMPARE(w.names().size(), 3);

    w.clock->timeScale = 0.0;  // the waits of what follows end at once
    QStringList applied;
    CustomerNotifier& book = w.container->read(customerProvider);
    const ScopedConnection appliedWatch(QObject::connect(&book, &NotifierBase::changed, w.window.get(), [&] {
      if (applied.isEmpty() || applied.last() != book.state().searchQuery) applied << book.state().searchQuery;
    }));
    QTest::keyClicks(field, "e");
    QTest::keyClicks(field, "m");
    QTRY_COMPARE(applied, QStringList{"neem"});
    QTRY_COMPARE(w.names(), QStringList{"Neema Kweka"});
    field->actions().last()->trigger();  // the clear button
    QTRY_COMPARE(applied, (QStringList{"neem", ""}));
    QTRY_COMPARE(w.names().size(), 3);
  }

  void emptyTexts_data() {
    QTest::addColumn<bool>("withCustomers");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::newRow("empty book") << false << false << "No customers yet"
                                << "Add your first customer to get started";
    QTest::newRow("no match") << true << false << "No customers found"
                              << "Try a different search term";
    QTest::newRow("no match, Swahili") << true << true << "Hakuna wateja waliopatikana"
                                       << "Jaribu neno tofauti la utafutaji";
  }
  void emptyTexts() {
    QFETCH(bool, withCustomers);
    QFETCH(bool, swahili);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    Book w;
    if (withCustomers) w.add("c1", "Neema Kweka");
    w.clock->timeScale = 0.0;  // the search's wait ends at once
    w.openList(1300, swahili);
    if (withCustomers) {
      QTest::keyClicks(w.find<QLineEdit>("customerSearchField"), "zzz");
      QTRY_COMPARE(w.container->read(customerProvider).state().searchQuery, QString("zzz"));
    }
    QTRY_VERIFY(w.shows("customerEmpty"));
    QCOMPARE(w.find<QLabel>("customerEmptyTitle")->text(), title);
    QCOMPARE(w.find<QLabel>("customerEmptyDetail")->text(), detail);
  }

  // The contact line: the phone, else the e-mail, else a plain "no contact" text.
  void contactFallback_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QStringList>("contacts");
    QTest::newRow("English") << false << QStringList{"+255713111222", "asha@duka.tz", "No contact info"};
    QTest::newRow("Swahili") << true << QStringList{"+255713111222", "asha@duka.tz", "Hakuna maelezo ya mawasiliano"};
  }
  void contactFallback() {
    QFETCH(bool, swahili);
    QFETCH(QStringList, contacts);
    Book w;
    w.add("c1", "A both", QString("+255713111222"), QString("a@b.tz"));
    w.add("c2", "B email", std::nullopt, QString("asha@duka.tz"));
    w.add("c3", "C none", QString(""), std::nullopt);
    w.openList(1300, swahili);
    QTRY_COMPARE(w.contacts(), contacts);
    QCOMPARE(w.row("C none").data(CustomerListModel::InitialRole).toString(), QString("C"));
  }

  void emailRule_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("valid");
    QTest::newRow("no dot after the at sign") << "asha@duka" << false;
    QTest::newRow("dot and one character") << "asha@duka.t" << true;
    QTest::newRow("nothing after the dot") << "asha@duka." << false;
    QTest::newRow("blank inside") << "as ha@duka.tz" << false;
    QTest::newRow("two at signs") << "a@b@duka.tz" << false;
    QTest::newRow("blanks around") << "  asha@duka.tz  " << true;
    QTest::newRow("only blanks") << "   " << true;
  }
  void emailRule() {
    QFETCH(QString, email);
    QFETCH(bool, valid);
    QCOMPARE(CustomerFormScreen::isValidEmail(email), valid);
  }

  // A new customer: checks run on submit; blanks are trimmed and empty texts are not sent.
  void newCustomerSendsTrimmedTexts() {
    Book w;
    w.show(new CustomerFormScreen(*w.container, std::nullopt));
    QCOMPARE(w.find<QLabel>("customerFormTitle")->text(), QString("New Customer"));
    QVERIFY(!w.shows("customerActiveCard"));
    w.find<QLineEdit>("customerEmailField")->setText("asha@duka");
    QTest::mouseClick(w.find("customerSubmitButton"), Qt::LeftButton);
    QVERIFY(w.shows("customerNameError") && w.shows("customerEmailError"));
    QCOMPARE(w.find<QLabel>("customerNameError")->text(), QString("Name is required"));
    QCOMPARE(w.find<QLabel>("customerEmailError")->text(), QString("Enter a valid email address"));
    QVERIFY(w.queue().empty());

    w.find<QLineEdit>("customerNameField")->setText("  Amina Said ");
    w.find<QLineEdit>("customerEmailField")->setText("   ");
    w.find<QPlainTextEdit>("customerAddressField")->setPlainText(" Kariakoo ");
    QTest::mouseClick(w.find("customerSubmitButton"), Qt::LeftButton);
    QTRY_COMPARE(w.queue().size(), size_t(1));
    const QJsonObject sent = w.lastQueued("POST");
    QCOMPARE(sent.value("name").toString(), QString("Amina Said"));
    QCOMPARE(sent.value("address").toString(), QString("Kariakoo"));
    QVERIFY(!sent.contains("email") && !sent.contains("phone") && !sent.contains("is_active"));
    QCOMPARE(w.customers().front().name, QString("Amina Said"));
  }

  // An edit that empties the phone sends no "phone" and clears the stored one; switching the
  // customer off takes it out of the book at once while it stays stored.
  void editClearsPhoneAndSwitchesOff() {
    Book w;
    w.add("c1", "Neema Kweka", QString("+255713111222"), QString("neema@duka.tz"));
    w.add("c2", "Baraka Mushi", QString("+255754333444"));
    w.openList();
    Customer neema = w.list()->customers()->rowAt(w.row("Neema Kweka").row());

    CustomerFormScreen form(*w.container, neema);
    form.resize(800, 900);
    form.show();
    QCoreApplication::processEvents();  // the page lays out its scrolling column
    auto* phone = form.findChild<QLineEdit*>("customerPhoneField");
    QCOMPARE(form.title(), QString("Edit Customer"));
    QCOMPARE(phone->text(), QString("+255713111222"));
    phone->clear();
    // The house switch, as on the product and service forms, named by its label.
    auto* active = form.findChild<ToggleSwitch*>("customerActiveSwitch");
    QVERIFY(active);
    QCOMPARE(active->accessibleName(), QString("Active"));
    active->click();
    QCOMPARE(form.findChild<QLabel*>("customerActiveLine")->text(), QString("Customer is inactive"));
    QCOMPARE(form.findChild<QPushButton*>("customerSubmitButton")->accessibleName(), QString("Save Changes"));
    QTest::mouseClick(form.findChild<QPushButton*>("customerSubmitButton"), Qt::LeftButton);
    QTRY_COMPARE(w.queue().size(), size_t(1));
    const QJsonObject sent = w.lastQueued("PUT");
    QVERIFY(!sent.contains("phone"));
    QCOMPARE(sent.value("email").toString(), QString("neema@duka.tz"));
    QCOMPARE(sent.value("is_active").toBool(true), false);
    const std::optional<LocalCustomer> stored = w.customer("c1");
    QVERIFY(stored && !stored->phone && !stored->isActive);
    QTRY_COMPARE(w.names(), QStringList{"Baraka Mushi"});
  }

  // A tap opens the edit page with the customer; Delete, the context menu and a swipe from the
  // end ask before deleting; a confirmed delete takes the customer out of the book.
  void openAndDelete() {
    Book w;
    w.add("c1", "Neema Kweka", QString("+255713111222"));
    w.add("c2", "Baraka Mushi", QString("+255754333444"));
    w.openList();
    QTRY_COMPARE(w.names().size(), 2);
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, w.rowRect("Neema Kweka").center());
    QTRY_COMPARE(w.router().location(), QString("/customers/c1/edit"));
    auto* form = qobject_cast<CustomerFormScreen*>(w.router().navigator()->top()->page.data());
    QVERIFY(form && form->isEditing());
    QCOMPARE(form->findChild<QLineEdit*>("customerNameField")->text(), QString("Neema Kweka"));

    // A swipe from the end asks; the row springs back.
    CustomerListView* list = w.list();
    const QRect baraka = w.rowRect("Baraka Mushi");
    const int y = baraka.center().y();
    const int end = baraka.right() - 10;
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(end, y));
    QTest::mouseMove(list->viewport(), QPoint(end - 50, y));
    QTest::mouseMove(list->viewport(), QPoint(end - CustomerListView::kSwipeThreshold - 20, y));
    QVERIFY(list->swipeOffset() < 0);
    QCOMPARE(list->swipeRow(), w.row("Baraka Mushi").row());
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(end - CustomerListView::kSwipeThreshold - 20, y));
    QTRY_VERIFY(w.sheetMessage());
    QCOMPARE(w.sheetMessage()->text(),
             QString("Are you sure you want to delete \"Baraka Mushi\"? This action cannot be undone."));
    QCOMPARE(list->swipeOffset(), 0.0);
    w.answerSheet(false);
    QTRY_VERIFY(!w.sheetMessage());
    QCOMPARE(w.names().size(), 2);

    // The Delete key asks the same; confirmed, the customer leaves and a delete is queued.
    w.focusRow("Baraka Mushi");
    QTest::keyClick(list, Qt::Key_Delete);
    QTRY_VERIFY(w.sheetMessage());
    w.answerSheet(true);
    QTRY_COMPARE(w.names(), QStringList{"Neema Kweka"});
    QCOMPARE(w.queue().back().httpMethod, QString("DELETE"));
    QVERIFY(w.customer("c2") && !w.customer("c2")->isActive);
  }

  // A book longer than a page shows its first page and reads the next ones as the list scrolls to
  // its end, in name order. A write reads every row shown again: a renamed row changes in place,
  // a deactivated one leaves; the current row stays, and so do the rows in sight.
  void pagesFollowTheScroll() {
    Book w;
    const int total = CustomerNotifier::kPageSize * 2 + 30;
    auto id = [](int i) { return QString("c%1").arg(i, 3, 10, QChar('0')); };
    auto name = [](int i) { return QString("Mteja %1").arg(i, 3, 10, QChar('0')); };
    w.job([&](DbJobContext& c) {
      for (int i = total - 1; i >= 0; --i)
        query::insert(c, LocalCustomersCompanion{.id = id(i), .tenantId = QStringLiteral("t1"), .name = name(i)});
      c.markChanged("local_customers");
    });
    w.openList(1300);
    CustomerListView* list = w.list();
    QTRY_COMPARE(list->model()->rowCount(), CustomerNotifier::kPageSize);
    QVERIFY(w.container->read(customerProvider).state().hasMore);
    QVERIFY(waitUntil([&] {
      list->scrollToBottom();
      return list->model()->rowCount() == total;
    }));
    QStringList expected;
    for (int i = 0; i < total; ++i) expected << name(i);
    QCOMPARE(w.names(), expected);
    QVERIFY(!w.container->read(customerProvider).state().hasMore);

    list->setCurrentIndex(w.row(name(215)));
    list->scrollTo(list->currentIndex());
    QCoreApplication::processEvents();
    const int scrolled = list->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    w.job([&](DbJobContext& c) {
      c.db.exec("UPDATE local_customers SET name = 'Mteja 215 B' WHERE id = 'c215'");
      c.markChanged("local_customers");
    });
    QTRY_VERIFY(w.row("Mteja 215 B").isValid());
    QCOMPARE(list->model()->rowCount(), total);
    QCOMPARE(list->currentIndex().data(CustomerListModel::IdRole).toString(), QString("c215"));
    QCOMPARE(list->verticalScrollBar()->value(), scrolled);
    w.job([&](DbJobContext& c) {
      c.db.exec("UPDATE local_customers SET is_active = 0 WHERE id = 'c010'");
      c.markChanged("local_customers");
    });
    QTRY_COMPARE(list->model()->rowCount(), total - 1);
    QVERIFY(!w.row(name(10)).isValid());
    QCOMPARE(list->currentIndex().data(CustomerListModel::IdRole).toString(), QString("c215"));
    QCOMPARE(list->verticalScrollBar()->value(), scrolled - CustomerListView::kRowHeight);
    QVERIFY(list->viewport()->rect().intersects(list->visualRect(list->currentIndex())));
  }

  // A delete that cannot be written shows its failure where it happened.
  void failedDeleteIsShown() {
    Book w;
    w.add("c1", "Neema Kweka");
    w.openList();
    w.exec("CREATE TRIGGER refuse BEFORE UPDATE ON local_customers BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    QTRY_VERIFY(w.row("Neema Kweka").isValid());
    w.focusRow("Neema Kweka");
    QTest::keyClick(w.list(), Qt::Key_Delete);
    QTRY_VERIFY(w.sheetMessage());
    w.answerSheet(true);
    QTRY_COMPARE(w.toasts.count(), 1);
    QVERIFY2(w.toasts.last().startsWith("error: ") && w.toasts.last().contains("disk is full"),
             qPrintable(w.toasts.last()));
    QCOMPARE(w.names(), QStringList{"Neema Kweka"});
  }

  // Without "customers:manage": no new button on any width, a tap opens nothing, no delete.
  void readOnlyBook_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1300;
    QTest::newRow("narrow") << 800;
  }
  void readOnlyBook() {
    QFETCH(int, width);
    Book w({"sales:view"}, "staff");
    w.add("c1", "Neema Kweka");
    w.openList(width);
    QTRY_VERIFY(w.row("Neema Kweka").isValid());
    QVERIFY(!w.shows("customerNewButton") && !w.shows("customerFab"));
    const QString before = w.router().location();
    QTest::mouseClick(w.list()->viewport(), Qt::LeftButton, {}, w.rowRect("Neema Kweka").center());
    w.focusRow("Neema Kweka");
    QTest::keyClick(w.list(), Qt::Key_Delete);
    QTest::keyClick(w.list(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCOMPARE(w.router().location(), before);
    QVERIFY(!w.sheetMessage());
  }

  // Opened by its route without "customers:manage" (a link, a stale history entry), the form
  // leaves at once, as the product form does, and nothing is written or queued.
  void formByRouteWithoutTheKey() {
    Book w({"sales:view"}, "staff");
    RouterConfig config;
    config.routes.push_back({"/home", [](const RouteState&) -> QWidget* { return new QWidget; }});
    for (RouteDefinition& route : AppRoutes::routeTable(*w.container))
      if (route.path.startsWith(QStringLiteral("/customers"))) config.routes.push_back(std::move(route));
    config.initialLocation = "/home";
    w.container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    AppRouter& router = w.router();
    w.show(router.navigator());
    router.start();
    QVERIFY(waitUntil([&] { return router.location() == "/home"; }));
    bool opened = false;
    QObject::connect(&router, &AppRouter::locationChanged, w.window.get(),
                     [&] { opened = opened || router.location() == Routes::newCustomer(); });
    router.pushDetached(Routes::newCustomer());
    QVERIFY(waitUntil([&] { return opened && router.location() == "/home"; }));
    QCOMPARE(router.navigator()->depth(), 1);
    QVERIFY(w.customers().empty());
    QVERIFY(w.queue().empty());
  }

  // The edit page opened by its route without its customer (a link, a customer the book has not
  // read) reads the customer by its id; saving edits that customer. An id nobody has opens the
  // new-customer form.
  void editByLinkReadsTheCustomer_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::newRow("past the pages the book has read") << "c215"
                                                      << "Mteja 215";
    QTest::newRow("inactive") << "c007"
                              << "Mteja 007";
    QTest::newRow("no such customer") << "nobody"
                                      << "";
  }
  void editByLinkReadsTheCustomer() {
    QFETCH(QString, id);
    QFETCH(QString, name);
    Book w;
    w.job([](DbJobContext& c) {
      for (int i = 0; i < CustomerNotifier::kPageSize * 2 + 30; ++i)
        query::insert(c, LocalCustomersCompanion{.id = QString("c%1").arg(i, 3, 10, QChar('0')),
                                                 .tenantId = QStringLiteral("t1"),
                                                 .name = QString("Mteja %1").arg(i, 3, 10, QChar('0')),
                                                 .isActive = i != 7});
      c.markChanged("local_customers");
    });
    RouterConfig config;
    config.routes.push_back({"/home", [](const RouteState&) -> QWidget* { return new QWidget; }});
    for (RouteDefinition& route : AppRoutes::routeTable(*w.container))
      if (route.path.startsWith(QStringLiteral("/customers"))) config.routes.push_back(std::move(route));
    config.initialLocation = "/home";
    w.container->overrideWithValue(routerProvider, std::make_shared<AppRouter>(std::move(config)));
    AppRouter& router = w.router();
    w.show(router.navigator());
    router.start();
    QVERIFY(waitUntil([&] { return router.location() == "/home"; }));
    // The book has read its first page only.
    QTRY_COMPARE(w.container->read(customerProvider).state().customers.size(), CustomerNotifier::kPageSize);
    router.pushDetached(Routes::editCustomer(id));
    QTRY_COMPARE(router.location(), Routes::editCustomer(id));
    auto* form = qobject_cast<CustomerFormScreen*>(router.navigator()->top()->page.data());
    QVERIFY(form);
    auto* nameField = form->findChild<QLineEdit*>("customerNameField");
    auto* submit = form->findChild<QPushButton*>("customerSubmitButton");
    QTRY_VERIFY(submit->isEnabled());
    QCOMPARE(nameField->text(), name);
    QCOMPARE(form->isEditing(), !name.isEmpty());
    if (name.isEmpty()) return;
    QCOMPARE(form->findChild<ToggleSwitch*>("customerActiveSwitch")->isChecked(), id != "c007");
    nameField->setText(name + " B");
    QTest::mouseClick(submit, Qt::LeftButton);
    QTRY_COMPARE(w.queue().size(), size_t(1));
    QCOMPARE(w.queue().back().httpMethod, QString("PUT"));
    QCOMPARE(w.customer(id)->name, name + " B");
  }

  // With the right, the new button is in the title bar on a wide window and floats on a narrow one.
  void newButtonByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("button");
    QTest::newRow("wide") << 1300 << "customerNewButton";
    QTest::newRow("narrow") << 800 << "customerFab";
  }
  void newButtonByWidth() {
    QFETCH(int, width);
    QFETCH(QString, button);
    Book w;
    w.openList(width);
    QVERIFY(w.shows(button));
    QVERIFY(!w.shows(button == "customerFab" ? "customerNewButton" : "customerFab"));
    QTest::mouseClick(w.find(button), Qt::LeftButton);
    QTRY_COMPARE(w.router().location(), QString("/customers/new"));
  }
};
ZORVEK_TEST(CustomerScreensTest);

#include "test_customer_screens.moc"
