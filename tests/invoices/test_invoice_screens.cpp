#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "invoice_world.h"
#include "providers/invoice_provider.h"
#include "providers/server_read_retry.h"
#include "router/navigator_stack.h"
#include "screens/accounting/invoice_detail_screen.h"
#include "screens/accounting/invoice_list_screen.h"
#include "screens/accounting/invoice_list_view.h"
#include "screens/accounting/record_payment_sheet.h"
#include "screens/accounting/tax_rate_screen.h"
#include "support/test_registry.h"
#include "utils/formatters.h"
#include "widgets/overlay_host.h"
#include "widgets/status_badge.h"
#include "widgets/confirmation_sheet.h"
#include "widgets/form_submit_button.h"

using invoice_test::InvoiceJson;
using invoice_test::kInvoices;
using invoice_test::kPayments;
using invoice_test::paymentJson;

namespace {

QStringList idsOf(const QList<Invoice>& invoices) {
  QStringList ids;
  for (const Invoice& i : invoices) ids << i.id;
  return ids;
}

QStringList shownIds(InvoiceListScreen* list) {
  QStringList ids;
  auto* model = list->listView()->invoiceModel();
  for (int row = 0; row < model->rowCount(); ++row) ids << model->invoiceAt(row).id;
  return ids;
}

InvoiceDetailScreen* openDetail(InvoiceWorld& w, const QString& id) {
  w.openRouter();
  auto* page = w.push<InvoiceDetailScreen>(QStringLiteral("/invoices/") + id);
  waitUntil([&] { return w.shows("invoiceDetailBody") || w.shows("invoiceDetailError"); });
  return page;
}

// Opens the payment sheet from the detail, types the amount, picks the method and submits.
void submitPayment(InvoiceWorld& w, const QString& amount, const QString& method = QStringLiteral("cash"),
                   const QString& reference = {}) {
  if (!w.topSheet()) {
    QTRY_VERIFY(w.find<QPushButton>("invoiceRecordPaymentButton") &&
                w.find<QPushButton>("invoiceRecordPaymentButton")->isEnabled());
    QTest::mouseClick(w.find<QPushButton>("invoiceRecordPaymentButton"), Qt::LeftButton);
    QTRY_VERIFY(w.inSheet<RecordPaymentSheet>("recordInvoicePaymentSheet"));
  }
  auto* sheet = w.inSheet<RecordPaymentSheet>("recordInvoicePaymentSheet");
  auto* field = sheet->findChild<QLineEdit*>("invoicePaymentAmount");
  field->setText(amount);
  sheet->chooseMethod(method);
  if (!reference.isEmpty()) sheet->findChild<QLineEdit*>("invoicePaymentReference")->setText(reference);
  QTRY_VERIFY(sheet->findChild<FormSubmitButton*>("invoicePaymentSubmit")->isEnabled());
  QTest::mouseClick(sheet->findChild<FormSubmitButton*>("invoicePaymentSubmit"), Qt::LeftButton);
}

}  // namespace

class InvoiceScreensTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() { qputenv("TZ", "Africa/Dar_es_Salaam"); tzset(); }

  // Issued before draft whatever the dates, newest first within a status, undated last in it, and
  // a status outside the four after cancelled; a chip keeps only its status, in the same order.
  void listOrderAndChips() {
    InvoiceWorld w;
    w.storeInvoices({{.id = "overdue", .status = "overdue", .issuedAt = "2026-12-01T09:00:00Z"},
                     {.id = "draft-new", .status = "draft", .issuedAt = "2026-12-01T09:00:00Z"},
                     {.id = "issued-old", .status = "issued", .issuedAt = "2026-01-01T09:00:00Z"},
                     {.id = "cancelled", .status = "cancelled", .issuedAt = "2026-12-01T09:00:00Z"},
                     {.id = "issued-undated", .status = "issued", .issuedAt = QJsonValue::Null},
                     {.id = "paid", .status = "paid", .issuedAt = "2026-06-01T09:00:00Z"},
                     {.id = "issued-new", .status = "issued", .issuedAt = "2026-06-01T09:00:00Z"},
                     {.id = "draft-old", .status = "draft", .issuedAt = "2026-01-01T09:00:00Z"}});
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_VERIFY(!list->notifier().hasRunningLoads());
    QCOMPARE(shownIds(list), QStringList({"issued-new", "issued-old", "issued-undated", "draft-new", "draft-old",
                                          "paid", "cancelled", "overdue"}));
    QTest::mouseClick(w.find<QPushButton>("invoiceChip_issued"), Qt::LeftButton);
    QTRY_COMPARE(shownIds(list), QStringList({"issued-new", "issued-old", "issued-undated"}));
    QTest::mouseClick(w.find<QPushButton>("invoiceChip_cancelled"), Qt::LeftButton);
    QTRY_COMPARE(shownIds(list), QStringList({"cancelled"}));
  }

  // The list reads a page at a time as it scrolls, to the last row of the filter and no further:
  // every row once, in order, whether the chip's rows fill whole pages or not.
  void pagesToTheEnd_data() {
    QTest::addColumn<QString>("chip");
    QTest::addColumn<int>("expected");
    QTest::newRow("all: two pages and a short one") << "all" << 250;
    QTest::newRow("issued: exactly two pages") << "issued" << 200;
  }
  void pagesToTheEnd() {
    QFETCH(QString, chip);
    QFETCH(int, expected);
    InvoiceWorld w;
    QList<InvoiceJson> stored;
    QStringList order;  // issued ones first (newest first), then the drafts
    for (int i = 0; i < 250; ++i) {
      const bool issued = i < 200;
      const QString id = QStringLiteral("%1-%2").arg(issued ? "i" : "d").arg(i, 3, 10, QLatin1Char('0'));
      const QDateTime at = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC).addSecs(-60LL * i);
      stored << InvoiceJson{.id = id, .status = issued ? "issued" : "draft", .issuedAt = at.toString(Qt::ISODate)};
      order << id;
    }
    w.storeInvoices(stored);
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_VERIFY(!list->notifier().hasRunningLoads() && w.shows("invoiceList"));
    if (chip != "all") {
      list->selectStatus(chip);
      QTRY_VERIFY(!list->notifier().hasRunningLoads() && list->notifier().state().rowsFilter == chip);
    }
    QCOMPARE(shownIds(list).size(), InvoiceListNotifier::kPageSize);
    QVERIFY(list->notifier().state().hasMore);
    for (int round = 0; round < 10 && list->notifier().state().hasMore; ++round) {
      const qsizetype before = shownIds(list).size();
      list->listView()->scrollToBottom();
      QTRY_VERIFY(shownIds(list).size() > before || !list->notifier().state().hasMore);
    }
    QCOMPARE(shownIds(list), order.mid(0, expected));
    QVERIFY(!list->notifier().state().hasMore);
  }

  // The server's page is stored and the rows shown are read again through the last one, not the
  // table: the list keeps its rows, the new invoice goes in and the changed one is repainted.
  void serverPageMovesOnlyTheRowsItChanged() {
    InvoiceWorld w;
    QList<InvoiceJson> stored;
    for (int i = 0; i < 150; ++i)
      stored << InvoiceJson{.id = QStringLiteral("i-%1").arg(i, 3, 10, QLatin1Char('0')),
                            .issuedAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC)
                                            .addSecs(-60LL * i)
                                            .toString(Qt::ISODate)};
    w.storeInvoices(stored);
    InvoiceJson changed = stored[3];
    changed.paid = 5000;
    changed.due = 26000;
    const InvoiceJson fresh{.id = "i-new", .issuedAt = "2026-12-10T09:00:00Z"};
    w.server.on("GET", kInvoices, [&](const RecordedRequest&) {
      FakeResponse answer = FakeResponse::json(200, invoice_test::items({fresh.json(), changed.json()}));
      answer.hang = true;
      return answer;
    });
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_VERIFY(!w.server.requestsTo("GET", kInvoices).empty() && shownIds(list).size() == 100);
    auto* model = list->listView()->invoiceModel();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy repainted(model, &QAbstractItemModel::dataChanged);
    w.server.releaseHangs();
    QTRY_VERIFY(!list->notifier().hasRunningLoads());
    QCOMPARE(shownIds(list).first(), QString("i-new"));
    QCOMPARE(shownIds(list).size(), 101);
    QCOMPARE(shownIds(list).last(), QString("i-099"));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 0);
    QCOMPARE(repainted.count(), 1);
    QCOMPARE(repainted[0][0].toModelIndex().row(), 4);
    QCOMPARE(repainted[0][1].toModelIndex().row(), 4);
    QCOMPARE(model->invoiceAt(4).amountDue, 26000.0);
  }

  void cardNumber_data() {
    QTest::addColumn<QJsonValue>("number");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("title");
    QTest::newRow("number") << QJsonValue("INV-0042") << "9f8e7d6c-5b4a" << "INV-0042" << "Invoice #INV-0042";
    QTest::newRow("no number") << QJsonValue(QJsonValue::Null) << "9f8e7d6c-5b4a" << "#9f8e7d6c" << "Invoice #9f8e7d6c";
    QTest::newRow("short id") << QJsonValue(QJsonValue::Null) << "inv-7" << "#inv-7" << "Invoice #inv-7";
  }
  void cardNumber() {
    QFETCH(QJsonValue, number);
    QFETCH(QString, id);
    QFETCH(QString, shown);
    QFETCH(QString, title);
    InvoiceJson json{.id = id, .number = number};
    QCOMPARE(InvoiceListModel::shownNumber(Invoice::fromJson(json.json())), shown);
    InvoiceWorld w;
    w.serveInvoice(json);
    auto* page = openDetail(w, id);
    QTRY_COMPARE(page->title(), title);
  }

  void emptyTexts_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("detail");
    QTest::newRow("all") << "all" << "Invoices will appear here once created.";
    QTest::newRow("paid") << "paid" << "No paid invoices found.";
    QTest::newRow("draft") << "draft" << "No draft invoices found.";
  }
  void emptyTexts() {
    QFETCH(QString, filter);
    QFETCH(QString, detail);
    InvoiceWorld w;
    w.storeInvoices({{.id = "i-1", .status = "issued"}});
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_VERIFY(!list->notifier().hasRunningLoads() && w.shows("invoiceList"));
    QTest::mouseClick(w.find<QPushButton>("invoiceChip_" + filter), Qt::LeftButton);
    if (filter == "all") w.storeInvoices({});
    QTRY_VERIFY(!list->notifier().hasRunningLoads());
    if (filter == "all") return;  // the stored invoice shows under "all"
    QTRY_VERIFY(w.shows("invoiceEmpty"));
    QCOMPARE(w.textOf("invoiceEmptyTitle"), QString("No invoices found"));
    QCOMPARE(w.textOf("invoiceEmptyDetail"), detail);
    QVERIFY(w.find<QPushButton>("invoiceChip_" + filter)->isChecked());
  }

  // Every local invoice of the filter shows, also those beyond the server's first page.
  void showsEveryLocalInvoiceOfTheFilter() {
    InvoiceWorld w;
    w.storeInvoices({{.id = "i-1", .status = "issued"}, {.id = "i-2", .status = "draft"}, {.id = "i-3", .status = "paid"}});
    w.serveList({{.id = "i-4", .status = "issued", .issuedAt = "2026-12-10T09:00:00Z"}});
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_COMPARE(shownIds(list), QStringList({"i-4", "i-1", "i-2", "i-3"}));
    QTest::mouseClick(w.find<QPushButton>("invoiceChip_issued"), Qt::LeftButton);
    QTRY_COMPARE(shownIds(list), QStringList({"i-4", "i-1"}));
    QTRY_COMPARE(w.server.requestsTo("GET", kInvoices).back().queryValue("status"), QString("issued"));
    QVERIFY(!w.find<QPushButton>("invoiceChip_all")->isChecked());
  }

  // "draft" is chosen, then "paid" before the draft answer comes: the late answer shows nothing.
  void slowAnswerOfAnEarlierChipIsIgnored() {
    InvoiceWorld w;
    w.storeInvoices({{.id = "d-1", .status = "draft"}, {.id = "p-1", .status = "paid"}});
    w.server.on("GET", kInvoices, [](const RecordedRequest& r) {
      FakeResponse answer = FakeResponse::json(
          200, invoice_test::items({InvoiceJson{.id = "d-2", .status = "draft"}.json()}));
      if (r.queryValue("status") == "draft") answer.delay = std::chrono::milliseconds(400);
      else answer = FakeResponse::json(200, invoice_test::items({}));
      return answer;
    });
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_VERIFY(!list->notifier().hasRunningLoads());
    list->selectStatus("draft");
    list->selectStatus("paid");
    QTRY_VERIFY(!list->notifier().hasRunningLoads());
    QCOMPARE(list->notifier().state().statusFilter, QString("paid"));
    QCOMPARE(shownIds(list), QStringList({"p-1"}));
    QVERIFY(!list->notifier().state().loading);
    // The overtaken load still stored the server's draft.
    QCOMPARE(idsOf(awaitTask(w.repository().invoiceRows(QString("draft"), std::nullopt, 10)).invoices),
             QStringList({"d-2", "d-1"}));
  }

  // The page and everything under it go while the server is still answering: the answer that
  // comes after them touches nothing that is gone.
  void closedWhileTheServerAnswers_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("invoices") << "invoices";
    QTest::newRow("tax rates") << "tax rates";
  }
  void closedWhileTheServerAnswers() {
    QFETCH(QString, screen);
    InvoiceWorld w;
    const auto slowly = [](const RecordedRequest&) {
      FakeResponse answer = FakeResponse::json(200, invoice_test::items({}));
      answer.delay = std::chrono::milliseconds(200);
      return answer;
    };
    w.server.on("GET", kInvoices, slowly);
    w.server.on("GET", "/api/v1/accounting/tax-rates", slowly);
    if (screen == "invoices") w.show(new InvoiceListScreen(*w.container));
    else w.show(new TaxRateScreen(*w.container));
    QTRY_VERIFY(!w.server.requests().empty());
    w.close();
    w.container.reset();
    QTest::qWait(400);  // the answer arrives and is delivered to what is left
  }

  void serverFailure_data() {
    QTest::addColumn<bool>("localRows");
    QTest::newRow("with local rows") << true;
    QTest::newRow("without") << false;
  }
  void serverFailure() {
    QFETCH(bool, localRows);
    InvoiceWorld w;
    if (localRows) w.storeInvoices({{.id = "i-1"}});
    w.server.onJson("GET", kInvoices, 500, QJsonObject{{"detail", "Ledger offline"}});
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_VERIFY(!list->notifier().hasRunningLoads());
    QCOMPARE(w.shows("invoiceList"), localRows);
    QCOMPARE(w.shows("invoiceError"), !localRows);
    QCOMPARE(w.toasts.count(), 0);
    if (!localRows) {
      QCOMPARE(w.textOf("invoiceErrorTitle"), QString("Failed to load invoices"));
      QCOMPARE(w.textOf("invoiceErrorText"), QString("Ledger offline"));
      w.serveList({{.id = "i-9"}});
      QTest::mouseClick(w.find<QPushButton>("invoiceRetry"), Qt::LeftButton);
      QTRY_COMPARE(shownIds(list), QStringList({"i-9"}));
    }
  }

  // A server that answers every page number with the same page: the list reads the server's first
  // page only, also when loaded again and scrolled to its end, and shows each invoice once.
  void repeatedServerPageShowsEachInvoiceOnce() {
    InvoiceWorld w;
    QList<InvoiceJson> page;
    QStringList ids;
    for (int i = 0; i < 20; ++i) {
      const QDateTime at = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC).addSecs(-60LL * i);
      page << InvoiceJson{.id = QStringLiteral("i-%1").arg(i, 2, 10, QLatin1Char('0')),
                          .issuedAt = at.toString(Qt::ISODate)};
      ids << page.last().id;
    }
    w.serveList(page);
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_VERIFY(!list->notifier().hasRunningLoads() && w.shows("invoiceList"));
    awaitTask(list->notifier().load());
    list->listView()->scrollToBottom();
    QTRY_VERIFY(!list->notifier().state().hasMore && !list->notifier().hasRunningLoads());
    QCOMPARE(shownIds(list), ids);
    QCOMPARE(w.server.countOf("GET", kInvoices), 2);  // one per load
    for (const RecordedRequest& r : w.server.requestsTo("GET", kInvoices)) QCOMPARE(r.queryValue("skip"), QString("0"));
  }

  // An invoice of the server's list without its status, or without an amount due that reads, is
  // refused, and the list with it: nothing is stored, and no invoice shows as owing TZS 0 for want
  // of its amount. The error view says so in the app's words, not the reader's.
  void serverInvoiceWithoutItsValuesIsRefused_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("shown");
    const QString english = "The server's answer could not be read. Please try again later.";
    const QString swahili = "Jibu la seva halikuweza kusomwa. Tafadhali jaribu tena baadaye.";
    QTest::newRow("without status") << "status" << QJsonValue(QJsonValue::Undefined) << false << english;
    QTest::newRow("without amount due") << "amount_due" << QJsonValue(QJsonValue::Undefined) << false << english;
    QTest::newRow("amount due null") << "amount_due" << QJsonValue(QJsonValue::Null) << false << english;
    QTest::newRow("amount due unreadable") << "amount_due" << QJsonValue("20,000.00") << false << english;
    QTest::newRow("without amount due, Swahili") << "amount_due" << QJsonValue(QJsonValue::Undefined) << true << swahili;
  }
  void serverInvoiceWithoutItsValuesIsRefused() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(bool, swahili);
    QFETCH(QString, shown);
    InvoiceWorld w;
    QJsonObject broken = InvoiceJson{.id = "i-2"}.json();
    if (value.isUndefined())
      broken.remove(key);
    else
      broken[key] = value;
    w.server.onJson("GET", kInvoices, 200, invoice_test::items({InvoiceJson{.id = "i-1"}.json(), broken}));
    auto* list = w.show(new InvoiceListScreen(*w.container), 1300, swahili);
    QTRY_VERIFY(!list->notifier().hasRunningLoads());
    QCOMPARE(w.server.countOf("GET", kInvoices), 1);
    QVERIFY(w.shows("invoiceError"));
    QCOMPARE(w.textOf("invoiceErrorText"), shown);
    QVERIFY(awaitTask(w.repository().invoiceRows(std::nullopt, std::nullopt, 10)).invoices.isEmpty());
  }

  // What was paid is read leniently: an invoice of the server's list without it arrives with
  // nothing paid, its whole amount shown due.
  void serverInvoiceWithoutAmountPaidArrives() {
    InvoiceWorld w;
    QJsonObject unpaid = InvoiceJson{.id = "i-2"}.json();
    unpaid.remove("amount_paid");
    w.server.onJson("GET", kInvoices, 200, invoice_test::items({InvoiceJson{.id = "i-1"}.json(), unpaid}));
    auto* list = w.show(new InvoiceListScreen(*w.container));
    QTRY_VERIFY(!list->notifier().hasRunningLoads());
    QVERIFY(!w.shows("invoiceError"));
    QTRY_COMPARE(shownIds(list).size(), 2);
    const auto rows = awaitTask(w.repository().invoiceRows(std::nullopt, std::nullopt, 10)).invoices;
    QCOMPARE(rows.size(), 2);
    for (const Invoice& i : rows)
      if (i.id == "i-2") QCOMPARE(i.amountPaid, 0.0);
  }

  void actionsByStatusAndRight_data() {
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("mayRecord");
    QTest::addColumn<bool>("issue");
    QTest::addColumn<bool>("payAndCancel");
    QTest::newRow("draft") << "draft" << true << true << false;
    QTest::newRow("issued") << "issued" << true << false << true;
    QTest::newRow("paid") << "paid" << true << false << false;
    QTest::newRow("cancelled") << "cancelled" << true << false << false;
    QTest::newRow("overdue") << "overdue" << true << false << false;
    QTest::newRow("draft, no right") << "draft" << false << false << false;
    QTest::newRow("issued, no right") << "issued" << false << false << false;
  }
  void actionsByStatusAndRight() {
    QFETCH(QString, status);
    QFETCH(bool, mayRecord);
    QFETCH(bool, issue);
    QFETCH(bool, payAndCancel);
    InvoiceWorld w(mayRecord ? std::nullopt : std::optional<QStringList>(QStringList{"sales:view"}));
    w.serveInvoice({.id = "i-1", .status = status});
    openDetail(w, "i-1");
    QTRY_VERIFY(w.shows("invoiceDetailsCard"));
    QCOMPARE(w.shows("invoiceIssueButton"), issue);
    QCOMPARE(w.shows("invoiceRecordPaymentButton"), payAndCancel);
    QCOMPARE(w.shows("invoiceCancelButton"), payAndCancel);
  }

  // A right taken away after the buttons were drawn is read at the tap: nothing is sent.
  void rightIsReadAtTheTap() {
    InvoiceWorld w;
    w.serveInvoice({.id = "i-1", .status = "draft"});
    auto* page = openDetail(w, "i-1");
    QTRY_VERIFY(w.shows("invoiceIssueButton"));
    {
      const QSignalBlocker quiet(w.session);  // the page hears nothing of the change
      w.session->publish(scripted_session::signedIn("cashier", {"sales:view"}));
    }
    page->issueInvoice();
    page->cancelInvoice();
    page->openRecordPayment();
    QTest::qWait(50);
    QCOMPARE(w.server.countOf("POST", kInvoices + "/i-1/issue"), 0);
    QVERIFY(!w.topSheet());
  }

  // A refused issue shows the server's text (a 403 too) and leaves the page as it was.
  void refusedIssueShowsTheServersText() {
    InvoiceWorld w;
    w.serveInvoice({.id = "i-1", .status = "draft"});
    w.server.onJson("POST", kInvoices + "/i-1/issue", 403, QJsonObject{{"detail", "Not allowed to issue"}});
    openDetail(w, "i-1");
    QTRY_VERIFY(w.shows("invoiceIssueButton"));
    QTest::mouseClick(w.find<QPushButton>("invoiceIssueButton"), Qt::LeftButton);
    QTRY_COMPARE(w.toasts.last(), QString("error: Not allowed to issue"));
    QTRY_VERIFY(w.find<QPushButton>("invoiceIssueButton") && w.find<QPushButton>("invoiceIssueButton")->isEnabled());
    QCOMPARE(w.server.countOf("GET", kInvoices + "/i-1"), 1);
  }

  // Issue, then cancel: each reloads the invoice; a declined cancel sends nothing; a reload that
  // fails after an action shows the error view, not a toast.
  void issueAndCancelReload() {
    InvoiceWorld w;
    InvoiceJson draft{.id = "i-1", .status = "draft"};
    w.serveInvoice(draft);
    w.server.on("POST", kInvoices + "/i-1/issue", [&w, draft](const RecordedRequest&) {
      InvoiceJson issued = draft;
      issued.status = "issued";
      w.server.onJson("GET", kInvoices + "/i-1", 200, issued.json());
      return FakeResponse::json(201, issued.json());
    });
    openDetail(w, "i-1");
    QTRY_VERIFY(w.shows("invoiceIssueButton"));
    QTest::mouseClick(w.find<QPushButton>("invoiceIssueButton"), Qt::LeftButton);
    QTRY_VERIFY(w.shows("invoiceCancelButton"));
    QCOMPARE(w.find<StatusBadge>("invoiceStatusBadge")->status(), QString("issued"));
    QCOMPARE(w.toasts.count(), 0);

    // Declined.
    QTest::mouseClick(w.find<QPushButton>("invoiceCancelButton"), Qt::LeftButton);
    QTRY_VERIFY(w.inSheet<ConfirmationSheet>("confirmationSheet") || w.topSheet());
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    QTRY_VERIFY(!w.topSheet());
    QCOMPARE(w.server.countOf("POST", kInvoices + "/i-1/cancel"), 0);

    // Confirmed; the reload after it fails.
    w.server.onJson("POST", kInvoices + "/i-1/cancel", 201, InvoiceJson{.id = "i-1", .status = "cancelled"}.json());
    w.server.onJson("GET", kInvoices + "/i-1", 500, QJsonObject{{"detail", "Try later"}});
    QTest::mouseClick(w.find<QPushButton>("invoiceCancelButton"), Qt::LeftButton);
    QTRY_VERIFY(w.topSheet());
    QPushButton* confirm = nullptr;
    for (auto* b : w.topSheet()->findChildren<QPushButton*>())
      if (b->text() == "Cancel Invoice") confirm = b;
    QVERIFY(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(w.shows("invoiceDetailError"));
    QCOMPARE(w.textOf("invoiceDetailErrorText"), QString("Try later"));
    QCOMPARE(w.server.countOf("POST", kInvoices + "/i-1/cancel"), 1);
    QCOMPARE(w.toasts.count(), 0);
    w.server.onJson("GET", kInvoices + "/i-1", 200, InvoiceJson{.id = "i-1", .status = "cancelled"}.json());
    QTest::mouseClick(w.find<QPushButton>("invoiceDetailRetry"), Qt::LeftButton);
    QTRY_VERIFY(w.shows("invoiceDetailsCard"));
    QVERIFY(!w.shows("invoiceCancelButton") && !w.shows("invoiceRecordPaymentButton"));
  }

  // The payments are asked for while the invoice's answer is still out.
  void bothDetailRequestsInFlightAtOnce() {
    InvoiceWorld w;
    w.server.on("GET", kInvoices + "/i-1", [](const RecordedRequest&) {
      FakeResponse answer = FakeResponse::json(200, InvoiceJson{.id = "i-1"}.json());
      answer.hang = true;
      return answer;
    });
    w.server.onJson("GET", kPayments, 200, invoice_test::items({}));
    w.openRouter();
    w.push<InvoiceDetailScreen>("/invoices/i-1");
    QTRY_COMPARE(w.server.countOf("GET", kPayments), 1);
    QTRY_COMPARE(w.server.countOf("GET", kInvoices + "/i-1"), 1);
    QVERIFY(w.shows("invoiceDetailLoading"));
    w.server.releaseHangs();
    QTRY_VERIFY(w.shows("invoiceDetailsCard"));
  }

  void detailCards() {
    InvoiceWorld w;
    w.serveInvoice({.id = "i-1", .due = 20000, .paid = 7500, .issuedAt = "2024-03-05T23:30:00Z",
                    .createdAt = QJsonValue::Null, .dueAt = "2024-04-05T00:00:00"},
                   {paymentJson("p-1", "i-1", 5000, "mobile_money", "QX12AB"),
                    paymentJson("p-2", "i-1", 2500, "cheque")});
    openDetail(w, "i-1");
    QTRY_VERIFY(w.shows("invoicePaymentsCard"));
    QCOMPARE(w.textOf("invoiceIssuedValue"), QString("05/03/2024"));  // the UTC day, not Dar's
    QCOMPARE(w.textOf("invoiceDueValue"), QString("05/04/2024"));
    QVERIFY(!w.find("invoiceCreatedValue"));
    QCOMPARE(w.textOf("invoiceBalanceValue"), formatTzs(12500));
    QCOMPARE(w.find("invoiceBalanceValue")->property("tone").toString(), QString("error"));
    QStringList methods;
    for (auto* l : w.window->findChildren<QLabel*>("invoicePaymentMethodText")) methods << l->text();
    QCOMPARE(methods, QStringList({"Mobile Money", "cheque"}));
    QCOMPARE(w.window->findChildren<QLabel*>("invoicePaymentRef").size(), 1);
    QCOMPARE(w.textOf("invoicePaymentRef"), QString("Ref: QX12AB"));
  }

  void amountField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("1500") << "1500" << "";
    QTest::newRow("0.5") << " 0.5 " << "";
    QTest::newRow("0") << "0" << "Enter a valid amount";
    QTest::newRow("-5") << "-5" << "Enter a valid amount";
    QTest::newRow("abc") << "abc" << "Enter a valid amount";
    QTest::newRow("nan") << "nan" << "Enter a valid amount";
    QTest::newRow("blank") << "   " << "Amount is required";
  }
  void amountField() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    QCOMPARE(RecordPaymentSheet::amountError(text), error);
  }

  void initialAmount() {
    QCOMPARE(RecordPaymentSheet::initialAmount(12500), QString("12500.00"));
    QCOMPARE(RecordPaymentSheet::initialAmount(1500.605), QString("1500.61"));
    QCOMPARE(RecordPaymentSheet::initialAmount(0), QString());
    QCOMPARE(RecordPaymentSheet::initialAmount(-300), QString());
  }

  // The reference goes only with mobile money, trimmed; typed and then switched away it stays home.
  void mobileReference_data() {
    QTest::addColumn<QString>("finalMethod");
    QTest::addColumn<QJsonValue>("sent");
    QTest::newRow("mobile money") << "mobile_money" << QJsonValue("QX12AB");
    QTest::newRow("back to cash") << "cash" << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("card") << "card" << QJsonValue(QJsonValue::Undefined);
  }
  void mobileReference() {
    QFETCH(QString, finalMethod);
    QFETCH(QJsonValue, sent);
    InvoiceWorld w;
    w.keepPayments({.id = "i-1", .due = 12500});
    openDetail(w, "i-1");
    QTRY_VERIFY(w.shows("invoiceRecordPaymentButton"));
    QTest::mouseClick(w.find<QPushButton>("invoiceRecordPaymentButton"), Qt::LeftButton);
    QTRY_VERIFY(w.inSheet<RecordPaymentSheet>("recordInvoicePaymentSheet"));
    auto* sheet = w.inSheet<RecordPaymentSheet>("recordInvoicePaymentSheet");
    QCOMPARE(sheet->findChild<QLineEdit*>("invoicePaymentAmount")->text(), QString("12500.00"));
    auto* reference = sheet->findChild<QLineEdit*>("invoicePaymentReference");
    QVERIFY(!reference->isVisibleTo(sheet));
    sheet->chooseMethod("mobile_money");
    QVERIFY(reference->isVisibleTo(sheet));
    reference->setText("  QX12AB ");
    sheet->chooseMethod(finalMethod);
    QCOMPARE(reference->isVisibleTo(sheet), finalMethod == "mobile_money");
    QTest::mouseClick(sheet->findChild<FormSubmitButton*>("invoicePaymentSubmit"), Qt::LeftButton);
    QTRY_COMPARE(w.server.countOf("POST", kPayments), 1);
    const QJsonObject body = w.server.requestsTo("POST", kPayments).front().json().toObject();
    QCOMPARE(body.value("mobile_ref"), sent);
    QCOMPARE(body.value("method").toString(), finalMethod);
    QCOMPARE(body.value("amount").toDouble(), 12500.0);
    QCOMPARE(body.value("invoice_id").toString(), QString("i-1"));
  }

  // From the list to the detail, a payment: a fresh list replaces both, with the toast; Back
  // goes home, never to the detail.
  void freshListAfterAPayment() {
    InvoiceWorld w;
    InvoiceJson issued{.id = "i-1", .due = 12500};
    w.serveList({issued});
    invoice_test::PaymentLedger& ledger = w.keepPayments(issued);
    w.openRouter();
    auto* list = w.push<InvoiceListScreen>("/invoices");
    QTRY_COMPARE(shownIds(list), QStringList({"i-1"}));
    list->listView()->setFocus();
    list->listView()->setCurrentIndex(list->listView()->model()->index(0, 0));
    QTest::keyClick(list->listView(), Qt::Key_Return);
    QTRY_COMPARE(w.router().location(), QString("/invoices/i-1"));
    QTRY_VERIFY(w.shows("invoiceRecordPaymentButton"));
    submitPayment(w, "5000", "mobile_money", "QX1");
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded successfully"));
    QTRY_COMPARE(w.router().location(), QString("/invoices"));
    QCOMPARE(w.router().navigator()->depth(), 2);
    auto* fresh = qobject_cast<InvoiceListScreen*>(w.router().navigator()->top()->page.data());
    QVERIFY(fresh && fresh != list);
    QCOMPARE(ledger.stored(), 1);
  }

  // A payment whose answer is lost after the server stored it: the sheet stays, and no other
  // payment is offered until the invoice is read again, which shows it stored. A second
  // instalment of the same amount and method from a new sheet is a new payment: the server holds
  // both.
  void secondInstalmentOfTheSameAmountIsStored() {
    InvoiceWorld w;
    w.server.setIdempotencyDedup(true);
    invoice_test::PaymentLedger& ledger = w.keepPayments({.id = "i-1", .due = 12500});
    openDetail(w, "i-1");
    w.server.setLoseAnswersTo("POST", kPayments, true);
    submitPayment(w, "5000", "mobile_money", "QX1");
    QTRY_COMPARE(w.toasts.last(), QString("error: Unable to connect. Check your internet connection."));
    QCOMPARE(ledger.stored(), 1);
    QVERIFY(w.topSheet());
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    QTRY_VERIFY(!w.topSheet());
    QTRY_COMPARE(w.textOf("invoiceBalanceValue"), formatTzs(7500));
    w.server.setLoseAnswersTo("POST", kPayments, false);
    submitPayment(w, "5000", "mobile_money", "QX1");
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded successfully"));
    QCOMPARE(ledger.stored(), 2);
    const auto sent = w.server.requestsTo("POST", kPayments);
    QCOMPARE(sent.back().json(), sent.front().json());
    QVERIFY(sent.back().header("X-Idempotency-Key") != sent.front().header("X-Idempotency-Key"));
  }

  // The same sheet pressed again after a lost answer asks first: declined, nothing is sent;
  // "Record another" records a second payment. A new detail of the same invoice, then another
  // amount: a payment with a key of its own.
  void retryFromTheSameSheetAsksFirst() {
    InvoiceWorld w;
    w.server.setIdempotencyDedup(true);
    invoice_test::PaymentLedger& ledger = w.keepPayments({.id = "i-1", .due = 12500});
    openDetail(w, "i-1");
    w.server.setLoseAnswersTo("POST", kPayments, true);
    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdReads = true;  // the invoice is not read again meanwhile
    }
    submitPayment(w, "5000");
    QTRY_VERIFY(w.toasts.last().startsWith("error: "));
    w.server.setLoseAnswersTo("POST", kPayments, false);
    const int posts = w.server.countOf("POST", kPayments);
    auto pressAgain = [&](const char* answer) {
      QTRY_VERIFY(w.inSheet<FormSubmitButton>("invoicePaymentSubmit") &&
                  w.inSheet<FormSubmitButton>("invoicePaymentSubmit")->isEnabled());
      QTest::mouseClick(w.inSheet<FormSubmitButton>("invoicePaymentSubmit"), Qt::LeftButton);
      QTRY_VERIFY(w.inSheet<QLabel>("confirmationMessage"));
      QCOMPARE(w.inSheet<QLabel>("confirmationMessage")->text(),
               QString("A payment of TZS 5,000 may already be recorded. Record another?"));
      QTest::mouseClick(w.inSheet<QPushButton>(answer), Qt::LeftButton);
    };
    pressAgain("confirmationCancel");
    QTRY_VERIFY(w.inSheet<RecordPaymentSheet>("recordInvoicePaymentSheet"));
    QTRY_VERIFY(w.inSheet<FormSubmitButton>("invoicePaymentSubmit")->isEnabled());
    QCOMPARE(w.server.countOf("POST", kPayments), posts);
    pressAgain("confirmationConfirm");
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded successfully"));
    QCOMPARE(ledger.stored(), 2);
    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdReads = false;
    }
    w.server.releaseHangs();

    w.push<InvoiceDetailScreen>("/invoices/i-1");
    QTRY_VERIFY(w.shows("invoiceRecordPaymentButton"));
    submitPayment(w, "2500");
    QTRY_COMPARE(ledger.stored(), 3);
  }

  // A payment whose answer is lost, and the page closed before a read of the invoice came back:
  // the page's notifier goes with it, and the read's late answer touches nothing. Opened again,
  // the page reads the invoice from a server whose reads do not show the payment yet: sent again,
  // the payment carries its first key, so the server holds it once.
  void reopenedPageSendsTheKeptKey() {
    InvoiceWorld w;
    w.server.setIdempotencyDedup(true);
    invoice_test::PaymentLedger& ledger = w.keepPayments({.id = "i-1", .due = 12500});
    openDetail(w, "i-1");
    QTRY_VERIFY(w.shows("invoiceRecordPaymentButton"));
    w.server.setLoseAnswersTo("POST", kPayments, true);
    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdReads = true;
    }
    const int reads = w.server.countOf("GET", kInvoices + "/i-1");
    submitPayment(w, "5000");
    QTRY_VERIFY(w.toasts.last().startsWith("error: "));
    QTRY_VERIFY(w.server.countOf("GET", kInvoices + "/i-1") > reads);  // held
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    w.router().pop();
    QTRY_VERIFY(!w.container->isHeld(invoiceDetailProvider, QString("i-1")));
    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdReads = false;
      ledger.readsLag = true;
    }
    w.server.releaseHangs();

    w.server.setLoseAnswersTo("POST", kPayments, false);
    w.push<InvoiceDetailScreen>("/invoices/i-1");
    submitPayment(w, "5000");
    QTRY_COMPARE(w.toasts.last(), QString("notice: Payment recorded successfully"));
    QCOMPARE(ledger.stored(), 1);
    const auto sent = w.server.requestsTo("POST", kPayments);
    QCOMPARE(sent.back().header("X-Idempotency-Key"), sent.front().header("X-Idempotency-Key"));
  }

  // A detail opened while a payment sent from one since released is still out offers no
  // payment, even once it has read the invoice; when that payment ends, it reads the invoice
  // again by itself, shows it paid and offers the next one.
  void detailOpenedWhileAReleasedOnesPaymentIsOut() {
    InvoiceWorld w;
    w.server.setIdempotencyDedup(true);
    invoice_test::PaymentLedger& ledger = w.keepPayments({.id = "i-1", .due = 12500});
    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdPayments = true;
    }
    const QString id = "i-1";
    std::optional<QCoro::Task<Payment>> paying;
    {
      const std::shared_ptr<InvoiceDetailNotifier> first = w.container->read(invoiceDetailProvider, id);
      awaitTask(first->loadData());
      paying.emplace(first->recordPayment({.invoiceId = id, .amount = 5000, .method = "cash"}));
      QTRY_COMPARE(w.server.countOf("POST", kPayments), 1);
    }
    QVERIFY(!w.container->isHeld(invoiceDetailProvider, id));

    const std::shared_ptr<InvoiceDetailNotifier> reopened = w.container->read(invoiceDetailProvider, id);
    QVERIFY(reopened->state().awaitingServer);
    awaitTask(reopened->loadData());
    QVERIFY(reopened->state().awaitingServer);
    const int reads = w.server.countOf("GET", kInvoices + "/i-1");
    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdPayments = false;
    }
    w.server.releaseHangs();
    QTRY_VERIFY(!reopened->state().awaitingServer && !reopened->state().loading);
    QVERIFY(w.server.countOf("GET", kInvoices + "/i-1") > reads);
    QCOMPARE(reopened->state().balanceDue(), 7500.0);
    QCOMPARE(ledger.stored(), 1);
  }

  // A payment whose answer is lost, and the reads of the invoice after it lost too: the page
  // shows why it has nothing to offer. Once the server answers again, with nothing happening but
  // what the app does by itself, the page reads the invoice within its longest wait: the
  // balance counts the payment, and Record Payment is offered again.
  void pageSettlesByItselfOnceTheServerAnswers() {
    InvoiceWorld w;
    w.server.setIdempotencyDedup(true);
    invoice_test::PaymentLedger& ledger = w.keepPayments({.id = "i-1", .due = 12500});
    openDetail(w, "i-1");
    QTRY_VERIFY(w.shows("invoiceRecordPaymentButton"));
    w.server.setLoseAllAnswers(true);
    submitPayment(w, "5000");
    QTRY_COMPARE(w.toasts.last(), QString("error: Unable to connect. Check your internet connection."));
    QCOMPARE(ledger.stored(), 1);
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    QTRY_VERIFY(w.shows("invoiceDetailError"));
    QCOMPARE(w.textOf("invoiceDetailErrorText"), QString("Unable to connect. Check your internet connection."));
    QVERIFY(!w.shows("invoiceRecordPaymentButton"));

    const int reads = w.server.countOf("GET", kInvoices + "/i-1");
    w.server.setLoseAllAnswers(false);
    w.clock->advance(ServerReadRetry::kLongestWait);
    QTRY_COMPARE(w.textOf("invoiceBalanceValue"), formatTzs(7500));
    QCOMPARE(w.server.countOf("GET", kInvoices + "/i-1"), reads + 1);
    QTRY_VERIFY(w.find<QPushButton>("invoiceRecordPaymentButton") &&
                w.find<QPushButton>("invoiceRecordPaymentButton")->isEnabled());
    QCOMPARE(ledger.stored(), 1);
  }

  // While a payment's answer is unknown (out, or lost and the invoice not yet read again), Record
  // Payment is not offered, even when the cashier closed the sheet meanwhile. Once the server's
  // copy is read, it is.
  void recordPaymentNotOfferedWhileAnAnswerIsUnknown() {
    InvoiceWorld w;
    w.server.setIdempotencyDedup(true);
    invoice_test::PaymentLedger& ledger = w.keepPayments({.id = "i-1", .due = 12500});
    auto* page = openDetail(w, "i-1");
    auto offered = [&] {
      auto* button = w.find<QPushButton>("invoiceRecordPaymentButton");
      return button && button->isVisible() && button->isEnabled();
    };
    QTRY_VERIFY(offered());
    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdPayments = true;
    }
    w.server.setLoseAnswersTo("POST", kPayments, true);
    submitPayment(w, "5000");
    QTRY_COMPARE(w.server.countOf("POST", kPayments), 1);
    QVERIFY(OverlayHost::of(w.window.get())->dismissTop());
    QTRY_VERIFY(!w.topSheet());
    QVERIFY(!offered());
    page->openRecordPayment();
    QVERIFY(!w.topSheet());

    const int reads = w.server.countOf("GET", kInvoices + "/i-1");
    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdPayments = false;
      ledger.holdReads = true;
    }
    w.server.releaseHangs();
    QTRY_VERIFY(w.server.countOf("GET", kInvoices + "/i-1") > reads);
    QVERIFY(!offered());
    page->openRecordPayment();
    QVERIFY(!w.topSheet());

    {
      const std::lock_guard guard(ledger.lock);
      ledger.holdReads = false;
    }
    w.server.releaseHangs();
    QTRY_COMPARE(w.textOf("invoiceBalanceValue"), formatTzs(7500));
    QTRY_VERIFY(offered());
    QCOMPARE(ledger.stored(), 1);
  }
};

ZORVEK_TEST(InvoiceScreensTest);
#include "test_invoice_screens.moc"
