#pragma once

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include "services/api_client.h"
#include "utils/json_reader.h"

// What the accounting and report services share: each call expects one success status (two for a
// delete) and reads records out of the answer.
namespace answer {

// The answer's body when it came with `expected` (or `orExpected`, when not 0). An HTTP client
// error fails with the server's text (serviceErrorText with "detail"), another success status
// with `failure`; both as ServiceException.
QCoro::Task<QJsonValue> expect(QCoro::Task<ApiResponse> request, int expected, QString failure, int orExpected = 0);

// `id` as one percent-encoded path segment.
QString segment(const QString& id);

// The records of the body's "items" list, in order. A body that is not an object, a missing
// "items" or one element that does not read fails the whole list (JsonTypeError).
template <class Record>
QList<Record> itemsOf(const QJsonValue& body, const char* where) {
  const QJsonArray items = json::requireArray(json::asObject(body, where), QStringLiteral("items"), where);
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
