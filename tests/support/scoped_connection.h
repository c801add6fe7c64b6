#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

// A connection that ends with the scope holding it. A slot that captures locals by reference must
// not outlive them: a notifier may still change while the world that owns it is torn down.
// Declared after the locals it captures, it goes before them.
class ScopedConnection {
 public:
  explicit ScopedConnection(QMetaObject::Connection connection) : connection_(std::move(connection)) {}
  ~ScopedConnection() { QObject::disconnect(connection_); }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;

 private:
  QMetaObject::Connection connection_;
};
