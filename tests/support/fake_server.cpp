#include "support/fake_server.h"

#include <httplib.h>

#include <QJsonArray>
#include <QJsonObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

namespace {
// httplib gives handlers no access to their socket, so find it among the process's open
// descriptors by the client's port (both ends are on 127.0.0.1) and shut it down.
void shutdownConnection(int clientPort) {
  for (int fd = 3; fd < 4096; ++fd) {
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
    sockaddr_in peer{};
    socklen_t len = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) continue;
    if (ntohs(peer.sin_port) != clientPort) continue;
    ::shutdown(fd, SHUT_RDWR);
    return;
  }
}
}  // namespace

QJsonValue RecordedRequest::json() const {
  QJsonParseError error{};
  const auto doc = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError) return QJsonValue(QJsonValue::Undefined);
  if (doc.isObject()) return doc.object();
  if (doc.isArray()) return doc.array();
  return QJsonValue(QJsonValue::Undefined);
}

FakeResponse FakeResponse::json(int status, const QJsonValue& value) {
  FakeResponse r;
  r.status = status;
  if (value.isObject()) {
    r.body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
  } else if (value.isArray()) {
    r.body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
  } else if (!value.isUndefined()) {
    // Scalars: wrap and strip the array brackets.
    const auto text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    r.body = text.mid(1, text.size() - 2);
  }
  return r;
}

FakeServer::FakeServer(int port) : server_(std::make_unique<httplib::Server>()) {
  auto handle = [this](const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = QString::fromStdString(req.method);
    rec.path = QString::fromStdString(req.path);
    const auto target = QString::fromStdString(req.target);
    const auto q = target.indexOf('?');
    rec.query = q >= 0 ? target.mid(q + 1) : QString();
    rec.encodedPath = q >= 0 ? target.left(q) : target;
    for (const auto& [name, value] : req.headers) {
      rec.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
    }
    rec.body = QByteArray::fromStdString(req.body);
    rec.remotePort = req.remote_port;

    // Taken before the request is recorded: a release after a test saw the request lets it go,
    // even if this thread had not begun to wait yet.
    uint64_t hangGeneration = 0;
    {
      std::lock_guard lock(hangMutex_);
      hangGeneration = hangGeneration_;
    }
    const FakeResponse answer = dispatch(rec);
    const bool loseAnswer = answer.dropConnection || loseAllAnswers_ || losesAnswerTo(rec);

    if (answer.hang) {
      std::unique_lock lock(hangMutex_);
      hangReleased_.wait(lock, [&] { return stopping_ || hangGeneration_ != hangGeneration; });
    }
    if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
    if (const auto held = delayOf(rec); held.count() > 0) std::this_thread::sleep_for(held);

    res.status = answer.status;
    for (auto it = answer.headers.begin(); it != answer.headers.end(); ++it) {
      res.set_header(it.key().toStdString(), it.value().toStdString());
    }
    if (loseAnswer) {
      // Cut the connection before a single byte of the answer leaves: the client sees the
      // connection end without any answer, as when a server dies after storing the write.
      shutdownConnection(req.remote_port);
      return;
    }
    // 1xx, 204 and 304 answers carry no body, whatever a test scripted.
    const bool bodyAllowed = answer.status >= 200 && answer.status != 204 && answer.status != 304;
    if (answer.body.isEmpty() || !bodyAllowed) {
      res.set_content(std::string(), answer.contentType.toStdString());
      return;
    }
    // Served with its length from the scripted bytes, as they are: httplib would otherwise
    // compress a body set as content (brotli at its highest quality when the client accepts
    // "br", as Qt does), which took seconds for a large answer.
    const QByteArray body = answer.body;
    res.set_content_provider(static_cast<size_t>(body.size()), answer.contentType.toStdString(),
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                               return sink.write(body.constData() + offset, length);
                             });
  };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  server_->Put(".*", handle);
  server_->Patch(".*", handle);
  server_->Delete(".*", handle);
  server_->set_keep_alive_max_count(1000);
  // httplib serves each open connection on a pool thread until it closes; the application keeps
  // one pool of connections per feature client, so a small pool would make new connections
  // wait for an idle one to time out (5 s).
  server_->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // httplib writes an answer's headers and its body in two sends. With Nagle's algorithm the
  // body then waits for the client's delayed ACK of the headers: about 40 ms on every answer.
  server_->set_tcp_nodelay(true);

  if (port == 0) {
    port_ = server_->bind_to_any_port("127.0.0.1");
  } else {
    port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
  }
  if (port_ <= 0) throw std::runtime_error("fake server could not bind to 127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer() {
  {
    std::lock_guard lock(hangMutex_);
    stopping_ = true;
  }
  hangReleased_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

QString FakeServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void FakeServer::on(const QString& method, const QString& path, Handler handler) {
  Route route{method.toUpper(), path, std::nullopt, std::move(handler)};
  if (path.startsWith('^')) route.pattern = std::regex(path.toStdString());
  std::lock_guard lock(mutex_);
  routes_.push_back(std::move(route));
}

void FakeServer::onJson(const QString& method, const QString& path, int status, const QJsonValue& body) {
  onResponse(method, path, FakeResponse::json(status, body));
}

void FakeServer::onResponse(const QString& method, const QString& path, FakeResponse response) {
  on(method, path, [response](const RecordedRequest&) { return response; });
}

void FakeServer::clearRoutes() {
  std::lock_guard lock(mutex_);
  routes_.clear();
}

FakeResponse FakeServer::dispatch(RecordedRequest& request) {
  Handler handler;
  QString idempotencyKey;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    requestArrived_.notify_all();

    const bool isWrite = request.method != "GET";
    idempotencyKey = isWrite && dedup_ ? request.header("x-idempotency-key") : QString();
    if (!idempotencyKey.isEmpty()) {
      if (auto it = idempotentAnswers_.find(idempotencyKey); it != idempotentAnswers_.end()) {
        FakeResponse replay = it->second;
        replay.dropConnection = false;
        replay.hang = false;
        return replay;
      }
    }
    for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
      if (it->method != request.method) continue;
      if (it->pattern) {
        std::smatch match;
        const std::string path = request.path.toStdString();
        if (!std::regex_match(path, match, *it->pattern)) continue;
        for (size_t i = 1; i < match.size(); ++i) request.pathParams.push_back(QString::fromStdString(match[i]));
      } else if (it->path != request.path) {
        continue;
      }
      handler = it->handler;
      break;
    }
  }
  if (!handler) {
    return FakeResponse::json(404, QJsonObject{{"detail", "Not Found"}});
  }
  FakeResponse answer = handler(request);
  if (!idempotencyKey.isEmpty() && answer.status < 500) {
    std::lock_guard lock(mutex_);
    idempotentAnswers_.emplace(idempotencyKey, answer);
  }
  return answer;
}

