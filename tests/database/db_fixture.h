#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "database/app_database.h"
#include "support/test_env.h"

namespace db_test {
// QCoro::waitFor never returns when the task throws, so catch inside and rethrow outside.
template <class T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* result, std::exception_ptr* error) {
  try {
    result->emplace(co_await std::move(task));
  } catch (...) {
    *error = std::current_exception();
  }
}
inline QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr* error) {
  try {
    co_await std::move(task);
  } catch (...) {
    *error = std::current_exception();
  }
}
}  // namespace db_test

// A database on a fresh temporary file, plus helpers to await its tasks and to look at the file
// directly with a second connection.
struct DbFixture {
  TempDir dir;
  QString path = dir.file(QStringLiteral("zorvek.db"));
  std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(path);

  template <class T>
  static T await(QCoro::Task<T>&& task) {
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(db_test::capture(std::move(task), &result, &error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
  static void await(QCoro::Task<void>&& task) {
    std::exception_ptr error;
    QCoro::waitFor(db_test::capture(std::move(task), &error));
    if (error) std::rethrow_exception(error);
  }

  // Runs raw SQL on the worker's connection.
  void exec(const std::string& sql) {
    await(db->run([sql](DbJobContext& c) { c.db.exec(sql); }));
  }
  qint64 scalar(const std::string& sql) {
    return await(db->run([sql](DbJobContext& c) -> qint64 { return c.db.execAndGet(sql).getInt64(); }));
  }
  QString text(const std::string& sql) {
    return await(db->run([sql](DbJobContext& c) { return QString::fromStdString(c.db.execAndGet(sql).getString()); }));
  }
};

// Local time in the test zone (Africa/Dar_es_Salaam).
inline QDateTime localTime(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}
