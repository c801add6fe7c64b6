#include <QtTest>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "audit/audit_world.h"
#include "screens/audit/audit_log_detail_screen.h"
#include "screens/audit/audit_log_model.h"
#include "support/test_registry.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/app_typography.h"
#include "theme/theme_controller.h"
#include "widgets/elided_label.h"
#include "widgets/long_text.h"
#include "widgets/text_label.h"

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
    // Shown in turns, it ends with its painting let go.
    QVERIFY(waitUntil([screen] { return screen->updatesEnabled(); }));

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

  // A list row tells screen readers the start of a megabyte name and summary, as it shows them.
  void aRowTellsTheStartOfItsTexts() {
    AuditLog entry;
    entry.id = QStringLiteral("e-1");
    entry.userName = QString(1 << 20, 'n');
    entry.action = QStringLiteral("update");
    entry.summary = QString(1 << 20, 's');
    entry.createdAt = QDateTime::currentDateTime();
    AuditLogModel model;
    model.setEntries({entry});
    const QString told = model.data(model.index(0), Qt::AccessibleTextRole).toString();
    QVERIFY(told.startsWith(LongText::shown(*entry.userName) + ", " + LongText::shown(entry.summary) + ", update, "));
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
    const int kLines = LongText::kShownLines;
    const QString lines = QStringLiteral("a\n").repeated(kLines);
    QTest::newRow("short") << "Umeme" << "Umeme";
    QTest::newRow("exactly as long as shown") << QString(n, 'y') << QString(n, 'y');
    QTest::newRow("one character more") << QString(n + 1, 'y') << QString(n, 'y') + "…";
    QTest::newRow("as many lines as shown") << lines.chopped(1) << lines.chopped(1);
    QTest::newRow("a line more") << lines + "b" << lines.chopped(1) + "…";
    const QString emoji = QStringLiteral("\U0001F600");  // two UTF-16 units
    QTest::newRow("a pair split by the cut") << QString(n - 1, 'y') + emoji << QString(n - 1, 'y') + "…";
    QTest::newRow("a pair just before the cut")
        << QString(n - 2, 'y') + emoji + "y" << QString(n - 2, 'y') + emoji + "…";
    // One character the eye sees, several code points: never shown in part.
    const QString flag = QStringLiteral("\U0001F1F9\U0001F1FF");  // two regional indicators
    QTest::newRow("a flag split by the cut") << QString(n - 2, 'y') + flag + "y" << QString(n - 2, 'y') + "…";
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");  // a skin tone after the emoji
    QTest::newRow("a skin tone cut off") << QString(n - 2, 'y') + thumb + "y" << QString(n - 2, 'y') + "…";
    QTest::newRow("an accent cut off") << QString(n - 1, 'y') + QStringLiteral("e\u0301y") << QString(n - 1, 'y') + "…";
    const QString swahili = QStringLiteral("Habari za asubuhi, mama Neema.\n");
    QTest::newRow("Swahili, a line more") << swahili.repeated(kLines + 5) << swahili.repeated(kLines).chopped(1) + "…";
    const QString crlf = QStringLiteral("Asante\r\n").repeated(kLines);
    QTest::newRow("lines ending CR LF") << crlf + "sana" << crlf.chopped(2) + "…";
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

// A long-text label shows what a selectable word-wrapped label given the cut text shows, in as
// many lines at every width: before the pointer came over it and after, and after its text
// changed at widths it was already measured at.
class LongTextLabelTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    AppFonts::load();
    applyAppTheme(AppTheme::lightTheme());
  }

  void showsLikeASelectableLabel_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const qsizetype n = LongText::kShownChars;
    const QString words = QStringLiteral("Sukari ya kilo moja, ").repeated(n / 21 + 200);
    const QString emoji = QStringLiteral("\U0001F600");
    QTest::newRow("short") << "Umeme wa LUKU" << "Umeme wa LUKU";
    QTest::newRow("exactly as long as shown") << words.left(n) << words.left(n);
    QTest::newRow("long") << words << words.left(n) + "…";
    QTest::newRow("long, emoji at the cut") << words.left(n - 1) + emoji.repeated(50) << words.left(n - 1) + "…";
    const QString swahili = QStringLiteral("Mteja amelipa deni lake lote leo asubuhi.\n");
    QTest::newRow("long Swahili lines") << swahili.repeated(40)
                                        << swahili.repeated(LongText::kShownLines).chopped(1) + "…";
    QTest::newRow("a run without blanks") << QString(300, 'x') << QString(300, 'x');
  }
  void showsLikeASelectableLabel() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* long_ = new LongTextLabel("bodyMedium", QStringLiteral("Kwanza"), &window);
    QLabel* plain = makeLabel(&window, "bodyMedium", LongText::breakable(shown));
    plain->setWordWrap(true);
    plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(long_);
    column->addWidget(plain);
    window.resize(500, 400);
    window.show();
    QCoreApplication::processEvents();
    QLabel* label = long_->label();
    const QList<int> widths{80, 333, 700};
    for (int width : widths) label->heightForWidth(width);  // measured with the first text

    long_->setText(text);
    QCOMPARE(label->text(), LongText::breakable(shown));
    QCOMPARE(long_->text(), text);
    QCOMPARE(long_->findChild<QPushButton*>("longTextCopy")->isVisibleTo(&window), shown != text);
    for (int width : widths) QCOMPARE(label->heightForWidth(width), plain->heightForWidth(width));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), label->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(label, &enter);
    QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    for (int width : widths) QCOMPARE(label->heightForWidth(width), plain->heightForWidth(width));
    QCOMPARE(label->sizeHint().height(), label->heightForWidth(label->sizeHint().width()));
  }

  // The pointer comes over the text and drags across it: the text is selected.
  void selectsWithThePointer() {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* text = new LongTextLabel("bodyMedium", QStringLiteral("Habari za asubuhi, mama Neema"), &window);
    column->addWidget(text);
    column->addStretch(1);
    window.resize(400, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QLabel* label = text->label();
    const int middle = label->height() / 2;
    QTest::mouseMove(label, QPoint(1, middle));
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, middle));
    QTest::mouseMove(label, QPoint(label->width() - 1, middle));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() - 1, middle));
    QCOMPARE(label->selectedText(), QString("Habari za asubuhi, mama Neema"));
  }

  // One line of a list row: what eliding the cut text shows, at any width, whatever the text.
  void elidedLine_data() {
    QTest::addColumn<QString>("text");
    const QString words = QStringLiteral("Sukari ya kilo moja, ").repeated(200);
    QTest::newRow("short") << "Umeme wa LUKU";
    QTest::newRow("long") << words;
    QTest::newRow("emoji") << QStringLiteral("Asante \U0001F600\U0001F1F9\U0001F1FF ").repeated(300);
    QTest::newRow("Swahili lines") << QStringLiteral("Mteja amelipa deni lake.\n").repeated(60);
    QTest::newRow("right to left") << QStringLiteral("مرحبا بكم في الدكان ").repeated(200);
    QTest::newRow("a run without blanks") << QString(5000, 'x');
  }
  void elidedLine() {
    QFETCH(QString, text);
    const QFontMetrics metrics(AppTypography::bodyMedium().font());
    for (int width : {0, 12, 40, 333, 1250})
      QCOMPARE(LongText::elidedLine(text, metrics, width),
               metrics.elidedText(LongText::shown(text), Qt::ElideRight, width));
  }

  // A one-line label measures, elides, tells and shows as its tooltip the start of a megabyte; an
  // ordinary text whole.
  void oneLineShowsTheStart() {
    const QString megabyte = QStringLiteral("Duka la Mama Neema ").repeated((1 << 20) / 19);
    for (const QString& text : {QStringLiteral("Duka la Mama Neema"), megabyte}) {
      ElidedLabel label(true);
      label.resize(200, 30);
      label.setFullText(text);
      QCOMPARE(label.fullText(), text);
      QCOMPARE(label.toolTip(), LongText::shown(text));
      QCOMPARE(label.accessibleName(), LongText::shown(text));
      QVERIFY(label.sizeHint().width() <= QFontMetrics(label.font()).horizontalAdvance(LongText::shown(text)) + 2);
      QCOMPARE(label.text(), QFontMetrics(label.font()).elidedText(LongText::shown(text), Qt::ElideRight, 200));
    }
  }
};

ZORVEK_TEST(AuditLongFieldsTest);
ZORVEK_TEST(LongTextCutTest);
ZORVEK_TEST(LongTextLabelTest);
#include "test_audit_long_fields.moc"
