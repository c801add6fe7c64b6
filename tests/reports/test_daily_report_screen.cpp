/*
 * Tests the daily report detail screen against the fake server in ScreenWorld. A fixed report
 * answers GET on the report's path. Tests check what the screen shows in each language and how a
 * sent report date is shown. Others check that two screens of one report share a single fetch, and
 * that a failed fetch can be retried. textsOf collects the texts of all labels with a given object
 * name, so the key-value rows can be compared as whole lists.
 */
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "providers/daily_report_provider.h"
#include "screens/reports/daily_report_detail_screen.h"
#include "support/screen_world.h"
#include "support/test_registry.h"

namespace {

// The path a screen for the report "r1" fetches.
const QString kPath = QStringLiteral("/api/v1/daily-reports/r1");

// One catalog or customer entry, made of an action and a summary.
QJsonObject item(const char* summary) { return {{"action", "created"}, {"summary", summary}}; }

// Two catalog additions and one archive, customers with items but no counts, one expense line
// without a description, and no report date.
QJsonObject report() {
  // Expected results: 3 orders at 45000 give "3 orders" and "TZS 45,000". The second expense has
  // no description, so its label is empty.
  return {{"id", "r1"},
          {"payload",
           QJsonObject{
               {"sales", QJsonObject{{"order_count", 3}, {"total", 45000}}},
               {"expenses", QJsonObject{{"count", 2},
                                        {"total", 7000},
                                        {"items", QJsonArray{QJsonObject{{"description", "Umeme"}, {"amount", 5000}},
                                                             QJsonObject{{"amount", 2000}}}}}},
               {"catalog", QJsonObject{{"created", 2},
                                       {"updated", 0},
                                       {"archived", 1},
                                       {"items", QJsonArray{item("Sukari 1kg"), item("Chumvi")}}}},
               {"customers", QJsonObject{{"created", 0}, {"updated", 0}, {"items", QJsonArray{item("Asha")}}}}}}};
}

// Texts come in the order findChildren returns the labels.
QStringList textsOf(QWidget* root, const QString& name) {
  QStringList texts;
  for (QLabel* label : root->findChildren<QLabel*>(name)) texts << label->text();
  return texts;
}

}  // namespace

class DailyReportScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void showsTheDayInBothLanguages_data() {
    QTest::addColumn<bool>("swahili");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("orders");
    QTest::addColumn<QString>("expenses");
    QTest::addColumn<QString>("catalog");
    // Catalog "updated" is 0 and does not appear: only the created count (2) and archived count
    // (1) are shown, joined by a middle dot.
    QTest::newRow("en") << false << "Daily report" << "3 orders" << "2 expenses" << "2 added \u00b7 1 archived";
    QTest::newRow("sw") << true << "Ripoti ya siku" << "Maagizo 3" << "Matumizi 2"
                        << "2 zimeongezwa \u00b7 1 zimehifadhiwa";
  }
  void showsTheDayInBothLanguages() {
    ScreenWorld w;
    w.server.onJson(QStringLiteral("GET"), kPath, 200, report());
    QFETCH(bool, swahili);
    // swahili picks the language the window opens in.
    auto* screen = w.show(new DailyReportDetailScreen(*w.container, QStringLiteral("r1")), 800, swahili);
    QVERIFY(waitUntil([&] { return w.shows(QStringLiteral("dailyReportBody")); }));
    QTEST(screen->title(), "title");
    // No readable date: a dash, not today.
    QCOMPARE(w.find<QLabel>(QStringLiteral("dailyReportDate"))->text(), QStringLiteral("\u2014"));
    QStringList labels = textsOf(w.window.get(), QStringLiteral("kvLabel"));
    QStringList values = textsOf(w.window.get(), QStringLiteral("kvValue"));
    QFETCH(QString, orders);
    QFETCH(QString, expenses);
    // The four labels are the two summary rows followed by the two expense lines; the line without
    // a description gives an empty label.
    QCOMPARE(labels, (QStringList{orders, expenses, QStringLiteral("Umeme"), QString()}));
    // Every amount is shown as TZS with a thousands separator, in the same order as the labels.
    QCOMPARE(values, (QStringList{QStringLiteral("TZS 45,000"), QStringLiteral("TZS 7,000"), QStringLiteral("TZS 5,000"),
                                  QStringLiteral("TZS 2,000")}));
    QTEST(w.find<QLabel>(QStringLiteral("dailyReportCatalogCounts"))->text(), "catalog");
    QCOMPARE(textsOf(w.window.get(), QStringLiteral("dailyReportCatalogItem")),
             (QStringList{QStringLiteral("Sukari 1kg"), QStringLiteral("Chumvi")}));
    // Customer items without customer counts: no card.
    QVERIFY(!w.find(QStringLiteral("dailyReportCustomers")));
  }

  void dateAsRead_data() {
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("shown");
    // 23:30 UTC on 5 March stays 5 Mar: the day shown is the one written in the text, even though
    // it is already 6 March at UTC+3.
    QTest::newRow("utc late evening") << "2024-03-05T23:30:00Z" << "5 Mar 2024";
    // A time with no offset is also read as written.
    QTest::newRow("local") << "2025-01-12T00:00:00" << "12 Jan 2025";
  }
  void dateAsRead() {
    ScreenWorld w;
    QJsonObject body = report();
    QFETCH(QString, sent);
    body.insert("report_date", sent);
    w.server.onJson(QStringLiteral("GET"), kPath, 200, body);
    // Shown in Swahili, yet the rows above expect English month abbreviations, so the date format
    // does not follow the language.
    w.show(new DailyReportDetailScreen(*w.container, QStringLiteral("r1")), 800, true);
    QVERIFY(waitUntil([&] { return w.shows(QStringLiteral("dailyReportBody")); }));
    QTEST(w.find<QLabel>(QStringLiteral("dailyReportDate"))->text(), "shown");
  }

  // Two screens of one report share one request; once both are gone the report goes, and
  // opening it again fetches it again.
  void membersLiveWhileWatched() {
    ScreenWorld w;
    w.server.onJson(QStringLiteral("GET"), kPath, 200, report());
    auto* holder = w.show(new QWidget, 800);
    auto* layout = new QVBoxLayout(holder);
    auto* first = new DailyReportDetailScreen(*w.container, QStringLiteral("r1"));
    auto* second = new DailyReportDetailScreen(*w.container, QStringLiteral("r1"));
    layout->addWidget(first);
    layout->addWidget(second);
    QVERIFY(waitUntil([&] { return first->findChild<QWidget*>(QStringLiteral("dailyReportBody")) &&
                                   second->findChild<QWidget*>(QStringLiteral("dailyReportBody")); }));
    // Both screens are showing the body after a single GET.
    QCOMPARE(w.server.countOf(QStringLiteral("GET"), kPath), 1);
    delete first;
    // Deleting one of the two watchers keeps the report, so no new request is made.
    QCOMPARE(w.server.countOf(QStringLiteral("GET"), kPath), 1);
    delete second;
    // With both screens gone, a new screen for the same id sends a second GET.
    auto* again = new DailyReportDetailScreen(*w.container, QStringLiteral("r1"));
    layout->addWidget(again);
    QVERIFY(waitUntil([&] { return w.server.countOf(QStringLiteral("GET"), kPath) == 2; }));
    QVERIFY(waitUntil([&] { return again->findChild<QWidget*>(QStringLiteral("dailyReportBody")) != nullptr; }));
  }

  // A failure shows its text and "Retry", which fetches again; the error stays until the answer.
  void retryAfterFailure() {
    ScreenWorld w;
    // A 201 answer is treated as a failure here, so not every 2xx status is accepted.
    w.server.onJson(QStringLiteral("GET"), kPath, 201, report());
    w.show(new DailyReportDetailScreen(*w.container, QStringLiteral("r1")), 800);
    QVERIFY(waitUntil([&] { return w.shows(QStringLiteral("dailyReportFailed")); }));
    QCOMPARE(w.find<QLabel>(QStringLiteral("dailyReportError"))->text(), QStringLiteral("Failed to fetch daily report"));
    // The 200 answer is registered before Retry, so the next request succeeds.
    w.server.onJson(QStringLiteral("GET"), kPath, 200, report());
    QTest::mouseClick(w.find<QPushButton>(QStringLiteral("dailyReportRetry")), Qt::LeftButton);
    // Right after the click the failed view is still shown; it is replaced only when the answer
    // arrives.
    QVERIFY(w.shows(QStringLiteral("dailyReportFailed")));
    QVERIFY(waitUntil([&] { return w.shows(QStringLiteral("dailyReportBody")); }));
    // Two requests in total: the failed one and the retry.
    QCOMPARE(w.server.countOf(QStringLiteral("GET"), kPath), 2);
  }
};

// Registers the class with the runner in support/test_registry.h.
ZORVEK_TEST(DailyReportScreenTest);
#include "test_daily_report_screen.moc"
