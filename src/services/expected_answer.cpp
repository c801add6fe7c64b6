/*
 * Wraps a pending API request so that a failed request or an unwanted success status becomes a
 * ServiceException, and otherwise yields the reply. expect first awaits the request and maps any
 * ApiException through refusalText, as Expected::refusal chooses. It then compares the reply's
 * status against status and orStatus. orFail only maps the exception and returns the whole reply
 * unchecked.
 */
#include "services/expected_answer.h"

#include <stdexcept>

#include "services/service_error.h"
#include "utils/api_error.h"

namespace answer {

namespace {

// Picks the exception text for a failed request; the return after the switch covers a refusal
// value outside the three enumerators.
QString refusalText(const ApiException& e, const Expected& expected) {
  switch (expected.refusal) {
    case Refusal::serverText:
      return serviceErrorText(e, true);
    case Refusal::serverTextNoDetail:
      return serviceErrorText(e, false);
    case Refusal::apiMessage:
      // An empty fallback calls ApiError::message's one-argument form rather than passing an empty
      // text.
      return expected.fallback.isEmpty() ? ApiError::message(e) : ApiError::message(e, expected.fallback);
  }
  return serviceErrorText(e, true);
}

}  // namespace

QCoro::Task<QJsonValue> expect(QCoro::Task<ApiResponse> request, Expected expected) {
  ApiResponse reply;
  try {
    reply = co_await std::move(request);
  } catch (const ApiException& e) {
    // The ApiException goes into the ServiceException along with the chosen text.
    throw ServiceException(refusalText(e, expected), e);
  }
  // A status of 0 accepts any reply that arrived. For example, with status 200 and orStatus 204, a
  // 204 passes and a 201 fails.
  const bool wanted = expected.status == 0 || reply.statusCode == expected.status ||
                      (expected.orStatus != 0 && reply.statusCode == expected.orStatus);
  if (!wanted) {
    if (!expected.namesStatus) throw ServiceException(expected.failure);
    const QString phrase = httpStatusText(reply.statusCode);
    // With namesStatus, the reason phrase follows failure directly, as in "Failed to load product:
    // No Content"; a code with no phrase gets unnamedStatus instead.
    throw ServiceException(expected.failure + (phrase.isEmpty() ? expected.unnamedStatus : phrase));
  }
  co_return reply.data;
}

// Keeps the default serverText refusal and no status naming.
QCoro::Task<QJsonValue> expect(QCoro::Task<ApiResponse> request, int expected, QString failure, int orExpected) {
  return expect(std::move(request),
                Expected{.status = expected, .orStatus = orExpected, .failure = std::move(failure)});
}

QCoro::Task<ApiResponse> orFail(QCoro::Task<ApiResponse> request, QString fallback) {
  try {
    co_return co_await std::move(request);
  } catch (const ApiException& e) {
    // A ServiceException keeps whether the server answered: a create whose answer was lost may
    // have been stored, and its caller keeps the create's idempotency key for the next press.
    throw ServiceException(ApiError::message(e, fallback), e);
  }
}

}  // namespace answer
