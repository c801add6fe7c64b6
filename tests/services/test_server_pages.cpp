#include <QTest>

#include "services/server_pages.h"
#include "support/test_registry.h"

namespace {

struct Row {
  QString id;
};

QList<Row> rows(const QString& ids) {
  QList<Row> out;
  for (const QString& id : ids.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << Row{id};
  return out;
}

}  // namespace

// Reading a server's list by offset, pages of 3: what is kept of each page, which offsets are
// asked for, and where the paging ends.
class ServerPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void keepsEachRecordOnceAndEndsOnAPageWithNothingNew_data() {
    QTest::addColumn<QStringList>("pages");  // the server's answers in turn, ids joined by ","
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("skips");  // the offsets asked for
    QTest::newRow("full pages, then a short one")
        << QStringList{"a,b,c", "d,e,f", "g"} << "a,b,c,d,e,f,g" << QStringList{"0", "3", "6"};
    QTest::newRow("full pages, then an empty one") << QStringList{"a,b,c", ""} << "a,b,c" << QStringList{"0", "3"};
    QTest::newRow("the same page for every offset")
        << QStringList{"a,b,c", "a,b,c"} << "a,b,c" << QStringList{"0", "3"};
    QTest::newRow("a page of records shown, in another order")
        << QStringList{"a,b,c", "c,a,b"} << "a,b,c" << QStringList{"0", "3"};
    // A record added at the top meanwhile pushes the last one shown onto the next page.
    QTest::newRow("pages overlapping by one")
        << QStringList{"a,b,c", "c,d,e", "f"} << "a,b,c,d,e,f" << QStringList{"0", "3", "6"};
    QTest::newRow("a record twice on one page") << QStringList{"a,a,b", "c"} << "a,b,c" << QStringList{"0", "3"};
    QTest::newRow("a page longer than asked") << QStringList{"a,b,c,d", "e"} << "a,b,c,d,e" << QStringList{"0", "4"};
  }
  void keepsEachRecordOnceAndEndsOnAPageWithNothingNew() {
    QFETCH(QStringList, pages);
    QFETCH(QString, kept);
    QFETCH(QStringList, skips);
    ServerPages paging(3);
    QStringList keptIds;
    QStringList asked;
    for (const QString& page : pages) {
      QVERIFY2(paging.continues(), "paging ended before the server's last answer");
      asked << QString::number(paging.nextSkip());
      for (const Row& row : paging.take(rows(page))) keptIds << row.id;
    }
    QVERIFY2(!paging.continues(), "paging goes on after the server's last answer");
    QCOMPARE(keptIds.join(QLatin1Char(',')), kept);
    QCOMPARE(asked, skips);
  }
};

ZORVEK_TEST(ServerPagesTest);
#include "test_server_pages.moc"
