#pragma once

#include <QString>

#include <stdexcept>

class ApiException;

// The failure of a business service (sales, expenses, reports, inventory) with its user text.
class ServiceException : public std::runtime_error {
 public:
  explicit ServiceException(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
  const QString& text() const { return text_; }

 private:
  QString text_;
};

// The reason phrase of an HTTP status ("OK", "No Content", "Not Found"); empty when unknown.
QString httpStatusText(int status);

// The text of an HTTP client error as the sales and accounting services build it: the error
// body's "message" (then "detail" when `withDetail`) or "error_code", else the status text or
// "Unknown error"; without an answer "Network error: " and the transport description.
QString serviceErrorText(const ApiException& error, bool withDetail);
