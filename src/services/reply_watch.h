#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

#include "utils/api_exception.h"

// Watches one reply of ApiClient: our own connect and receive time-outs, and the end of the
// reply, told by `done()` exactly once. The connect timer runs until the request has gone out
// (or anything came back); then the receive timer runs and restarts with every piece of the
// answer. A time-out notes its kind, tells `done()` and aborts the reply. Sending a body has no
// time limit.
class ReplyWatch : public QObject {
  Q_OBJECT
 public:
  ReplyWatch(QNetworkReply* reply, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout);

  // Set when the reply did not end by itself.
  std::optional<ApiErrorKind> stoppedAs() const { return stoppedAs_; }
  bool isDone() const { return done_; }

 signals:
  void done();

 private:
  void answerExpected();
  void stop(ApiErrorKind kind);
  void finish();

  QPointer<QNetworkReply> reply_;
  int receiveMs_;
  QTimer connect_;
  QTimer receive_;
  std::optional<ApiErrorKind> stoppedAs_;
  bool done_ = false;
};
