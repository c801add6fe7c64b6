#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

class ApiException;

// The failure of a business service (sales, expenses, reports, inventory) with its user text.
class ServiceException : public std::runtime_error {
 public:
  // A failure after the server answered (another success status, a refusal read elsewhere).
  explicit ServiceException(const QString& text) : ServiceException(text, true) {}
  // A failed request, with whether the server answered it at all.
  ServiceException(const QString& text, const ApiException& cause);
  const QString& text() const { return text_; }
  // False when no answer came (time-out, no connection, cancelled): a write may have been
  // stored all the same.
  bool answered() const { return answered_; }
  // The status of the server's answer; 0 when it did not answer or the status is not known.
  int status() const { return status_; }

 private:
  ServiceException(const QString& text, bool answered, int status = 0)
      : std::runtime_error(text.toStdString()), text_(text), answered_(answered), status_(status) {}

  QString text_;
  bool answered_ = true;
  int status_ = 0;
};

// Whether `failure` is a request that got no answer from the server, so that whatever it asked
// for may or may not have happened there. Any other failure (an answer with a status, a body
// that does not read) is false.
bool failedWithoutAnswer(std::exception_ptr failure);
// The status of the server's answer to the failed request; 0 when it did not answer or the
// failure is not a request's.
int answeredStatus(std::exception_ptr failure);

// The reason phrase of an HTTP status ("OK", "No Content", "Not Found"); empty when unknown.
QString httpStatusText(int status);

// The text of an HTTP client error as the sales and accounting services build it: the error
// body's "message" (then "detail" when `withDetail`) or "error_code", else the status text or
// "Unknown error"; without an answer ApiError::message's text for its kind ("Unable to connect.
// Check your internet connection." for a connection lost before the answer).
QString serviceErrorText(const ApiException& error, bool withDetail);
