/*
 * Collects error reports. The user, tags and latest breadcrumbs form a scope that buildEvent joins
 * with an exception's type and message into a JSON event, which post emits, logs and, when an
 * endpoint is set, sends over HTTP. Each scope change also rewrites a JSON prefix and a file path
 * into static buffers. The signal and terminate handlers append the signal or exception to that
 * prefix and write it to the file. On the next run, sendPendingReport reads and deletes the file
 * and posts it as a fatal event.
 */
#include "platform/crash_reporter.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUuid>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <typeinfo>
#include <unistd.h>

#include <cxxabi.h>

#include "utils/api_exception.h"

namespace {

Q_LOGGING_CATEGORY(crashLog, "ZorvekCrash")

constexpr int maxBreadcrumbs = 100;

// Filled outside the signal handler, read inside it (only async-signal-safe calls there).
char fatalPath[4096] = {0};
// Opening JSON of a fatal report, ending in a comma; each handler appends one last key and the
// closing brace.
char fatalPrefix[8192] = {0};
// Set once a handler starts writing, so a second signal, or the abort after onTerminate, leaves
// the first report in place.
volatile sig_atomic_t fatalWriting = 0;
std::terminate_handler previousTerminate = nullptr;

// Loops because write may accept fewer bytes than asked; on an error or a zero-byte write it stops
// silently.
void writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

// Uses only open, write and close with hand-made digit formatting, because allocation and Qt calls
// are not async-signal-safe.
void onFatalSignal(int signal) {
  if (!fatalWriting && fatalPath[0]) {
    fatalWriting = 1;
    const int fd = ::open(fatalPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
      writeAll(fd, fatalPrefix, std::strlen(fatalPrefix));
      char digits[16];
      int len = 0;
      int value = signal;
      char reversed[16];
      // Digits come out lowest first: 15 is stored as "51", then copied back as "15".
      do {
        reversed[len++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value > 0 && len < 15);
      for (int i = 0; i < len; ++i) digits[i] = reversed[len - 1 - i];
      writeAll(fd, "\"signal\":", 9);
      writeAll(fd, digits, static_cast<size_t>(len));
      writeAll(fd, "}\n", 2);
      ::close(fd);
    }
  }
  // Restores the default action and raises again, so the process ends as the signal would have
  // ended it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Turns a mangled type name into readable form, else keeps the raw one; the demangled buffer is
// malloc'ed, hence free, which accepts null.
QString typeNameOf(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type.name());
  std::free(demangled);
  return name;
}

// The type and message of any thrown value.
std::pair<QString, QString> describe(std::exception_ptr error) {
  // Rethrowing is the only way to inspect an exception_ptr; each catch clause picks how its type
  // and message are read.
  try {
    std::rethrow_exception(error);
  } catch (const ApiException& e) {
    // The kind and status only: the message of a transport failure is no help here.
    return {QStringLiteral("ApiException"),
            QStringLiteral("%1 (status %2)").arg(apiErrorKindName(e.kind())).arg(e.statusCode())};
  } catch (const std::exception& e) {
    return {typeNameOf(typeid(e)), QString::fromUtf8(e.what())};
  } catch (const QString& text) {
    return {QStringLiteral("QString"), text};
  } catch (...) {
    // For any other thrown type the type is still named; the message stays empty.
    const std::type_info* type = abi::__cxa_current_exception_type();
    return {type ? typeNameOf(*type) : QStringLiteral("unknown"), QString()};
  }
}

void onTerminate() {
  // Writes a report only when an exception is in flight and a report path is set; otherwise it
  // goes straight to the previous handler and abort.
  if (auto error = std::current_exception(); error && fatalPath[0]) {
    const auto [type, message] = describe(error);
    // Runs in ordinary code, so it may allocate. The exception becomes a two-element array [type,
    // redacted message].
    QByteArray prefix(fatalPrefix);
    prefix += "\"exception\":" +
              QJsonDocument(QJsonArray{type, CrashReporter::redact(message)}).toJson(QJsonDocument::Compact) + "}\n";
    QFile file(QString::fromLocal8Bit(fatalPath));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(prefix);
    fatalWriting = 1;  // the abort that follows must not overwrite it
  }
  if (previousTerminate) previousTerminate();
  std::abort();
}

QString jsonEscapedText(const QString& value) {
  // Serializes a one-element array and strips the brackets, leaving the quoted, escaped JSON
  // string; for a"b the result is "a\"b" with its quotes.
  return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).mid(1).chopped(1));
}

}  // namespace

CrashReporter& CrashReporter::instance() {
  static CrashReporter* reporter = new CrashReporter();  // lives for the whole run
  return *reporter;
}

