#pragma once

#include <QObject>

#include <any>

// Completed once with the value a page or sheet was closed with (empty when it was removed
// without one); whoever opened it awaits `completed`.
class PopCompletion : public QObject {
  Q_OBJECT
 public:
  void complete(std::any value) {
    if (done_) return;
    done_ = true;
    value_ = std::move(value);
    emit completed();
  }
  bool isDone() const { return done_; }
  const std::any& value() const { return value_; }

 signals:
  void completed();

 private:
  bool done_ = false;
  std::any value_;
};
