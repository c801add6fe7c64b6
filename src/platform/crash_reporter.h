#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// Our own small crash-reporting client. It keeps a scope (user, tags) and the last navigation
// breadcrumbs, and turns every error that escapes an event handler or a detached task (platform/detach.h) into one
// JSON event posted to the configured endpoint (with no endpoint the event is only logged). A
// fatal signal or an uncaught exception writes a short report file that is sent at the next
// start. Events never carry request bodies, headers or secrets: texts pass a redaction of
// bearer tokens and password/token/code values first.
class CrashReporter : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString endpoint;  // empty: events are only logged
    QString environment;
    QString release;
    double traceSampleRate = 0.2;
    bool debug = false;
    QString pendingReportPath;  // where a fatal report waits for the next start
  };
  struct User {
    QString id;
    std::optional<QString> email;
    QString username;
    QJsonObject data;  // extra values
  };
  struct Breadcrumb {
    QDateTime timestamp;
    QString category;
    QString message;
  };

  static CrashReporter& instance();

  void init(Options options);
  const Options& options() const { return options_; }

  // Scope.
  void setUser(std::optional<User> user);
  const std::optional<User>& user() const { return user_; }
  void setTag(const QString& key, const QString& value);
  void removeTag(const QString& key);
  const QMap<QString, QString>& tags() const { return tags_; }
  void addBreadcrumb(const QString& category, const QString& message);
  const QList<Breadcrumb>& breadcrumbs() const { return breadcrumbs_; }
  // Forgets scope and breadcrumbs (tests).
  void resetScope();

  // Reports an error; `where` names the place it escaped from.
  void captureException(std::exception_ptr error, const QString& where);
  // Runs `deliver` and reports an exception that escapes it; answers false then.
  bool notifyGuarded(const std::function<bool()>& deliver, const QString& where = QStringLiteral("event handler"));

  // Fatal signals and uncaught exceptions write the pending report file.
  void installFatalHandlers();
  // Sends the report a fatal end of the last run left behind, then removes it.
  QCoro::Task<> sendPendingReport();

  // The event for an error, as it would be sent.
  QJsonObject buildEvent(const QString& level, const QString& type, const QString& message, const QString& where) const;
  static QString redact(QString text);

 signals:
  // Told for every event, after redaction (sent or only logged).
  void eventCaptured(const QJsonObject& event);

 private:
  explicit CrashReporter(QObject* parent = nullptr);
  void post(const QJsonObject& event);
  void refreshFatalPrefix();

  Options options_;
  std::optional<User> user_;
  QMap<QString, QString> tags_;
  QList<Breadcrumb> breadcrumbs_;
  QNetworkAccessManager* nam_ = nullptr;
};
