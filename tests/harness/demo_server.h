#pragma once

// The demo server as `scripts/run` starts it, spoken to over real HTTP by the demo route tests.

#include <QDate>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "support/demo/demo_api.h"
#include "support/demo/demo_store.h"
#include "support/fake_server.h"

namespace demo_test {
struct Answer {
  int status = 0;
  QJsonValue json;
  QJsonObject object() const { return json.toObject(); }
};

inline const QDate demoDay(2026, 12, 15);

// The demo server as `scripts/run` starts it, spoken to over real HTTP. Its clock stands at `now`
// (by default an afternoon), since the demo dates its records by the time of day.
class DemoServer {
 public:
  explicit DemoServer(const QDateTime& now = QDateTime(demoDay, QTime(14, 0))) : time_(now) {
    installDemoRoutes(server_, store_);
  }

  Answer send(const QString& method, const QString& path, const QJsonObject& body = {}, const QString& token = {},
              const QByteArray& idempotencyKey = {}) {
    QNetworkRequest request{QUrl(server_.baseUrl() + "/api/v1" + path)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    if (!idempotencyKey.isEmpty()) request.setRawHeader("X-Idempotency-Key", idempotencyKey);
    const QByteArray payload = method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact);
    QNetworkReply* reply = nam_.sendCustomRequest(request, method.toUtf8(), payload);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), {}};
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll());
    a.json = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    reply->deleteLater();
    return a;
  }

  Answer signIn(const QString& identifier, const QString& password) {
    return send("POST", "/auth/login", QJsonObject{{"identifier", identifier}, {"password", password}});
  }
  QString ownerToken() {
    return signIn(DemoStore::ownerEmail, DemoStore::ownerPassword).object().value("access_token").toString();
  }

 private:
  demo::PinnedDemoTime time_;  // first in, last out: the server's threads read it
  DemoStore store_;
  FakeServer server_;
  QNetworkAccessManager nam_;
};

inline QString today(const char* time) { return demoDay.toString(Qt::ISODate) + "T" + time; }
inline QString yesterday(const char* time) { return demoDay.addDays(-1).toString(Qt::ISODate) + "T" + time; }
}  // namespace demo_test
