#include "services/reply_watch.h"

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
  connect(reply, &QNetworkReply::readyRead, this, &ReplyWatch::answerExpected);
  connect(reply, &QNetworkReply::finished, this, &ReplyWatch::finish);
  connect_.start(static_cast<int>(connectTimeout.count()));
}

void ReplyWatch::answerExpected() {
  connect_.stop();
  receive_.start(receiveMs_);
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
