/*
 * Puts the two failure texts of the app's own causes into the current language: the message must
 * equal the source text exactly, and l.text picks it or the Swahili text.
 */
#include "l10n/own_failure_text.h"

#include "l10n/app_localizations.h"
#include "utils/api_error.h"
#include "utils/unreadable_answer.h"

QString ownFailureText(const AppLocalizations& l, const QString& message) {
  if (message == ApiError::busyFileText())
    return l.text(message, QStringLiteral("Haijahifadhiwa: programu nyingine inatumia faili la data la programu hii. "
                                          "Subiri kidogo, kisha ujaribu tena."));
  if (message == unreadableAnswerText())
    return l.text(message, QStringLiteral("Jibu la seva halikuweza kusomwa. Tafadhali jaribu tena baadaye."));
  return message;
}
