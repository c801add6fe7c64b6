#include "services/api_client.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <coroutine>
#include <cstring>
#include <mutex>

#include "config/build_settings.h"
#include "services/reply_watch.h"
#include "services/session_signals.h"

namespace {

Q_LOGGING_CATEGORY(apiLog, "ZorvekApi")

QByteArray encodeQuery(const QueryParams& query) {
  QByteArray out;
  for (const auto& [key, value] : query) {
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(key);
    out += '=';
    out += QUrl::toPercentEncoding(value);
  }
  return out;
}

// The answer with its body decoded as JSON (any value); text that is not JSON stays text, with
// the parser's reason; empty is null.
ApiResponse decodeJson(int status, const QByteArray& body) {
  const QByteArray trimmed = body.trimmed();
  if (trimmed.isEmpty()) return ApiResponse{status, QJsonValue(QJsonValue::Null), {}, {}};
  QJsonParseError error{};
  // An object or a list is parsed as it is; wrapping copies the whole body (megabytes for a pull).
  const bool container = trimmed.front() == '{' || trimmed.front() == '[';
  if (container) {
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error == QJsonParseError::NoError)
      return ApiResponse{status, doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()), {}, {}};
  }
  QJsonParseError wrappedError{};
  const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "]", &wrappedError);
  if (wrappedError.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1)
    return ApiResponse{status, doc.array().at(0), {}, {}};
  // The offset is told in the body as it came (the wrapped text has one byte more in front).
  const QString reason =
      container
          ? QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)
          : QStringLiteral("%1 at offset %2").arg(wrappedError.errorString()).arg(std::max(0, wrappedError.offset - 1));
  return ApiResponse{status, QJsonValue(QString::fromUtf8(body)), reason, {}};
}

// The decoded answer, which keeps the body's bytes too.
ApiResponse decodeAnswer(int status, const QByteArray& body) {
  ApiResponse answer = decodeJson(status, body);
  answer.body = body;
  return answer;
}

// Awaits a pool thread's result and takes it out of its future. A copy left in the future's store
// would be freed with the watcher on this thread, after every other holder let go of it: for a
// parsed pull that is megabytes of JSON values freed in one turn of the event loop.
template <class T>
class TakenResult {
 public:
  explicit TakenResult(QFuture<T> future) : future_(std::move(future)) {}
  bool await_ready() const noexcept { return future_.isFinished(); }
  void await_suspend(std::coroutine_handle<> handle) {
    auto* watcher = new QFutureWatcher<T>();
    QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, handle] {
      watcher->deleteLater();
      handle.resume();
    });
    watcher->setFuture(future_);
  }
  T await_resume() { return future_.takeResult(); }

 private:
  QFuture<T> future_;
};

// A large answer (a pull of thousands of records) is parsed on a pool thread, so the window keeps
// answering meanwhile; a small one is parsed in place.
QCoro::Task<ApiResponse> decodeLargeAnswerAside(int status, QByteArray body) {
  if (body.size() < 256 * 1024) co_return decodeAnswer(status, body);
  TakenResult<ApiResponse> parsed(QtConcurrent::run(decodeAnswer, status, std::move(body)));  // named: g++ 12
  co_return co_await parsed;
}

// The connection failed below HTTP (network and proxy errors). A status may already have
// arrived then, but the answer was cut off: it must not count as an answer.
bool transportBroke(QNetworkReply::NetworkError error) {
  return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// An answer shorter than its declared length lost its end on the way (the connection closed
// early); an encoded body is decoded by Qt, so its length cannot be compared.
bool cutShort(QNetworkReply* reply, const QByteArray& body) {
  if (reply->hasRawHeader("Content-Encoding")) return false;
  const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
  return declared.isValid() && body.size() < declared.toLongLong();
}

ApiErrorKind kindOf(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::OperationCanceledError:
      return ApiErrorKind::cancelled;
    case QNetworkReply::SslHandshakeFailedError:
      return ApiErrorKind::badCertificate;
    case QNetworkReply::TimeoutError:
      return ApiErrorKind::receiveTimeout;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ContentReSendError:  // the connection closed and the write was not repeated
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
      return ApiErrorKind::connectionError;
    default:
      return ApiErrorKind::other;
  }
}

