#pragma once

// ApiClient: the one road to the REST server.
//
//   ApiClient client;                                   // BuildSettings::serverBaseUrl, 30 s time-outs
//   const QueryParams page{{"skip", "0"}, {"limit", "50"}};
//   ApiResponse r = co_await client.get("/sales/orders", page);
//   const QJsonObject customer{{"name", name}};
//   ApiResponse c = co_await client.post("/customers", customer);
//   const ExtraHeaders key{{"X-Idempotency-Key", opId}};
//   co_await client.request("post", "/sales/orders", body, key);
//
// - Paths are appended to "<base address>/api/v1"; ids put into a path must be percent-encoded
//   by the caller. Query values are fully percent-encoded here ("+" included).
// - Bodies are JSON (QJsonObject, QJsonArray, or OrderedJsonObject when the key order matters).
// - Every request carries Content-Type/Accept "application/json", the four X-Zorvek-* client
//   headers and, when an access token is stored, "Authorization: Bearer <token>".
// - An answer with status 200..299 is returned as ApiResponse (status and decoded body).
//   Everything else throws ApiException: kind (time-outs, connection error, bad response ...)
//   and, when the server answered, the answer. Callers check the status they expect (200, or
//   201 for a create) and turn failures into user texts with ApiError::message.
// - A 401 to a request sent with a stored session refreshes the access token once per client
//   (further 401s wait for that refresh) and re-sends; a refused refresh ends the session
//   (secure store emptied, `SessionSignals::sessionExpired` raised). A 401 to a request sent
//   without a session (sign-in, password recovery, registration) is only the caller's error. A
//   refresh that gets no answer (time-out, no connection) keeps the session and fails the
//   waiting requests with that network error.
// - A request belongs to the session stored when it was made: it never goes out with another
//   session's token, and a refresh answered after that session ended (a sign-out, another
//   sign-in, a branch switch) stores nothing and ends nobody's session; the requests waiting for
//   it fail with their 401.
// - A 426 whose body has an object "detail" publishes that release policy on
//   `SessionSignals::upgradeRequired`.
// - No redirect is followed (a 3xx fails the call like any other status) and no cookie is kept.
// - A write without "X-Idempotency-Key" reaches the server at most once: it goes on a connection
//   of its own, and a connection that closes before any answer fails it as a connection error.
//   Reads and keyed writes (the sync queue's) share the pooled connections, where the HTTP stack
//   may send them again after such a close.
// - Coroutines of a client must not outlive it: the owner awaits its calls or outlives them.

#include <QByteArray>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "models/app_update.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "utils/api_exception.h"
#include "platform/secure_storage_service.h"
#include "utils/ordered_json.h"

class QNetworkAccessManager;

using QueryParams = QList<std::pair<QString, QString>>;
using ExtraHeaders = QList<std::pair<QByteArray, QByteArray>>;

// A JSON request body, or none.
class JsonBody {
 public:
  JsonBody() = default;
  JsonBody(std::nullptr_t) {}  // NOLINT: implicit on purpose, reads as "no body"
  JsonBody(const QJsonObject& object) : bytes_(compactJson(object)), present_(true) {}    // NOLINT
  JsonBody(const QJsonArray& array) : bytes_(compactJson(array)), present_(true) {}       // NOLINT
  JsonBody(const OrderedJsonObject& object) : bytes_(object.toJson()), present_(true) {}  // NOLINT
  JsonBody(const QJsonValue& value)  // NOLINT: undefined means no body
      : bytes_(value.isUndefined() ? QByteArray() : compactJson(value)), present_(!value.isUndefined()) {}

  // JSON text the caller wrote itself (nested objects whose key order matters).
  static JsonBody fromJsonText(QByteArray json) {
    JsonBody body;
    body.bytes_ = std::move(json);
    body.present_ = true;
    return body;
  }

  bool isPresent() const { return present_; }
  const QByteArray& bytes() const { return bytes_; }

 private:
  QByteArray bytes_;
  bool present_ = false;
};

