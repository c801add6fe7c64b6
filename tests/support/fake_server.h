#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// One request as the fake server received it.
struct RecordedRequest {
  QString method;
  QString path;   // without the query
  QString encodedPath;  // the path as sent, still percent-encoded ("%2F" stays)
  QString query;  // raw query text, without "?"
  QMap<QString, QString> headers;  // names in lower case
  QByteArray body;
  std::vector<QString> pathParams;  // groups captured by a regex route
  int remotePort = 0;               // the client's end of the connection: one port per connection

  QString header(const QString& name) const { return headers.value(name.toLower()); }
  QString queryValue(const QString& key) const { return QUrlQuery(query).queryItemValue(key, QUrl::FullyDecoded); }
  QJsonValue json() const;  // the body parsed as JSON (Undefined when not JSON)
};

// A scripted answer.
struct FakeResponse {
  int status = 200;
  QByteArray body;
  QString contentType = "application/json";
  QMap<QString, QString> headers;
  std::chrono::milliseconds delay{0};
  bool hang = false;           // wait until releaseHangs() (or the server stops) before answering
  bool dropConnection = false; // close the connection without a usable answer, after the handler ran

  static FakeResponse json(int status, const QJsonValue& value);
  static FakeResponse json(const QJsonValue& value) { return json(200, value); }
  static FakeResponse empty(int status) { return FakeResponse{status, {}, {}, {}, {}, false, false}; }
};

// A REST server on 127.0.0.1 for tests and the demo program. Routes are scripted per test;
// every request is recorded. The routes see the full path, including "/api/v1".
class FakeServer {
 public:
  using Handler = std::function<FakeResponse(const RecordedRequest&)>;

  // port 0: the OS picks one.
  explicit FakeServer(int port = 0);
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  int port() const { return port_; }
  QString baseUrl() const;  // "http://127.0.0.1:<port>"

  // The newest route that matches wins, so a test can override a demo route.
  // `path` is an exact path, or a regular expression when it starts with "^".
  void on(const QString& method, const QString& path, Handler handler);
  void onJson(const QString& method, const QString& path, int status, const QJsonValue& body);
  void onResponse(const QString& method, const QString& path, FakeResponse response);
  void clearRoutes();

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(const QString& method, const QString& path) const;
  int countOf(const QString& method, const QString& path) const {
    return static_cast<int>(requestsTo(method, path).size());
  }
  void clearRequests();

  // Lets every request recorded so far whose answer is a `hang` go on (one that arrives later waits
  // for the next release).
  void releaseHangs();
  // Blocks (off the UI thread) until `n` requests are recorded or the timeout passes.
  bool waitForRequests(size_t n, std::chrono::milliseconds timeout) const;

  // Like a careful server: a write (POST, PUT, PATCH, DELETE) carrying an "X-Idempotency-Key"
  // that was already handled gets the first answer again and the handler does not run.
  void setIdempotencyDedup(bool on);

  // While on, every answer is lost on the way: requests are recorded and handled as usual (a
  // deduplicated write is stored once), then the connection closes before a byte of the answer.
  void setLoseAllAnswers(bool on);
  // The same for the requests of one method and exact path ("POST", "/api/v1/accounting/payments"),
  // whichever route handles them; the others are answered.
  void setLoseAnswersTo(const QString& method, const QString& path, bool on);
  // Holds every answer to one method and exact path for `delay` after the route acted on the
  // request, as a slow line does (0 answers at once again).
  void setDelayAnswersTo(const QString& method, const QString& path, std::chrono::milliseconds delay);

 private:
  struct Route {
    QString method;
    QString path;
    std::optional<std::regex> pattern;
    Handler handler;
  };

  FakeResponse dispatch(RecordedRequest& request);
  bool losesAnswerTo(const RecordedRequest& request) const;
  std::chrono::milliseconds delayOf(const RecordedRequest& request) const;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable requestArrived_;
  std::vector<Route> routes_;
  std::vector<RecordedRequest> requests_;
  std::map<QString, FakeResponse> idempotentAnswers_;
  bool dedup_ = false;
  std::atomic<bool> loseAllAnswers_{false};
  std::set<std::pair<QString, QString>> losingRoutes_;  // method and path, under mutex_
  std::map<std::pair<QString, QString>, std::chrono::milliseconds> delayedRoutes_;  // under mutex_

  std::mutex hangMutex_;
  std::condition_variable hangReleased_;
  uint64_t hangGeneration_ = 0;
  bool stopping_ = false;
};
