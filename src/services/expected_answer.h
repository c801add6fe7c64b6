#pragma once

// The one check of an HTTP answer for the feature services: each call expects a success status
// (two for a delete), turns a failed request into the service's user text, and reads records out
// of the answer.
//
//   auto request = answer::expect(client_->get(path), 200, QStringLiteral("Failed to fetch invoices"));
//   co_return answer::itemsOf<Invoice>(co_await std::move(request), "Invoice list");

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "services/api_client.h"
#include "utils/json_reader.h"

namespace answer {

// How a request that failed (ApiException) reads as the ServiceException's text.
enum class Refusal {
  serverText,          // serviceErrorText with "detail": the body's "message", "detail", "error_code"
  serverTextNoDetail,  // serviceErrorText without "detail"
  apiMessage,          // ApiError::message, with `Expected::fallback` when set
};

struct Expected {
  int status = 0;    // the success status expected; 0 takes any success
  int orStatus = 0;  // a second one accepted (a delete's 204), 0 for none
  QString failure{};  // the text of another success status
  // `failure` followed by the status's reason phrase, or by `unnamedStatus` when it has none.
  bool namesStatus = false;
  QString unnamedStatus{};
  Refusal refusal = Refusal::serverText;
  QString fallback{};  // for Refusal::apiMessage
};

// The answer's body when it came as expected; otherwise fails with a ServiceException.
QCoro::Task<QJsonValue> expect(QCoro::Task<ApiResponse> request, Expected expected);

// The accounting form: `expected` (or `orExpected`, when not 0); a client error fails with the
// server's text (with "detail"), another success status with `failure`.
QCoro::Task<QJsonValue> expect(QCoro::Task<ApiResponse> request, int expected, QString failure, int orExpected = 0);

// The answer of a request, or a ServiceException (a std::runtime_error that tells whether the
// server answered) with ApiError::message of its failure
// (`fallback` when it has no text of its own). No status is checked.
QCoro::Task<ApiResponse> orFail(QCoro::Task<ApiResponse> request, QString fallback);

// What itemsOf does with a body whose "items" is missing or null.
enum class MissingItems { fail, areNone };

// The records of the body's "items" list, in order. A body that is not an object, a missing
// "items" (unless `missing` is areNone) or one element that does not read fails the whole list
// (JsonTypeError).
template <class Record>
QList<Record> itemsOf(const QJsonValue& body, const char* where, MissingItems missing = MissingItems::fail) {
  const QJsonObject object = json::asObject(body, where);
  const QJsonArray items = missing == MissingItems::fail
                               ? json::requireArray(object, QStringLiteral("items"), where)
                               : json::optionalArray(object, QStringLiteral("items"), where).value_or(QJsonArray{});
  QList<Record> records;
  records.reserve(items.size());
  for (const QJsonValue& element : items) records << Record::fromJson(json::objectElement(element, where));
  return records;
}

// The record of a body that must be an object.
template <class Record>
Record recordOf(const QJsonValue& body, const char* where) {
  return Record::fromJson(json::asObject(body, where));
}

}  // namespace answer
