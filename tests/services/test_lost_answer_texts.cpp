/*
 * Checks that each direct write started from a screen shows one and the same no-connection text
 * when the server drops its answer. Each data row holds a function that reads what it needs from
 * the signed-in demo world, turns on setLoseAllAnswers(true) right before the write, and returns
 * the failure text that failureText derives. The sign-up row is the exception: its submit reports
 * failure by a false result, so its text comes from the flow's state.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <exception>
#include <functional>

#include "providers/branch_creator.h"
#include "providers/expense_provider.h"
#include "providers/inventory_provider.h"
#include "providers/invoice_provider.h"
#include "providers/registration_flow_provider.h"
#include "providers/staff_provider.h"
#include "providers/tax_rate_provider.h"
#include "support/app_world.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "utils/api_error.h"
#include "utils/ordered_json.h"

namespace {

// What a person is shown when the request got no answer, whichever screen sent it.
const QString kLostAnswerText = QStringLiteral("Unable to connect. Check your internet connection.");

// The text a screen shows for the failure of `task`, or a note that it did not fail.
template <class T>
QString failureText(QCoro::Task<T> task) {
  // Runs the task to its end; an exception of any type is caught and turned into the text a screen
  // would show.
  try {
    awaitTask(std::move(task));
  } catch (...) {
    // std::current_exception keeps the thrown object with its own type, so ApiError::message can
    // pick the text by the kind of failure.
    return ApiError::message(std::current_exception());
  }
  // A task that ends normally gives this marker, which never equals kLostAnswerText, so the row
  // fails with the marker shown in the comparison.
  return QStringLiteral("<no failure>");
}
template <class T>
QString failureText(ServerCall<T>&& call) {
  // Takes the call as an rvalue and unwraps it with unguarded() into a plain task, then reuses the
  // task overload above.
  return failureText(std::move(call).unguarded());
}

// One direct write a person starts from a screen, its answer lost on the way back; the text shown.
using LostWrite = std::function<QString(AppWorld&)>;

QString productCategory(AppWorld& w) {
  w.server.setLoseAllAnswers(true);
  return failureText(w.container->read(categoryCreatorProvider).create(QStringLiteral("Vinywaji")));
}

QString staffInvitation(AppWorld& w) {
  // The notifier is read while answers still arrive; only the createStaff write that follows meets
  // the dropped answer.
  std::shared_ptr<StaffNotifier> staff = w.container->read(staffProvider);
  w.server.setLoseAllAnswers(true);
  return failureText(staff->createStaff(QStringLiteral("Asha Juma"), {QStringLiteral("sales:create")},
                                        QStringLiteral("asha@duka.test"), std::nullopt, std::nullopt));
}

QString branch(AppWorld& w) {
  w.server.setLoseAllAnswers(true);
  return failureText(w.container->read(branchCreatorProvider)
                         .create(QStringLiteral("Arusha"), QStringLiteral("ARU"), QStringLiteral("Soko Kuu")));
}

QString expenseCategory(AppWorld& w) {
  w.server.setLoseAllAnswers(true);
  return failureText(w.container->read(expenseEditorProvider).createCategory(QStringLiteral("Kodi")));
}

QString expenseDelete(AppWorld& w) {
  w.server.setLoseAllAnswers(true);
  return failureText(w.container->read(expenseEditorProvider).deleteExpense(QStringLiteral("exp-1")));
}

QString taxRate(AppWorld& w) {
  std::shared_ptr<TaxRateNotifier> rates = w.container->read(taxRateProvider);
  // OrderedJsonObject keeps the keys in the order they are inserted here.
  OrderedJsonObject body;
  body.insert(QStringLiteral("name"), QStringLiteral("VAT"));
  body.insert(QStringLiteral("rate"), 18);
  body.insert(QStringLiteral("is_default"), false);
  body.insert(QStringLiteral("is_active"), true);
  w.server.setLoseAllAnswers(true);
  return failureText(rates->save(std::nullopt, body));
}

QString invoicePayment(AppWorld& w) {
  std::shared_ptr<InvoiceDetailNotifier> detail = w.container->read(invoiceDetailProvider, QStringLiteral("inv-1"));
  w.server.setLoseAllAnswers(true);
  return failureText(detail->recordPayment(
      PaymentRequest{.invoiceId = QStringLiteral("inv-1"), .amount = 5000, .method = QStringLiteral("cash")}));
}

QString invoiceIssue(AppWorld& w) {
  // The invoice detail for "inv-1" is read before answers are dropped, as in the payment row
  // above.
  std::shared_ptr<InvoiceDetailNotifier> detail = w.container->read(invoiceDetailProvider, QStringLiteral("inv-1"));
  w.server.setLoseAllAnswers(true);
  return failureText(detail->issueInvoice());
}

// The sign-up keeps its failure in its state, as the owner step shows it.
QString signUp(AppWorld& w) {
  RegistrationFlowNotifier& flow = w.container->read(registrationFlowProvider);
  flow.setPhone(QStringLiteral("0787 654 321"));
  // Both OTP steps must succeed while answers still arrive; if either returns false, the row gives
  // a marker instead of the text.
  if (!awaitTask(flow.requestOtp()) || !awaitTask(flow.verifyOtp(QString::fromLatin1(DemoStore::registrationCode))))
    return QStringLiteral("<no verified number>");
  flow.setBusiness(QStringLiteral("Duka la Neema"), QStringLiteral("retail_shop"), std::nullopt,
                   QStringLiteral("arusha"));
  flow.setOwner(QStringLiteral("Neema Mushi"), QStringLiteral("siri-1234"), QStringLiteral("siri-1234"),
                QStringLiteral("friend_family"), std::nullopt);
  w.server.setLoseAllAnswers(true);
  // A true result from submit means it did not fail, so the row reports that rather than a state
  // text.
  if (awaitTask(flow.submit())) return QStringLiteral("<no failure>");
  // When the state holds no errorMessage, the row gives "<no text>" so the comparison shows what
  // was missing.
  return flow.state().errorMessage.value_or(QStringLiteral("<no text>"));
}

}  // namespace

// Lets QTest::addColumn<LostWrite> and QFETCH carry the std::function through QVariant.
Q_DECLARE_METATYPE(LostWrite)

// A write whose connection closes before the answer reads the same, whichever screen sent it.
class LostAnswerTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void oneTextForEveryLostAnswer_data() {
    QTest::addColumn<LostWrite>("write");
    QTest::newRow("product category") << LostWrite(productCategory);
    QTest::newRow("staff invitation") << LostWrite(staffInvitation);
    QTest::newRow("branch") << LostWrite(branch);
    QTest::newRow("sign-up") << LostWrite(signUp);
    QTest::newRow("expense category") << LostWrite(expenseCategory);
    QTest::newRow("expense delete") << LostWrite(expenseDelete);
    QTest::newRow("tax rate") << LostWrite(taxRate);
    QTest::newRow("invoice payment") << LostWrite(invoicePayment);
    QTest::newRow("invoice issue") << LostWrite(invoiceIssue);
  }
  void oneTextForEveryLostAnswer() {
    QFETCH(LostWrite, write);
    // Each row gets a fresh world with its demo routes on, signed in as the demo owner, so no
    // state carries over between rows.
    AppWorld w(AppWorld::Options{.demoRoutes = true});
    w.signInAsDemoOwner();
    QCOMPARE(write(w), kLostAnswerText);
  }
};

ZORVEK_TEST(LostAnswerTextsTest);
#include "test_lost_answer_texts.moc"