// A write without an idempotency key must reach the server at most once. Qt's HTTP stack sends a
// request again by itself when the connection closes before any answer; it can do that only
// when it can rewind the body. This body reads once and refuses to rewind, so such a re-send
// fails the reply (ContentReSendError) instead of repeating the write.
class SinglePassBody : public QIODevice {
 public:
  explicit SinglePassBody(QByteArray bytes, QObject* parent) : QIODevice(parent), bytes_(std::move(bytes)) {
    open(QIODevice::ReadOnly);
  }
  bool isSequential() const override { return true; }
  bool reset() override { return false; }
  bool seek(qint64) override { return false; }
  qint64 bytesAvailable() const override { return remaining() + QIODevice::bytesAvailable(); }
  bool atEnd() const override { return remaining() == 0 && QIODevice::atEnd(); }

 protected:
  qint64 readData(char* out, qint64 max) override {
    const qint64 n = std::min(max, remaining());
    if (n <= 0) return -1;
    std::memcpy(out, bytes_.constData() + offset_, static_cast<size_t>(n));
    offset_ += n;
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  qint64 remaining() const { return bytes_.size() - offset_; }

  QByteArray bytes_;
  qint64 offset_ = 0;
};

bool isRead(const QByteArray& method) { return method == "GET" || method == "HEAD"; }

bool carriesIdempotencyKey(const ExtraHeaders& headers) {
  for (const auto& [name, value] : headers) {
    if (name.compare("X-Idempotency-Key", Qt::CaseInsensitive) == 0 && !value.isEmpty()) return true;
  }
  return false;
}

}  // namespace

// Suspends a request that got 401 during a refresh until finishRefresh() answers it.
// Holds plain pointers only: the outcome lives in the parked coroutine's own frame.
struct ApiClient::ParkAwaiter {
  ApiClient* client;
  std::optional<RefreshOutcome>* outcome;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) { client->pendingRequests_.push_back({handle, outcome}); }
  void await_resume() const noexcept {}
};

ApiClient::Options ApiClient::buildOptions() { return Options{QString::fromUtf8(BuildSettings::serverBaseUrl)}; }