CrashReporter::CrashReporter(QObject* parent) : QObject(parent) {}

void CrashReporter::init(Options options) {
  options_ = std::move(options);
  if (nam_) {  // a new endpoint: drop connections to the old one
    nam_->clearConnectionCache();
    nam_->deleteLater();
    nam_ = nullptr;
  }
  // The fatal buffers depend on release, environment and path, so they are rebuilt after every
  // options change.
  refreshFatalPrefix();
}

void CrashReporter::setUser(std::optional<User> user) {
  user_ = std::move(user);
  refreshFatalPrefix();
}

void CrashReporter::setTag(const QString& key, const QString& value) {
  tags_.insert(key, value);
  refreshFatalPrefix();
}

void CrashReporter::removeTag(const QString& key) {
  tags_.remove(key);
  refreshFatalPrefix();
}

void CrashReporter::addBreadcrumb(const QString& category, const QString& message) {
  // Messages are redacted on entry; only the newest 100 are kept, and the oldest go first.
  breadcrumbs_.append({QDateTime::currentDateTimeUtc(), category, redact(message)});
  while (breadcrumbs_.size() > maxBreadcrumbs) breadcrumbs_.removeFirst();
}

// Options are kept, so the fatal prefix shrinks to release and environment.
void CrashReporter::resetScope() {
  user_.reset();
  tags_.clear();
  breadcrumbs_.clear();
  refreshFatalPrefix();
}

// Masks the token after "Bearer" and the value after any secret-like key followed by : or =,
// keeping the key: password=abc123 becomes password=[redacted], and "token": "xyz" becomes
// "token": "[redacted]".
QString CrashReporter::redact(QString text) {
  static const QRegularExpression bearer(QStringLiteral(R"((Bearer\s+)\S+)"),
                                         QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression secretValue(
      QStringLiteral(
          R"(((?:password|passcode|pin|otp|code|token|secret|authorization)["']?\s*[:=]\s*["']?)[^"'\s,}&]+)"),
      QRegularExpression::CaseInsensitiveOption);
  text.replace(bearer, QStringLiteral("\\1[redacted]"));
  text.replace(secretValue, QStringLiteral("\\1[redacted]"));
  return text;
}

QJsonObject CrashReporter::buildEvent(const QString& level, const QString& type, const QString& message,
                                      const QString& where) const {
  QJsonObject event;
  event.insert(QStringLiteral("event_id"), QUuid::createUuid().toString(QUuid::Id128));
  event.insert(QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
  event.insert(QStringLiteral("level"), level);
  event.insert(QStringLiteral("platform"), QStringLiteral("native"));
  event.insert(QStringLiteral("release"), options_.release);
  event.insert(QStringLiteral("environment"), options_.environment);
  // Redacted here because captureException passes describe's text unchanged.
  event.insert(QStringLiteral("exception"), QJsonObject{{QStringLiteral("type"), type},
                                                        {QStringLiteral("value"), redact(message)},
                                                        {QStringLiteral("mechanism"), where}});
  if (user_) {
    QJsonObject user{{QStringLiteral("id"), user_->id}, {QStringLiteral("username"), user_->username}};
    if (user_->email) user.insert(QStringLiteral("email"), *user_->email);
    if (!user_->data.isEmpty()) user.insert(QStringLiteral("data"), user_->data);
    event.insert(QStringLiteral("user"), user);
  }
  QJsonObject tags;
  for (auto it = tags_.begin(); it != tags_.end(); ++it) tags.insert(it.key(), it.value());
  event.insert(QStringLiteral("tags"), tags);
  QJsonArray crumbs;
  for (const auto& crumb : breadcrumbs_)
    crumbs.append(QJsonObject{{QStringLiteral("timestamp"), crumb.timestamp.toString(Qt::ISODateWithMs)},
                              {QStringLiteral("category"), crumb.category},
                              {QStringLiteral("message"), crumb.message}});
  event.insert(QStringLiteral("breadcrumbs"), crumbs);
  event.insert(
      QStringLiteral("contexts"),
      QJsonObject{{QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), QSysInfo::prettyProductName()}}}});
  return event;
}

void CrashReporter::captureException(std::exception_ptr error, const QString& where) {
  const auto [type, message] = describe(error);
  post(buildEvent(QStringLiteral("error"), type, message, where));
}

// Runs a callback. Any exception it throws becomes a captured report and a false result, so the
// caller goes on; a normal return passes the callback's own result through.
bool CrashReporter::notifyGuarded(const std::function<bool()>& deliver, const QString& where) {
  try {
    return deliver();
  } catch (...) {
    captureException(std::current_exception(), where);
    return false;
  }
}

