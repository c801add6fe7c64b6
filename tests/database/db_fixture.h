#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "database/app_database.h"
#include "support/await_task.h"
#include "support/test_env.h"

// A database on a fresh temporary file, plus helpers to await its tasks and to look at the file
// directly with a second connection.
struct DbFixture {
  TempDir dir;
  QString path = dir.file(QStringLiteral("zorvek.db"));
  std::unique_ptr<AppDatabase> db = std::make_unique<AppDatabase>(path);

  // Awaits a task; a failure of the task is rethrown here.
  template <class T>
  static T await(QCoro::Task<T>&& task) {
    return awaitTask(std::move(task));
  }
  template <class T>
  static T await(ServerCall<T>&& call) {
    return await(std::move(call).unguarded());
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
