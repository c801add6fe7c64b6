#include "services/audit_log_service.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>
#include <utility>

#include "services/expected_answer.h"
#include "utils/path_segment.h"

namespace {

const QString kFallback = QStringLiteral("Network error");

// An answer this long is read on a pool thread, as the client decodes it: a field may hold a
// megabyte of text, and reading it in place held the window.
constexpr qsizetype kReadAsideFrom = 256 * 1024;

// `read(body)`, on a pool thread when the body is long; its exception reaches the caller unchanged.
template <class T>
QCoro::Task<T> readAnswer(QByteArray body, T (*read)(const QByteArray&)) {
  if (body.size() < kReadAsideFrom) co_return read(body);
  using Outcome = std::pair<std::optional<T>, std::exception_ptr>;
  QFuture<Outcome> reading = QtConcurrent::run([body = std::move(body), read]() -> Outcome {
    try {
      return {read(body), nullptr};
    } catch (...) {
      return {std::nullopt, std::current_exception()};
    }
  });
  Outcome outcome = co_await std::move(reading);
  if (outcome.second) std::rethrow_exception(outcome.second);
  co_return std::move(*outcome.first);
}

// Read from the bytes: the change maps keep the server's key order.
AuditLogPage readPage(const QByteArray& body) { return AuditLogPage::fromJson(OrderedJson::parse(body)); }
AuditLog readEntry(const QByteArray& body) { return AuditLog::fromJson(OrderedJson::parse(body)); }

QString utcText(const QDateTime& time) { return time.toUTC().toString(Qt::ISODateWithMs); }

}  // namespace

AuditLogService::AuditLogService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QueryParams AuditLogService::query(const std::optional<QString>& action, const std::optional<QDateTime>& startDate,
                                   const std::optional<QDateTime>& endDate, int skip) {
  QueryParams query;
  query.append({QStringLiteral("skip"), QString::number(skip)});
  query.append({QStringLiteral("limit"), QString::number(pageSize)});
  if (action && !action->isEmpty()) query.append({QStringLiteral("action"), *action});
  if (startDate) query.append({QStringLiteral("start_date"), utcText(*startDate)});
  if (endDate) query.append({QStringLiteral("end_date"), utcText(*endDate)});
  return query;
}

ServerCall<AuditLogPage> AuditLogService::list(std::optional<QString> action, std::optional<QDateTime> startDate,
                                                std::optional<QDateTime> endDate, int skip) {
  auto request = answer::orFail(client_->get(QStringLiteral("/audit-logs"), query(action, startDate, endDate, skip)),
                                kFallback);
  const ApiResponse reply = co_await std::move(request);
  auto reading = readAnswer(reply.body, readPage);
  co_return co_await std::move(reading);
}

ServerCall<AuditLog> AuditLogService::get(QString id) {
  auto request = answer::orFail(client_->get(QStringLiteral("/audit-logs/") + pathSegment(id)), kFallback);
  const ApiResponse reply = co_await std::move(request);
  auto reading = readAnswer(reply.body, readEntry);
  co_return co_await std::move(reading);
}
