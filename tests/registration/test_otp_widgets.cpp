#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotimer.h>

#include "support/screen_world.h"
#include "support/test_registry.h"
#include "widgets/registration/otp_input.h"
#include "widgets/registration/otp_resend_timer.h"

using namespace std::chrono_literals;

namespace {

// An input alone in a window, with every callback recorded.
struct InputWorld {
  ScreenWorld world;
  OtpInput* input;
  QStringList changed;
  QStringList completed;

  InputWorld() {
    input = world.show(new OtpInput(6), 800);
    input->onChanged = [this](const QString& t) { changed << t; };
    input->onCompleted = [this](const QString& t) { completed << t; };
  }
  QLineEdit* field() const { return input->field(); }
  void paste(const QString& text) {
    QApplication::clipboard()->setText(text);
    field()->paste();
  }
};

// A resend that waits until the test lets it end, succeeding or failing.
struct ResendGate {
  int calls = 0;
  bool open = false;
  bool fails = false;
};
QCoro::Task<> gatedResend(std::shared_ptr<ResendGate> gate) {
  ++gate->calls;
  while (!gate->open) {
    auto turn = QCoro::sleepFor(1ms);
    co_await std::move(turn);
  }
  if (gate->fails) throw std::runtime_error("refused");
}

}  // namespace

class OtpWidgetsTest : public QObject {
  Q_OBJECT

 private slots:
  // What typing and pasting leave in the input, and where the cursor stays.
  void inputKeepsDigitsOnly_data() {
    QTest::addColumn<QString>("start");  // typed first
    QTest::addColumn<int>("cursorAt");   // then the cursor goes here (-1: stays)
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<int>("completions");
    QTest::newRow("digits typed") << "" << -1 << "123" << "" << "123" << 3 << 0;
    QTest::newRow("letters typed are dropped") << "" << -1 << "1a2b" << "" << "12" << 2 << 0;
    QTest::newRow("a letter in the middle keeps the cursor") << "1234" << 2 << "x" << "" << "1234" << 2 << 0;
    QTest::newRow("a digit in the middle") << "1234" << 2 << "9" << "" << "12934" << 3 << 0;
    QTest::newRow("paste with separators") << "" << -1 << "" << "12-34 56" << "123456" << 6 << 1;
    QTest::newRow("paste longer than a code") << "" << -1 << "" << "12345678" << "123456" << 6 << 1;
    QTest::newRow("seventh digit refused") << "123456" << -1 << "7" << "" << "123456" << 6 << 1;
    QTest::newRow("paste onto a full code refused") << "123456" << -1 << "" << "99" << "123456" << 6 << 1;
    QTest::newRow("letters only pasted") << "12" << -1 << "" << "abc" << "12" << 2 << 0;
  }
  void inputKeepsDigitsOnly() {
    QFETCH(QString, start);
    QFETCH(int, cursorAt);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(int, completions);
    InputWorld w;
    QTest::keyClicks(w.field(), start);
    if (cursorAt >= 0) w.field()->setCursorPosition(cursorAt);
    if (!typed.isEmpty()) QTest::keyClicks(w.field(), typed);
    if (!pasted.isEmpty()) w.paste(pasted);
    QCOMPARE(w.input->text(), text);
    QCOMPARE(w.field()->text(), text);
    QCOMPARE(w.field()->cursorPosition(), cursor);
    QCOMPARE(int(w.completed.size()), completions);
    for (const QString& code : w.completed) QCOMPARE(code.size(), 6);
  }

  // The sixth digit completes once; five do nothing; clear() runs neither callback; a click
  // anywhere focuses the hidden field; the input takes the focus after its first show.
  void inputCompletesAndClears() {
    InputWorld w;
    QTRY_VERIFY(w.field()->hasFocus());
    QTest::keyClicks(w.field(), "12345");
    QVERIFY(w.completed.isEmpty());
    QCOMPARE(w.changed.size(), 5);
    QTest::keyClicks(w.field(), "6");
    QCOMPARE(w.completed, QStringList{"123456"});

    w.changed.clear();
    w.input->clear();
    QCOMPARE(w.input->text(), QString());
    QCOMPARE(w.field()->text(), QString());
    QVERIFY(w.changed.isEmpty());
    QCOMPARE(w.completed.size(), 1);

    w.field()->clearFocus();
    QVERIFY(!w.field()->hasFocus());
    QTest::mouseClick(w.input, Qt::LeftButton, {}, QPoint(w.input->width() - 3, w.input->height() / 2));
    QVERIFY(w.field()->hasFocus());

    // Disabled, it takes no typing.
    w.input->setEnabled(false);
    QTest::keyClicks(w.field(), "1");
    QCOMPARE(w.input->text(), QString());
  }

  void waitTexts_data() {
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("label");
    QTest::newRow("60") << 60 << "Didn't get it? Resend in 1:00";
    QTest::newRow("59") << 59 << "Didn't get it? Resend in 0:59";
    QTest::newRow("125") << 125 << "Didn't get it? Resend in 2:05";
    QTest::newRow("1") << 1 << "Didn't get it? Resend in 0:01";
    QTest::newRow("0") << 0 << "Resend code";
  }
  void waitTexts() {
    QFETCH(int, seconds);
    QFETCH(QString, label);
    QCOMPARE(OtpResendTimer::label(seconds), label);
  }

  // The countdown ticks on the clock and ends in "Resend code" (never 0:00); a double press sends
  // one resend, busy meanwhile; a completed resend starts the full countdown, a failed one leaves
  // the button ready; a new length restarts the count, the same one does not.
  void resendTimer() {
    ScreenWorld w;
    auto gate = std::make_shared<ResendGate>();
    auto* timer = w.show(new OtpResendTimer(2, [gate] { return gatedResend(gate); }), 800);
    QPushButton* button = timer->button();
    QCOMPARE(button->text(), QString("Didn't get it? Resend in 0:02"));
    QVERIFY(!button->isEnabled());
    w.clock->advance(1s);
    QCOMPARE(button->text(), QString("Didn't get it? Resend in 0:01"));
    w.clock->advance(1s);
    QCOMPARE(button->text(), QString("Resend code"));
    QVERIFY(button->isEnabled());
    w.clock->advance(5s);
    QCOMPARE(timer->remaining(), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(timer->isBusy());
    QVERIFY(w.shows("otpResendBusy"));
    QCOMPARE(gate->calls, 1);
    gate->open = true;
    QTRY_VERIFY(!timer->isBusy());
    QCOMPARE(gate->calls, 1);
    QCOMPARE(timer->remaining(), 2);
    QCOMPARE(button->text(), QString("Didn't get it? Resend in 0:02"));

    timer->setSeconds(2);
    w.clock->advance(1s);
    QCOMPARE(timer->remaining(), 1);
    timer->setSeconds(30);
    QCOMPARE(button->text(), QString("Didn't get it? Resend in 0:30"));
    w.clock->advance(1s);
    QCOMPARE(timer->remaining(), 29);

    gate->fails = true;
    for (int second = 0; second < 29; ++second) w.clock->advance(1s);
    QVERIFY(timer->canPress());
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(!timer->isBusy());
    QCOMPARE(gate->calls, 2);
    QVERIFY(timer->canPress());
    QCOMPARE(button->text(), QString("Resend code"));
  }
};

ZORVEK_TEST(OtpWidgetsTest);
#include "test_otp_widgets.moc"
