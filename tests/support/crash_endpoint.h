/*
 * Test fixture that points the shared CrashReporter at a fake server's /crash route and reads back
 * what arrived there. The constructor registers an empty 200 JSON answer, then initialises the
 * reporter with that endpoint plus the configured environment and release. The destructor
 * initialises it again with default options.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>

#include "config/crash_reporting_config.h"
#include "platform/crash_reporter.h"
#include "support/fake_server.h"

// Crash reports go to "/crash" on the given fake server while an instance lives.
class CrashEndpoint {
 public:
  explicit CrashEndpoint(FakeServer& server) : server_(server) {
    server_.onJson("POST", "/crash", 200, QJsonObject{});
    CrashReporter::Options options;
    options.endpoint = server_.baseUrl() + "/crash";
    options.environment = CrashReportingConfig::environment();
    options.release = CrashReportingConfig::resolveRelease();
    CrashReporter::instance().init(options);
  }
  // Re-initialises the shared reporter with default options, so the next test does not start with
  // this server's endpoint.
  ~CrashEndpoint() { CrashReporter::instance().init({}); }
  // Copies are disabled because each copy's destructor would reset the shared reporter again.
  CrashEndpoint(const CrashEndpoint&) = delete;
  CrashEndpoint& operator=(const CrashEndpoint&) = delete;

  // Each POST body the route received, parsed as a JSON object, in the order requestsTo lists
  // them.
  QList<QJsonObject> events() const {
    QList<QJsonObject> result;
    for (const auto& r : server_.requestsTo("POST", "/crash")) result << r.json().toObject();
    return result;
  }
  // The raw bodies the endpoint received.
  QByteArray allBodies() const {
    QByteArray all;
    for (const auto& r : server_.requestsTo("POST", "/crash")) all += r.body + '\n';
    return all;
  }

 private:
  FakeServer& server_;
};
