#pragma once

// A watched query: runs its query (as a job on the database worker) when made, and again after
// every committed write to one of its tables, and publishes the result.
//
//   std::unique_ptr<Watch<std::vector<LocalProduct>>> products = inventoryDao.watchAllProducts();
//   connect(products.get(), &WatchBase::changed, this, [this, w = products.get()] {
//     if (w->hasValue()) render(w->value());   // w->error() holds the text of a failed run
//   });
//
// Destroying the watch disconnects it; a run still on the worker is then dropped unseen.

#include "platform/database_worker.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class WatchBase : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  bool hasValue() const { return hasValue_; }
  const std::optional<QString>& error() const { return error_; }
  // Number of results published so far (first value included).
  int emissions() const { return emissions_; }

 signals:
  void changed();

 protected:
  bool hasValue_ = false;
  std::optional<QString> error_;
  int emissions_ = 0;
};

template <class T>
class Watch : public WatchBase {
 public:
  using Query = std::function<T(DbJobContext&)>;

  Watch(DatabaseWorker& worker, QSet<QString> tables, Query query, QObject* parent = nullptr)
      : WatchBase(parent), worker_(worker), tables_(std::move(tables)), query_(std::move(query)) {
    connect(&worker_, &DatabaseWorker::tablesChanged, this, [this](const QSet<QString>& changed) {
      if (changed.intersects(tables_)) start();
    });
    start();
  }

  const T& value() const { return value_; }
  // Runs the query again although no table changed (for a query that reads the clock).
  void refresh() { start(); }

 private:
  // One run at a time; changes that arrive meanwhile ask for exactly one more run.
  void start() {
    if (running_) {
      again_ = true;
      return;
    }
    running_ = true;
    auto result = std::make_shared<std::optional<T>>();
    // A refresh waits in the background lane: writes queued meanwhile go first.
    worker_.submit([query = query_, result](DbJobContext& c) { result->emplace(query(c)); }, this,
                   [this, result](std::exception_ptr error) { finish(std::move(*result), error); },
                   DatabaseWorker::Lane::Background);
  }

  void finish(std::optional<T> result, std::exception_ptr error) {
    running_ = false;
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        error_ = QString::fromUtf8(e.what());
      } catch (...) {
        error_ = QStringLiteral("Unknown database error");
      }
    } else {
      value_ = std::move(*result);
      hasValue_ = true;
      error_.reset();
    }
    ++emissions_;
    emit changed();
    if (again_) {
      again_ = false;
      start();
    }
  }

  DatabaseWorker& worker_;
  QSet<QString> tables_;
  Query query_;
  T value_{};
  bool running_ = false;
  bool again_ = false;
};
