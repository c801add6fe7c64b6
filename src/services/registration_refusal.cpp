#include "services/registration_refusal.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "utils/api_exception.h"

namespace {

// The answer's body as text: as it came, or as it was read when the bytes were not kept.
QString bodyText(const ApiResponse& answer) {
  if (!answer.body.isEmpty()) return QString::fromUtf8(answer.body);
  if (answer.data.isString()) return answer.data.toString();
  return QString::fromUtf8(QJsonDocument::fromVariant(answer.data.toVariant()).toJson(QJsonDocument::Compact));
}

RegistrationException::Refusal refusalOf(const ApiException& cause) {
  const int status = cause.statusCode();
  if (status == 409) return RegistrationException::Refusal::alreadyRegistered;
  // Servers word it differently ("Verification is missing or expired.", "Invalid or expired
  // verification token", a code "verification_expired", a missing "verification_token" field):
  // each names the verification somewhere in its body.
  if (status >= 400 && status < 500 && status != 429 && cause.response() &&
      bodyText(*cause.response()).contains(QLatin1String("verification"), Qt::CaseInsensitive))
    return RegistrationException::Refusal::verification;
  return RegistrationException::Refusal::other;
}

}  // namespace

RegistrationException::RegistrationException(const QString& text, const ApiException& cause)
    : ServiceException(text, cause), refusal_(refusalOf(cause)) {}

RegistrationException::Refusal registrationRefusal(std::exception_ptr failure) {
  if (!failure) return RegistrationException::Refusal::other;
  try {
    std::rethrow_exception(failure);
  } catch (const RegistrationException& e) {
    return e.refusal();
  } catch (...) {
    return RegistrationException::Refusal::other;
  }
}

bool mayAlreadyBeRegistered(std::exception_ptr failure, bool answerLost) {
  const RegistrationException::Refusal refusal = registrationRefusal(failure);
  return refusal == RegistrationException::Refusal::alreadyRegistered ||
         (answerLost && refusal == RegistrationException::Refusal::verification);
}
