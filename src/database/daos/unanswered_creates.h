#pragma once

// Server copies that may be a device-made record whose create went out but is not answered yet
// (worker side, inside the caller's job).
//
// The server stores a create under its own id and never hears the device's, so until the
// create's answer names that id, a copy of the record read from the server (a pull, a list's
// read) looks like another record: stored, it would stand beside the device's row and count
// twice. Such a copy waits instead. Once the create completes, the re-key moves the device's row
// to the server's id and the next read stores the copy over it. A copy is only ever put off,
// never dropped: the wait ends with the create (accepted, or taken off the queue).
//
//   deferCopiesOfUnansweredCreates(c, QStringLiteral("service"), "local_services", copies,
//                                  [](const QJsonObject& sent, const LocalServicesCompanion& copy) {
//                                    return sent_fields::sameText(sent, "name", copy.name) &&
//                                           sent_fields::sameMoney(sent, "price", copy.price);
//                                  });

#include "database/daos/rekey.h"
#include "database/tables/table_support.h"
#include "platform/database_worker.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <algorithm>
#include <optional>
#include <vector>

// The bodies of the creates (POST) of `entityType` that a send was begun for and that are not
// completed: the server may hold each of them under an id the device does not know.
std::vector<QJsonObject> unansweredCreateBodies(DbJobContext& c, const QString& entityType);

// Takes out of `copies` those that may be such a create: `table` holds no row of the copy's id,
// and `sameContent(body, copy)` holds for the body of one of the creates. Answers the ids taken
// out (a caller drops what belongs to them, such as an order's lines).
template <class Copy, class SameContent>
QSet<QString> deferCopiesOfUnansweredCreates(DbJobContext& c, const QString& entityType, const char* table,
                                            std::vector<Copy>& copies, SameContent sameContent) {
  QSet<QString> deferred;
  const std::vector<QJsonObject> sent = unansweredCreateBodies(c, entityType);
  if (sent.empty()) return deferred;
  std::erase_if(copies, [&](const Copy& copy) {
    if (!copy.id.present()) return false;
    const bool mayBeSent =
        std::any_of(sent.begin(), sent.end(), [&](const QJsonObject& body) { return sameContent(body, copy); });
    if (!mayBeSent || rekey::exists(c, table, *copy.id)) return false;
    deferred.insert(*copy.id);
    return true;
  });
  return deferred;
}

// Comparisons of a create's body with a server copy's column, as the server keeps the value.
namespace sent_fields {

// The texts, trimmed, are equal; absent, null and empty count as none on either side.
bool sameText(const QJsonObject& sent, const char* key, const Value<QString>& copy);
bool sameText(const QJsonObject& sent, const char* key, const Value<std::optional<QString>>& copy);
// The same, where the body gives a text; a body without one matches any copy (the server fills it).
bool sameTextIfSent(const QJsonObject& sent, const char* key, const Value<QString>& copy);
bool sameTextIfSent(const QJsonObject& sent, const char* key, const Value<std::optional<QString>>& copy);
// The amounts rounded to the cent are equal (a body without one counts as 0).
bool sameMoney(const QJsonObject& sent, const char* key, const Value<double>& copy);
bool sameMoney(double sent, const Value<double>& copy);
// The same second, where both give a time.
bool sameTimeIfBoth(const QJsonObject& sent, const char* key, const Value<std::optional<QDateTime>>& copy);

}  // namespace sent_fields
