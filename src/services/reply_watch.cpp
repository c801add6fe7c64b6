#include "services/reply_watch.h"

#include <algorithm>
#include <limits>
#include <utility>

ReplyWatch::ReplyWatch(QNetworkReply* reply, std::chrono::milliseconds connectTimeout,
                       std::chrono::milliseconds receiveTimeout)
    : reply_(reply), receiveMs_(static_cast<int>(receiveTimeout.count())) {
  connect_.setSingleShot(true);
  receive_.setSingleShot(true);
  connect(&connect_, &QTimer::timeout, this, [this] { stop(ApiErrorKind::connectTimeout); });
  connect(&receive_, &QTimer::timeout, this, [this] { stop(ApiErrorKind::receiveTimeout); });
  connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
    if (sent > 0) connect_.stop();
  });
  connect(reply, &QNetworkReply::requestSent, this, &ReplyWatch::answerExpected);
  connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWatch::answerExpected);
  connect(reply, &QNetworkReply::readyRead, this, [this] {
    answerExpected();
    drainInTurns();
  });
  connect(reply, &QNetworkReply::finished, this, [this] {
    // The answer is all here: no time-out applies to reading what is left of it.
    replyFinished_ = true;
    connect_.stop();
    receive_.stop();
    drainInTurns();
  });
  connect_.start(static_cast<int>(connectTimeout.count()));
}

void ReplyWatch::answerExpected() {
  connect_.stop();
  receive_.start(receiveMs_);
}

bool ReplyWatch::drain(qint64 most) {
  if (!reply_) return false;
  if (!reserved_) {
    // Room for the declared length at once: growing by doubling would copy a large answer again
    // and again. An absurd length is not trusted with memory up front.
    reserved_ = true;
    constexpr qint64 kMostReserved = 64 * 1024 * 1024;
    bool known = false;
    const qint64 declared = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    if (known && declared > 0 && declared <= kMostReserved) body_.reserve(declared);
  }
  const qint64 available = reply_->bytesAvailable();
  if (available <= 0) return false;
  const qint64 wanted = std::min(available, most);
  const qsizetype at = body_.size();
  body_.resize(at + wanted);
  const qint64 read = reply_->read(body_.data() + at, wanted);
  body_.resize(at + std::max<qint64>(read, 0));
  return read > 0 && reply_->bytesAvailable() > 0;
}

void ReplyWatch::drainInTurns() {
  if (done_) return;
  if (drain(kSliceBytes)) {
    // More is waiting (Qt hands over what piled up while the loop was busy in one go): the rest
    // is read in later turns of the loop, so no turn copies megabytes.
    if (drainPending_) return;
    drainPending_ = true;
    QTimer::singleShot(0, this, [this] {
      drainPending_ = false;
      drainInTurns();
    });
    return;
  }
  if (replyFinished_ && !drainPending_) finish();
}

QByteArray ReplyWatch::takeBody() {
  drain(std::numeric_limits<qint64>::max());
  reserved_ = false;
  return std::exchange(body_, QByteArray());
}

void ReplyWatch::stop(ApiErrorKind kind) {
  if (done_) return;
  stoppedAs_ = kind;
  finish();
  if (reply_ && !reply_->isFinished()) {
    reply_->disconnect(this);
    reply_->abort();
  }
}

void ReplyWatch::finish() {
  if (done_) return;
  done_ = true;
  connect_.stop();
  receive_.stop();
  emit done();
}