class ApiClient : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString baseUrl;  // scheme, host and port; "/api/v1" is added
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    std::chrono::milliseconds receiveTimeout{std::chrono::seconds(30)};
  };

  ApiClient(Options options, SecureStorageService storage, QObject* parent = nullptr);
  ~ApiClient() override;

  QCoro::Task<ApiResponse> get(QString path, QueryParams query = {});
  QCoro::Task<ApiResponse> post(QString path, JsonBody body = {});
  QCoro::Task<ApiResponse> put(QString path, JsonBody body);
  QCoro::Task<ApiResponse> patch(QString path, JsonBody body = {});
  // DELETE without a body ("delete" is a C++ keyword).
  QCoro::Task<ApiResponse> del(QString path);
  // Any method (upper-cased before sending), with extra headers for this request only.
  QCoro::Task<ApiResponse> request(QString method, QString path, JsonBody body = {}, ExtraHeaders headers = {});

  const Options& options() const { return options_; }
  // The session stored now: the one a request made now belongs to.
  SessionTicket session() const { return storage_.session(); }
  bool isRefreshing() const { return isRefreshing_; }
  qsizetype pendingRequestCount() const { return static_cast<qsizetype>(pendingRequests_.size()); }

  // "X-Zorvek-Client", "X-Zorvek-Platform", "X-Zorvek-Version", "X-Zorvek-Build".
  static const ExtraHeaders& clientHeaders();

  // The build's server address and 30 s time-outs.
  static Options buildOptions();

 private:
  struct PreparedRequest {
    QByteArray method;
    QString path;
    QueryParams query;
    JsonBody body;
    ExtraHeaders headers;
  };
  // One try: either the answer or the failure, and whether a bearer token went with it.
  struct Attempt {
    std::optional<ApiResponse> response;
    std::optional<ApiException> error;
    bool hadToken = false;
  };
  struct RefreshOutcome {
    // ended: the session that asked ended while the refresh was out; nothing was stored.
    enum class Result { succeeded, refused, failed, ended } result = Result::failed;
    QString token;
    std::exception_ptr error;  // set for `failed`: the network (or store) error
  };
  // A request that got 401 while a refresh was running, waiting for its outcome.
  struct PendingRequest {
    std::coroutine_handle<> handle;
    std::optional<RefreshOutcome>* outcome;
  };
  struct ParkAwaiter;

  QCoro::Task<ApiResponse> execute(PreparedRequest request);
  QCoro::Task<ApiResponse> resend(PreparedRequest request, QString token, SessionTicket asked);
  // Sends with `token`, or with the stored one; refuses to send a stored token of a session
  // other than `asked` (the one current when the request was made).
  QCoro::Task<Attempt> perform(PreparedRequest request, std::optional<QString> token, SessionTicket asked);
  QCoro::Task<RefreshOutcome> attemptRefresh(SessionTicket asked);
  // Ends the session `asked` for, unless another session is stored by now.
  QCoro::Task<> forceLogout(SessionTicket asked);
  void finishRefresh(const RefreshOutcome& outcome);
  static void publishUpgradePolicy(const ApiException& error);
  static QCoro::Task<Attempt> send(QNetworkAccessManager* nam, Options options, PreparedRequest request,
                                   std::optional<QString> token);

  Options options_;
  SecureStorageService storage_;
  QNetworkAccessManager* nam_;
  bool isRefreshing_ = false;
  std::vector<PendingRequest> pendingRequests_;
};

// Where the client of a container sends its requests, and its time-outs. Tests point the client
// at a fake server by overriding this one provider. Defaults to the build's options.
inline const Provider<ApiClient::Options> apiClientOptionsProvider{
    "apiClientOptionsProvider",
    [](ProviderContainer&) { return std::make_shared<ApiClient::Options>(ApiClient::buildOptions()); }};

// The one client of a container: every feature service (each built once, by its provider), the
// sync engine, the sync pull, the release check and the video list send through it, so they
// share its connections and a token refresh runs once for all of them. Nothing else builds a
// client.
inline const Provider<ApiClient> apiClientProvider{
    "apiClientProvider", [](ProviderContainer& c) {
      return std::make_shared<ApiClient>(c.read(apiClientOptionsProvider), c.read(secureStorageProvider));
    }};