ApiClient::ApiClient(Options options, SecureStorageService storage, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      storage_(std::move(storage)),
      nam_(new QNetworkAccessManager(this)) {
  nam_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  while (options_.baseUrl.endsWith(QLatin1Char('/'))) options_.baseUrl.chop(1);
}

ApiClient::~ApiClient() {
  // Requests in flight end as cancelled rather than waiting forever for a reply that is gone.
  // Each request's coroutine resumes from the event loop, after the manager is gone: it owns its
  // reply from here on, and reads it as cancelled.
  // A finished reply whose coroutine has not resumed yet is handed over too (deleting it with
  // the manager would leave that coroutine a dangling reply to clean up), and also reads as
  // cancelled, answer or not: no caller goes on with a success after its client has gone.
  // Replies of single-use managers (see send) are grandchildren of the pool.
  for (QNetworkReply* reply : nam_->findChildren<QNetworkReply*>()) {
    reply->setParent(nullptr);
    if (!reply->isFinished()) reply->abort();
  }
  // So do requests still waiting for a refresh.
  auto pending = std::exchange(pendingRequests_, {});
  for (auto& parked : pending) {
    *parked.outcome = RefreshOutcome{
        RefreshOutcome::Result::failed,
        {},
        std::make_exception_ptr(ApiException(ApiErrorKind::cancelled, QStringLiteral("The client was closed.")))};
    parked.handle.resume();
  }
}

const ExtraHeaders& ApiClient::clientHeaders() {
  static const ExtraHeaders headers{
      {"X-Zorvek-Client", "desktop"},
      {"X-Zorvek-Platform", "windows"},
      {"X-Zorvek-Version", QByteArray(BuildSettings::versionName)},
      {"X-Zorvek-Build", QByteArray(BuildSettings::buildNumber)},
  };
  return headers;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QueryParams query) {
  return execute(PreparedRequest{"GET", std::move(path), std::move(query), {}, {}});
}

QCoro::Task<ApiResponse> ApiClient::post(QString path, JsonBody body) {
  return execute(PreparedRequest{"POST", std::move(path), {}, std::move(body), {}});
}

QCoro::Task<ApiResponse> ApiClient::put(QString path, JsonBody body) {
  return execute(PreparedRequest{"PUT", std::move(path), {}, std::move(body), {}});
}

QCoro::Task<ApiResponse> ApiClient::patch(QString path, JsonBody body) {
  return execute(PreparedRequest{"PATCH", std::move(path), {}, std::move(body), {}});
}

QCoro::Task<ApiResponse> ApiClient::del(QString path) {
  return execute(PreparedRequest{"DELETE", std::move(path), {}, {}, {}});
}

QCoro::Task<ApiResponse> ApiClient::request(QString method, QString path, JsonBody body, ExtraHeaders headers) {
  return execute(PreparedRequest{method.toUpper().toUtf8(), std::move(path), {}, std::move(body), std::move(headers)});
}

QCoro::Task<ApiClient::Attempt> ApiClient::send(QNetworkAccessManager* nam, Options options, PreparedRequest request,
                                                std::optional<QString> token) {
  QString path = request.path;
  if (!path.isEmpty() && !path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
  QUrl url(options.baseUrl + QStringLiteral("/api/v1") + path, QUrl::TolerantMode);
  if (!request.query.isEmpty()) url.setQuery(QString::fromLatin1(encodeQuery(request.query)), QUrl::StrictMode);

  QNetworkRequest req(url);
  // A redirect is an answer like any other outside 200..299: following it would turn a write into
  // a GET of another address and take that answer as the write's success.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The server keeps no state in cookies: none is stored, none is sent.
  req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  req.setRawHeader("Content-Type", "application/json");
  req.setRawHeader("Accept", "application/json");
  for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
  for (const auto& [name, value] : clientHeaders()) req.setRawHeader(name, value);
  Attempt attempt;
  if (token && !token->isEmpty()) {
    req.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    attempt.hadToken = true;
  }

  // A write without a key goes once, on a connection of its own: a kept-alive connection that the
  // server closed while idle would otherwise fail it for nothing, and Qt may not repeat it.
  const bool sendOnce = !isRead(request.method) && !carriesIdempotencyKey(request.headers);
  QPointer<QNetworkAccessManager> singleUse;
  QPointer<QNetworkReply> reply;
  if (sendOnce) {
    singleUse = new QNetworkAccessManager(nam);
    singleUse->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    req.setHeader(QNetworkRequest::ContentLengthHeader, request.body.bytes().size());
    auto* body = new SinglePassBody(request.body.bytes(), singleUse);
    reply = singleUse->sendCustomRequest(req, request.method, body);
    body->setParent(reply);
  } else {
    reply = request.body.isPresent() ? nam->sendCustomRequest(req, request.method, request.body.bytes())
                                     : nam->sendCustomRequest(req, request.method);
  }
  // Through the guarded pointers: a finished reply dies with its manager when the client goes
  // before this frame resumes.
  const auto cleanup = qScopeGuard([reply, singleUse] {
    if (reply) reply->deleteLater();
    if (singleUse) singleUse->deleteLater();  // closes its connection
  });
  // Owned by this frame: the signal that ends the wait is delivered from the event loop.
  QPointer<ReplyWatch> watch = new ReplyWatch(reply, options.connectTimeout, options.receiveTimeout);
  // Gone with the client. The answer may have arrived just before, but the event that resumes
  // this frame comes later: its caller (a service of the closed client, a repository that
  // owned it) may be gone by then, so the request ends as cancelled.
  const QPointer<QNetworkAccessManager> pool(nam);
  const auto dropWatch = qScopeGuard([watch] {
    if (watch) watch->deleteLater();
  });
  if (!watch->isDone()) co_await qCoro(watch.data(), &ReplyWatch::done);
  if (!pool || !reply || !watch) {
    attempt.error = ApiException(ApiErrorKind::cancelled, QStringLiteral("The request was cancelled."));
    co_return attempt;
  }

  const QByteArray body = watch->takeBody();
  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
  if (const auto fired = watch->stoppedAs()) {
    const auto limit = *fired == ApiErrorKind::connectTimeout ? options.connectTimeout : options.receiveTimeout;
    attempt.error = ApiException(*fired, QStringLiteral("%1 took longer than %2 ms.")
                                             .arg(*fired == ApiErrorKind::connectTimeout ? QStringLiteral("Connecting")
                                                                                         : QStringLiteral("Receiving"))
                                             .arg(limit.count()));
  } else if (status != 0 && !transportBroke(reply->error()) && !cutShort(reply.data(), body)) {
    auto decode = decodeLargeAnswerAside(status, body);
    ApiResponse response = co_await std::move(decode);
    if (!pool || !reply) {  // the client closed while a large answer was parsed
      attempt.error = ApiException(ApiErrorKind::cancelled, QStringLiteral("The request was cancelled."));
      co_return attempt;
    }
    if (status >= 200 && status <= 299) {
      attempt.response = std::move(response);
    } else {
      attempt.error = ApiException(ApiErrorKind::badResponse,
                                   QStringLiteral("The request returned an invalid status code of %1.").arg(status),
                                   std::move(response));
    }
  } else if (reply->error() == QNetworkReply::NoError) {
    attempt.error = ApiException(ApiErrorKind::connectionError,
                                 QStringLiteral("The connection closed before the answer was complete."));
  } else {
    attempt.error = ApiException(kindOf(reply->error()), reply->errorString());
  }
  co_return attempt;
}

QCoro::Task<ApiClient::Attempt> ApiClient::perform(PreparedRequest request, std::optional<QString> token,
                                                   SessionTicket asked) {
  QPointer<ApiClient> self(this);
  if (!token) token = co_await storage_.getAccessToken();
  if (!self) throw ApiException(ApiErrorKind::cancelled, QStringLiteral("The client was closed."));
  if (token && !token->isEmpty() && !asked.isCurrent())
    throw ApiException(ApiErrorKind::cancelled, QStringLiteral("The session ended before the request was sent."));
  co_return co_await send(nam_, options_, std::move(request), std::move(token));
}

void ApiClient::publishUpgradePolicy(const ApiException& error) {
  if (error.statusCode() != 426) return;
  const QJsonValue data = error.response()->data;
  if (!data.isObject()) return;
  const QJsonValue detail = data.toObject().value(QStringLiteral("detail"));
  if (!detail.isObject()) return;
  SessionSignals::instance().upgradeRequired.setValue(AppUpdatePolicy::fromJson(detail.toObject()));
}

QCoro::Task<ApiResponse> ApiClient::execute(PreparedRequest request) {
  QPointer<ApiClient> self(this);
  const SessionTicket asked = storage_.session();
  Attempt first = co_await perform(request, std::nullopt, asked);
  if (first.response) co_return std::move(*first.response);
  const ApiException error = std::move(*first.error);
  publishUpgradePolicy(error);
  // A 401 without a session is a refusal of the credentials the caller sent, not an ended session.
  if (error.statusCode() != 401 || !first.hadToken || !self) throw error;

  if (request.path.contains(QLatin1String("/auth/refresh"))) {
    co_await forceLogout(asked);
    throw error;
  }

  std::optional<RefreshOutcome> outcome;
  if (isRefreshing_) {
    co_await ParkAwaiter{this, &outcome};
  } else {
    isRefreshing_ = true;
    try {
      outcome = co_await attemptRefresh(asked);
    } catch (...) {
      outcome = RefreshOutcome{RefreshOutcome::Result::failed, {}, std::current_exception()};
    }
    if (!self) throw error;
    if (outcome->result == RefreshOutcome::Result::refused) co_await forceLogout(asked);
    if (!self) throw error;
    finishRefresh(*outcome);
    if (!self) throw error;
  }

  const RefreshOutcome result = *outcome;
  if (result.result == RefreshOutcome::Result::failed) std::rethrow_exception(result.error);
  // A refreshed token goes only with requests of the session that refreshed it: a request of an
  // ended session ends with its 401, never re-sent as someone else.
  if (result.result == RefreshOutcome::Result::succeeded && asked.isCurrent())
    co_return co_await resend(std::move(request), result.token, asked);
  throw error;
}

// Ends the refresh: the client is idle again, then every parked request is answered in the
// order it was parked (after a success each starts its re-send without waiting for the others).
void ApiClient::finishRefresh(const RefreshOutcome& outcome) {
  isRefreshing_ = false;
  auto pending = std::exchange(pendingRequests_, {});
  for (auto& parked : pending) {
    *parked.outcome = outcome;
    parked.handle.resume();
  }
}

QCoro::Task<ApiResponse> ApiClient::resend(PreparedRequest request, QString token, SessionTicket asked) {
  Attempt again = co_await perform(std::move(request), token, std::move(asked));
  if (again.response) co_return std::move(*again.response);
  publishUpgradePolicy(*again.error);
  // A second 401 after a fresh token is final: no further refresh, no endless re-sending.
  throw *again.error;
}

QCoro::Task<ApiClient::RefreshOutcome> ApiClient::attemptRefresh(SessionTicket asked) {
  QPointer<ApiClient> self(this);
  const auto refreshToken = co_await storage_.getRefreshToken();
  if (!self) throw ApiException(ApiErrorKind::cancelled, QStringLiteral("The client was closed."));
  if (!asked.isCurrent()) co_return RefreshOutcome{RefreshOutcome::Result::ended, {}, {}};
  if (!refreshToken || refreshToken->isEmpty()) {
    qCInfo(apiLog) << "No refresh token stored; the session ends";
    co_return RefreshOutcome{RefreshOutcome::Result::refused, {}, {}};
  }
  // Sent as it is: no bearer token and no 401 handling, but the usual time-outs. Being a write
  // without a key, it goes once on a connection of its own.
  OrderedJsonObject body;
  body.insert(QStringLiteral("refresh_token"), *refreshToken);
  PreparedRequest refresh{"POST", QStringLiteral("/auth/refresh"), {}, JsonBody(body), {}};
  Attempt attempt = co_await send(nam_, options_, std::move(refresh), std::nullopt);
  if (!self) throw ApiException(ApiErrorKind::cancelled, QStringLiteral("The client was closed."));
  if (!asked.isCurrent()) {
    qCInfo(apiLog) << "Token refresh answered after its session ended; nothing stored";
    co_return RefreshOutcome{RefreshOutcome::Result::ended, {}, {}};
  }
  if (attempt.response) {
    const QJsonValue token = attempt.response->data.toObject().value(QStringLiteral("access_token"));
    // An empty token is no token: stored, it would leave the till signed in and reaching nothing.
    if (attempt.response->statusCode == 200 && attempt.response->data.isObject() && token.isString() &&
        !token.toString().trimmed().isEmpty()) {
      auto saving = storage_.saveRefreshedAccessToken(asked, *refreshToken, token.toString());
      const bool saved = co_await std::move(saving);
      if (!self) throw ApiException(ApiErrorKind::cancelled, QStringLiteral("The client was closed."));
      if (!saved) {
        qCInfo(apiLog) << "Token refresh answered after its session ended; nothing stored";
        co_return RefreshOutcome{RefreshOutcome::Result::ended, {}, {}};
      }
      qCInfo(apiLog) << "Access token refreshed";
      co_return RefreshOutcome{RefreshOutcome::Result::succeeded, token.toString(), {}};
    }
    qCInfo(apiLog) << "Token refresh answered" << attempt.response->statusCode << "without a token; the session ends";
    co_return RefreshOutcome{RefreshOutcome::Result::refused, {}, {}};
  }
  if (attempt.error->response()) {
    qCInfo(apiLog).noquote()
        << QStringLiteral("Token refresh refused with status %1; the session ends").arg(attempt.error->statusCode());
    co_return RefreshOutcome{RefreshOutcome::Result::refused, {}, {}};
  }
  qCWarning(apiLog).noquote() << QStringLiteral("Token refresh got no answer (%1); the session is kept")
                                     .arg(apiErrorKindName(attempt.error->kind()));
  co_return RefreshOutcome{RefreshOutcome::Result::failed, {}, std::make_exception_ptr(*attempt.error)};
}

QCoro::Task<> ApiClient::forceLogout(SessionTicket asked) {
  // A refusal that comes after its session ended must not end the next person's.
  if (!asked.isCurrent()) co_return;
  try {
    co_await storage_.deleteAll();
  } catch (const std::exception& e) {
    qCWarning(apiLog) << "Emptying the secure store on a forced sign-out failed:" << e.what();
  }
  SessionSignals::instance().sessionExpired.setValue(true);
}
