#pragma once

#include <QString>

#include <exception>

#include "services/service_error.h"

class ApiException;

// The failure of a business registration (an owner's own sign-up, or an agent's for an owner),
// with what kind of refusal it was. A refusal that a registration already stored would explain
// matters after a lost answer: the first try may have created the business and spent its
// verification, so the same sign-up pressed again is refused although it succeeded.
class RegistrationException : public ServiceException {
 public:
  enum class Refusal {
    other,              // no answer, or refused for another reason
    verification,       // the verification is missing, expired or already spent
    alreadyRegistered,  // the contact already has an account (409)
  };

  RegistrationException(const QString& text, const ApiException& cause);
  Refusal refusal() const { return refusal_; }

 private:
  Refusal refusal_;
};

// The kind of refusal `failure` is: `other` for anything but a refused registration.
RegistrationException::Refusal registrationRefusal(std::exception_ptr failure);

// Whether a registration refused with `failure` may have been stored by an earlier one of the
// same business (one whose window closed while it ran, or this one pressed before its answer was
// lost), so that its owner signs in rather than registering again: refused because its contact
// already has an account, whatever came before, or for its spent verification once an answer of
// this registration was lost (`answerLost`).
bool mayAlreadyBeRegistered(std::exception_ptr failure, bool answerLost);