void FakeServer::setLoseAllAnswers(bool on) { loseAllAnswers_ = on; }

void FakeServer::setLoseAnswersTo(const QString& method, const QString& path, bool on) {
  std::lock_guard lock(mutex_);
  if (on)
    losingRoutes_.insert({method.toUpper(), path});
  else
    losingRoutes_.erase({method.toUpper(), path});
}

void FakeServer::setDelayAnswersTo(const QString& method, const QString& path, std::chrono::milliseconds delay) {
  std::lock_guard lock(mutex_);
  if (delay.count() > 0)
    delayedRoutes_[{method.toUpper(), path}] = delay;
  else
    delayedRoutes_.erase({method.toUpper(), path});
}

std::chrono::milliseconds FakeServer::delayOf(const RecordedRequest& request) const {
  std::lock_guard lock(mutex_);
  const auto it = delayedRoutes_.find({request.method, request.path});
  return it == delayedRoutes_.end() ? std::chrono::milliseconds(0) : it->second;
}

bool FakeServer::losesAnswerTo(const RecordedRequest& request) const {
  std::lock_guard lock(mutex_);
  return losingRoutes_.count({request.method, request.path}) > 0;
}

std::vector<RecordedRequest> FakeServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> FakeServer::requestsTo(const QString& method, const QString& path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> out;
  for (const auto& r : requests_) {
    if (r.method == method.toUpper() && r.path == path) out.push_back(r);
  }
  return out;
}

void FakeServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeServer::releaseHangs() {
  {
    std::lock_guard lock(hangMutex_);
    ++hangGeneration_;
  }
  hangReleased_.notify_all();
}

bool FakeServer::waitForRequests(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return requestArrived_.wait_for(lock, timeout, [&] { return requests_.size() >= n; });
}

void FakeServer::setIdempotencyDedup(bool on) {
  std::lock_guard lock(mutex_);
  dedup_ = on;
}
