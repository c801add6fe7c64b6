/*
 * Checks how ApiError::message turns a thrown value into text for a person, using one data-driven
 * slot over many rows. Each row stores a Thrower, a callable that throws. capture runs it and
 * keeps the exception_ptr, which ApiError::message then reads together with a fallback string. The
 * rows cover transport kinds with fixed texts, server answers read by status and body, thrown
 * std::runtime_error and QString texts, a JsonTypeError and an int. defaultFallback checks the
 * text used when no fallback is passed.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <functional>
#include <stdexcept>

#include "utils/api_exception.h"
#include "support/test_registry.h"
#include "utils/api_error.h"
#include "utils/json_reader.h"

namespace {

using Thrower = std::function<void()>;

// Builds a thrower for a server answer: an ApiException of kind badResponse whose ApiResponse
// carries the status and body, with its two trailing fields left empty. The default message looks
// like a status dump, which the rows expect to give way to the fallback when the body offers
// nothing.
Thrower answer(int status, const QJsonValue& body, const QString& message = "The request returned an invalid status code of 400.") {
  return [=] { throw ApiException(ApiErrorKind::badResponse, message, ApiResponse{status, body, {}, {}}); };
}

// Builds a thrower for a transport failure with no response attached; the rows expect the kind
// alone to pick the text, except for kind other, where the message is used.
Thrower transport(ApiErrorKind kind, const QString& message = "Connection refused") {
  return [=] { throw ApiException(kind, message); };
}

// Runs the thrower and returns what it threw as an exception_ptr, so int, QString and exception
// types all reach ApiError::message through one path; a thrower that returns normally yields a
// null pointer.
std::exception_ptr capture(const Thrower& thrower) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return {};
}

}  // namespace

// Registers Thrower as a metatype so it can be stored in a QTest data column.
Q_DECLARE_METATYPE(Thrower)

class ApiErrorTest : public QObject {
  Q_OBJECT
 private slots:
  void message_data() {
    QTest::addColumn<Thrower>("thrower");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");
    // fb is a marker: a row that expects it proves the message was rejected and the fallback
    // chosen.
    const QString fb = "Failed to load";
    const QString timedOut = "Request timed out. Check your connection and try again.";

    // The time-out kinds share one text and ignore both the fallback and the message.
    QTest::newRow("connect time-out ignores fallback") << transport(ApiErrorKind::connectTimeout) << fb << timedOut;
    QTest::newRow("receive time-out") << transport(ApiErrorKind::receiveTimeout) << fb << timedOut;
    QTest::newRow("send time-out") << transport(ApiErrorKind::sendTimeout) << fb << timedOut;
    QTest::newRow("bad certificate") << transport(ApiErrorKind::badCertificate) << fb
                                     << "Secure connection failed. Please try again later.";
    QTest::newRow("cancelled") << transport(ApiErrorKind::cancelled) << fb << "Request cancelled.";
    QTest::newRow("connection error") << transport(ApiErrorKind::connectionError) << fb
                                      << "Unable to connect. Check your internet connection.";
    // For kind other the message is trimmed and shown, unless it carries a URL, in which case the
    // fallback wins.
    QTest::newRow("other kind, plain message") << transport(ApiErrorKind::other, " Proxy said no ") << fb << "Proxy said no";
    QTest::newRow("other kind, url dump") << transport(ApiErrorKind::other, "Error transferring http://h/api/v1/x") << fb << fb;

    // A detail list of objects gives one line per msg, joined with a newline; loc is not shown.
    QJsonArray twoDetails{QJsonObject{{"msg", "Name is required"}, {"loc", "name"}}, QJsonObject{{"msg", "Price too low"}}};
    QTest::newRow("422 validation list") << answer(422, QJsonObject{{"detail", twoDetails}}) << fb
                                         << "Name is required\nPrice too low";
    QTest::newRow("400 detail text trimmed") << answer(400, QJsonObject{{"detail", "  Stock too low  "}}) << fb << "Stock too low";
    // With a null body a plain message is shown, but the status-code dump gives way to the
    // fallback.
    QTest::newRow("400 empty body, own message") << answer(400, QJsonValue::Null, "Bad request from proxy") << fb
                                                 << "Bad request from proxy";
    QTest::newRow("400 empty body, dump message") << answer(400, QJsonValue::Null) << fb << fb;
    // An empty detail string still keeps the message key from being read, so the 404 status text
    // is used.
    QTest::newRow("404 empty detail ignores message")
        << answer(404, QJsonObject{{"detail", ""}, {"message", "Other"}}) << fb << "The requested item was not found.";
    QTest::newRow("404 message when no detail") << answer(404, QJsonObject{{"message", "No such product"}}) << fb
                                                << "No such product";
    // error_code is read when the body has neither detail nor message.
    QTest::newRow("error_code last") << answer(400, QJsonObject{{"error_code", "rate_limited"}}) << fb << "rate_limited";
    // A string body is trimmed and shown as it is, even when it is markup.
    QTest::newRow("502 html page taken whole") << answer(502, QJsonValue(" <html>Bad gateway</html> ")) << fb
                                               << "<html>Bad gateway</html>";
    // With no body, these statuses map to fixed texts rather than to the fallback.
    QTest::newRow("502 no body") << answer(502, QJsonValue::Null) << fb << "Server error. Please try again shortly.";
    QTest::newRow("401 no body") << answer(401, QJsonValue::Null) << fb << "Invalid credentials. Please try again.";
    QTest::newRow("403 no body") << answer(403, QJsonValue::Null) << fb << "You do not have permission to do that.";
    QTest::newRow("409 no body") << answer(409, QJsonValue::Null) << fb << "This conflicts with existing data.";
    QTest::newRow("422 no body") << answer(422, QJsonValue::Null) << fb << "Please check your input and try again.";
    // An empty detail list yields its JSON text "[]" rather than a status text.
    QTest::newRow("empty detail array") << answer(400, QJsonObject{{"detail", QJsonArray{}}}) << fb << "[]";
    // A list whose items carry no msg gives no lines, so the 409 status text is used.
    QTest::newRow("detail array without lines") << answer(409, QJsonObject{{"detail", QJsonArray{QJsonObject{}, 3}}}) << fb
                                                << "This conflicts with existing data.";
    QTest::newRow("detail object msg") << answer(400, QJsonObject{{"detail", QJsonObject{{"msg", " Too many "}}}}) << fb
                                       << "Too many";
    QTest::newRow("detail object without text") << answer(404, QJsonObject{{"detail", QJsonObject{{"code", "x"}}}}) << fb
                                                << "The requested item was not found.";
    // Scalar details are written as text, so 42 and false show as such.
    QTest::newRow("detail number") << answer(400, QJsonObject{{"detail", 42}}) << fb << "42";
    QTest::newRow("detail boolean") << answer(400, QJsonObject{{"detail", false}}) << fb << "false";

    // A thrown runtime_error loses its "Exception: " prefix; a one-level {detail: ...} literal
    // gives its inner text, while a nested one is shown from its outer braces.
    QTest::newRow("exception map literal") << Thrower([] { throw std::runtime_error("Exception: {detail: Invalid credentials}"); })
                                           << fb << "Invalid credentials";
    QTest::newRow("exception nested map literal")
        << Thrower([] { throw std::runtime_error("Exception: {detail: {detail: x}}"); }) << fb << "{detail: {detail: x}}";
    // A text containing a URL, the word null, or nothing after the prefix falls back.
    QTest::newRow("exception with url") << Thrower([] { throw std::runtime_error("http://host/api/v1/sales failed"); }) << fb
                                        << fb;
    QTest::newRow("exception text") << Thrower([] { throw std::runtime_error(" Failed to load staff "); }) << fb
                                    << "Failed to load staff";
    QTest::newRow("exception null") << Thrower([] { throw std::runtime_error("null"); }) << fb << fb;
    QTest::newRow("exception empty") << Thrower([] { throw std::runtime_error("Exception: "); }) << fb << fb;
    QTest::newRow("plain text thrown") << Thrower([] { throw QString("  Out of stock  "); }) << fb << "Out of stock";
    QTest::newRow("plain text with prefix") << Thrower([] { throw QString("Exception: Oops"); }) << fb << "Oops";
    // Status-line and uri= dumps count as technical texts and fall back.
    QTest::newRow("status line dump") << Thrower([] { throw QString("got status code of 500"); }) << fb << fb;
    QTest::newRow("uri dump") << Thrower([] { throw QString("SocketException: refused, uri=http://x"); }) << fb << fb;
    // A reader's text names keys and types: a person is told the answer did not read.
    QTest::newRow("type error in the app's words")
        << Thrower([] { throw JsonTypeError("Invoice.amount_due: expected number, got nothing"); }) << fb
        << "The server's answer could not be read. Please try again later.";
    // A thrown value of a type that is not handled gives the fallback.
    QTest::newRow("unknown thrown value") << Thrower([] { throw 42; }) << fb << fb;
  }
  void message() {
    QFETCH(Thrower, thrower);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    // The produced text must match the row's expected text exactly.
    QCOMPARE(ApiError::message(capture(thrower), fallback), expected);
  }

  void defaultFallback() {
    // With the fallback argument left out, an other-kind error with an empty message gives the
    // built-in default text.
    QCOMPARE(ApiError::message(capture(transport(ApiErrorKind::other, ""))), QString("Something went wrong. Please try again."));
  }
};

ZORVEK_TEST(ApiErrorTest);
#include "test_api_error.moc"
