#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include "audit/audit_world.h"
#include "screens/audit/audit_log_detail_screen.h"
#include "support/test_registry.h"
#include "widgets/long_text.h"

using audit_test::entryJson;
using audit_test::raw;

// What a server may send in a field: a megabyte of text. The entry opens showing the start of
// each long field, with the whole text a click away.
class AuditLongFieldsTest : public QObject {
  Q_OBJECT
 private slots:
  void aMegabyteFieldShowsItsStartAndCopiesWhole() {
    AuditWorld w;
    ProviderContainer* c = w.container.get();
    w.showRouter({{"/audit-logs/:id", [c](const RouteState& s) -> QWidget* {
                     return new AuditLogDetailScreen(*c, s.pathParameter("id"));
                   }}},
                 800);
    const QByteArray megabyte(1 << 20, 'x');
    QByteArray entry = entryJson(7, R"({"notes":{"before":")" + megabyte + R"(","after":"short"}})");
    entry.replace("\"summary\":\"Entry 7\"", "\"summary\":\"" + megabyte + "\"");
    w.server.on("GET", "/api/v1/audit-logs/e-7", [entry](const RecordedRequest&) { return raw(entry); });
    auto* screen = w.push<AuditLogDetailScreen>("/audit-logs/e-7");
    QVERIFY(screen);
    QVERIFY(waitUntil([&w] { return w.shows("auditEntrySummary"); }));

    const QString cut = LongText::breakable(QString(LongText::kShownChars, 'x') + QStringLiteral("…"));
    QCOMPARE(w.find<QLabel>("auditEntrySummary")->text(), cut);
    QStringList values;
    for (QLabel* label : screen->findChildren<QLabel*>("auditValueText")) values << label->text();
    QCOMPARE(values, QStringList({cut, "short"}));

    QList<QPushButton*> copies;
    for (QPushButton* b : screen->findChildren<QPushButton*>("longTextCopy"))
      if (b->isVisibleTo(screen)) copies << b;
    QCOMPARE(copies.size(), 2);  // the summary and the long value; the short one has none
    // A run without blanks wraps instead of widening the page past its window.
    QVERIFY(screen->width() <= w.window->width());
    QVERIFY(w.find<QLabel>("auditEntrySummary")->width() < w.window->width());
    QTest::mouseClick(copies.first(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(megabyte));
  }
};

// Where a long text is cut: after its characters or its lines, never inside a character.
class LongTextCutTest : public QObject {
  Q_OBJECT
 private slots:
  void cut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const qsizetype n = LongText::kShownChars;
    const QString lines = QStringLiteral("a\n").repeated(LongText::kShownLines);
    QTest::newRow("short") << "Umeme" << "Umeme";
    QTest::newRow("exactly as long as shown") << QString(n, 'y') << QString(n, 'y');
    QTest::newRow("one character more") << QString(n + 1, 'y') << QString(n, 'y') + "…";
    QTest::newRow("as many lines as shown") << lines.chopped(1) << lines.chopped(1);
    QTest::newRow("a line more") << lines + "b" << lines.chopped(1) + "…";
    const QString emoji = QStringLiteral("\U0001F600");  // two UTF-16 units
    QTest::newRow("a pair split by the cut") << QString(n - 1, 'y') + emoji << QString(n - 1, 'y') + "…";
  }
  void breaksLongRuns() {
    const QString zw(QChar(0x200B));
    const QString run(LongText::kLongestRun, 'y');
    QCOMPARE(LongText::breakable(run), run);
    QCOMPARE(LongText::breakable(run + "yy"), run + zw + "yy");
    QCOMPARE(LongText::breakable(run + " " + run), run + " " + run);  // a blank breaks it already
    const QString emoji = QStringLiteral("\U0001F600");
    QCOMPARE(LongText::breakable(run.chopped(1) + emoji + "y"), run.chopped(1) + emoji + zw + "y");  // not inside it
  }
  void cut() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(LongText::shown(text), shown);
    QCOMPARE(LongText::isCut(text), shown != text);
  }
};

ZORVEK_TEST(AuditLongFieldsTest);
ZORVEK_TEST(LongTextCutTest);
#include "test_audit_long_fields.moc"
