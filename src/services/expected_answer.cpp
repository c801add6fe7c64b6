#include "services/expected_answer.h"

#include <QUrl>

#include "services/service_error.h"

namespace answer {

QCoro::Task<QJsonValue> expect(QCoro::Task<ApiResponse> request, int expected, QString failure, int orExpected) {
  ApiResponse reply;
  try {
    reply = co_await std::move(request);
  } catch (const ApiException& e) {
    throw ServiceException(serviceErrorText(e, true), e);
  }
  if (reply.statusCode != expected && (orExpected == 0 || reply.statusCode != orExpected))
    throw ServiceException(failure);
  co_return reply.data;
}

QString segment(const QString& id) { return QString::fromUtf8(QUrl::toPercentEncoding(id)); }

}  // namespace answer
