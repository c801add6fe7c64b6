#pragma once

// The one path from a create the server answered to the local tables: its record is stored at
// once, so a write made next can name it before the next pull brings it. The server holds the
// record either way, so a failed store is logged (with `what`, an id, never a body) and not
// passed on: the next pull stores it.
//
//   auto storing = repository.upsertCategory(created);
//   auto stored = storeCreated(std::move(storing), QStringLiteral("product category ") + created.id);
//   co_await std::move(stored);   // never throws

#include <QCoroTask>
#include <QString>

QCoro::Task<> storeCreated(QCoro::Task<> storing, QString what);
