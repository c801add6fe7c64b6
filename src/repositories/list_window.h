#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <utility>

// The search and the number of rows a watched list reads again after every write; the screen's
// notifier changes them on the UI thread while the watch reads them on the worker.
class ListWindow {
 public:
  ListWindow(QString search, int limit) : search_(std::move(search)), limit_(limit) {}
  void set(const QString& search, int limit) {
    const QMutexLocker lock(&mutex_);
    search_ = search;
    limit_ = limit;
  }
  std::pair<QString, int> get() const {
    const QMutexLocker lock(&mutex_);
    return {search_, limit_};
  }

 private:
  mutable QMutex mutex_;
  QString search_;
  int limit_;
};
