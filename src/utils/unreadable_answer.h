#pragma once

#include <QString>

// What a person is told of a server answer that does not read as the record it should be (a
// record reader's type error, JsonTypeError): the reader's own text names keys and types, words
// for a developer and the log.
inline QString unreadableAnswerText() {
  return QStringLiteral("The server's answer could not be read. Please try again later.");
}
