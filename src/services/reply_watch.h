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
// time limit. The answer's bytes are taken out of the reply as they come, a bounded slice per
// turn of the event loop, so a large answer is copied in many short steps; `done()` comes once
// the reply has finished and its bytes are all taken.
class ReplyWatch : public QObject {
  Q_OBJECT
 public:
  ReplyWatch(QNetworkReply* reply, std::chrono::milliseconds connectTimeout, std::chrono::milliseconds receiveTimeout);

  // Set when the reply did not end by itself.
  std::optional<ApiErrorKind> stoppedAs() const { return stoppedAs_; }
  bool isDone() const { return done_; }
  // The answer's bytes read so far and whatever the reply still holds; the watch keeps none.
  QByteArray takeBody();

 signals:
  void done();

 private:
  void answerExpected();
  void stop(ApiErrorKind kind);
  void finish();
  // Reads up to `most` bytes of the answer; tells whether more is waiting.
  bool drain(qint64 most);
  void drainInTurns();

  QPointer<QNetworkReply> reply_;
  int receiveMs_;
  QTimer connect_;
  QTimer receive_;
  static constexpr qint64 kSliceBytes = 256 * 1024;
  QByteArray body_;
  bool reserved_ = false;
  bool drainPending_ = false;
  bool replyFinished_ = false;
  std::optional<ApiErrorKind> stoppedAs_;
  bool done_ = false;
};