void CrashReporter::post(const QJsonObject& event) {
  emit eventCaptured(event);
  const auto exception = event.value(QStringLiteral("exception")).toObject();
  qCWarning(crashLog).noquote() << QStringLiteral("Unhandled error in %1: %2: %3")
                                       .arg(exception.value(QStringLiteral("mechanism")).toString(),
                                            exception.value(QStringLiteral("type")).toString(),
                                            exception.value(QStringLiteral("value")).toString());
  if (options_.endpoint.isEmpty()) return;
  // Created on the first send and owned by the reporter; init discards it when options change.
  if (!nam_) nam_ = new QNetworkAccessManager(this);
  QNetworkRequest request{QUrl(options_.endpoint)};
  request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
  QNetworkReply* reply = nam_->post(request, QJsonDocument(event).toJson(QJsonDocument::Compact));
  // The reply is the handler's context, so the handler cannot outlive it; failures are only
  // logged, not retried.
  connect(reply, &QNetworkReply::finished, reply, [reply] {
    if (reply->error() != QNetworkReply::NoError)
      qCWarning(crashLog).noquote() << "Sending a crash report failed:" << reply->errorString();
    reply->deleteLater();
  });
}

void CrashReporter::refreshFatalPrefix() {
  // Values go through jsonEscapedText, so quotes or backslashes in them keep the prefix valid
  // JSON.
  QString prefix = QStringLiteral("{\"release\":%1,\"environment\":%2,")
                       .arg(jsonEscapedText(options_.release), jsonEscapedText(options_.environment));
  if (user_) prefix += QStringLiteral("\"user_id\":%1,").arg(jsonEscapedText(user_->id));
  if (tags_.contains(QStringLiteral("tenant_id")))
    prefix += QStringLiteral("\"tenant_id\":%1,").arg(jsonEscapedText(tags_.value(QStringLiteral("tenant_id"))));
  const QByteArray bytes = prefix.toUtf8();
  const QByteArray path = options_.pendingReportPath.toLocal8Bit();
  // If either text and its terminating NUL would not fit, both buffers keep their previous
  // contents rather than being truncated.
  if (static_cast<size_t>(bytes.size()) < sizeof(fatalPrefix) && static_cast<size_t>(path.size()) < sizeof(fatalPath)) {
    std::memcpy(fatalPrefix, bytes.constData(), static_cast<size_t>(bytes.size()) + 1);
    std::memcpy(fatalPath, path.constData(), static_cast<size_t>(path.size()) + 1);
  }
}

void CrashReporter::installFatalHandlers() {
  // Until init sets a report path, these handlers only re-raise the signal.
  for (int signal : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS}) std::signal(signal, onFatalSignal);
  previousTerminate = std::set_terminate(onTerminate);
}

QCoro::Task<> CrashReporter::sendPendingReport() {
  QFile file(options_.pendingReportPath);
  if (options_.pendingReportPath.isEmpty() || !file.exists()) co_return;
  QByteArray content;
  if (file.open(QIODevice::ReadOnly)) content = file.readAll();
  file.close();
  // The file is deleted before parsing, so an unreadable or malformed report is dropped rather
  // than retried on each start.
  file.remove();
  const QJsonObject report = QJsonDocument::fromJson(content).object();
  // Covers empty content, invalid JSON and a non-object top level, since all three yield an empty
  // object.
  if (report.isEmpty()) co_return;
  QString type = QStringLiteral("FatalSignal");
  QString message;
  // A signal report holds "signal"; an exception report instead holds "exception" as the [type,
  // message] array onTerminate wrote.
  if (report.contains(QStringLiteral("signal"))) {
    message = QStringLiteral("The last run ended on signal %1").arg(report.value(QStringLiteral("signal")).toInt());
  } else {
    const QJsonArray exception = report.value(QStringLiteral("exception")).toArray();
    type = exception.at(0).toString();
    message = exception.at(1).toString();
  }
  QJsonObject event = buildEvent(QStringLiteral("fatal"), type, message, QStringLiteral("previous run"));
  // The scope of the run that ended, not of this one.
  event.insert(QStringLiteral("release"), report.value(QStringLiteral("release")).toString());
  // This run's user and breadcrumbs are removed; only the user id and tenant tag recorded in the
  // file are put back.
  event.remove(QStringLiteral("user"));
  event.remove(QStringLiteral("breadcrumbs"));
  QJsonObject tags;
  if (report.contains(QStringLiteral("user_id")))
    event.insert(QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), report.value(QStringLiteral("user_id"))}});
  if (report.contains(QStringLiteral("tenant_id")))
    tags.insert(QStringLiteral("tenant_id"), report.value(QStringLiteral("tenant_id")));
  event.insert(QStringLiteral("tags"), tags);
  post(event);
  co_return;
}
