// zorvek-fake-server: the demo REST server for `scripts/run` and manual testing.
//   zorvek-fake-server [--port N] [--log] [--new-business]
//   (default 8765, on 127.0.0.1; --log prints each request; --new-business starts the demo business
//   without categories, products, services or expense categories, with AI suggestions on)
#include <QCoreApplication>
#include <QJsonObject>
#include <QCommandLineParser>
#include <QTime>
#include <QTimer>

#include <csignal>
#include <iostream>

#include "support/demo/demo_store.h"
#include "support/fake_server.h"

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addHelpOption();
  QCommandLineOption portOption("port", "Port on 127.0.0.1 to listen on.", "port", "8765");
  parser.addOption(portOption);
  QCommandLineOption logOption("log", "Print every request as it arrives: method, path, and whether it carried a token.");
  parser.addOption(logOption);
  QCommandLineOption newBusinessOption(
      "new-business", "Start the demo business with an empty catalog and no expense categories, AI suggestions on.");
  parser.addOption(newBusinessOption);
  parser.process(app);

  bool ok = false;
  const int port = parser.value(portOption).toInt(&ok);
  if (!ok || port <= 0 || port > 65535) {
    std::cerr << "zorvek-fake-server: bad port\n";
    return 2;
  }
  DemoStore store;
  FakeServer server(port);
  // Like the real server: a replayed write (same "X-Idempotency-Key") is not applied twice.
  server.setIdempotencyDedup(true);
  installDemoRoutes(server, store);
  if (parser.isSet(newBusinessOption)) makeNewBusiness(store);
  // For trying the application by hand: the server loses (or again gives) its answers to one
  // route after acting on the requests, as when a connection dies on the way back.
  //   curl -d '{"method":"POST","path":"/api/v1/accounting/payments","lose":true}' \
  //        http://127.0.0.1:8765/test/lose-answers
  server.on("POST", "/test/lose-answers", [&server](const RecordedRequest& request) {
    const QJsonObject body = request.json().toObject();
    const QString method = body.value("method").toString();
    const QString path = body.value("path").toString();
    if (method.isEmpty() || !path.startsWith('/'))
      return FakeResponse::json(422, QJsonObject{{"detail", "method and path are required"}});
    const bool lose = body.value("lose").toBool(true);
    server.setLoseAnswersTo(method, path, lose);
    return FakeResponse::json(QJsonObject{{"method", method.toUpper()}, {"path", path}, {"lose", lose}});
  });
  // The same for holding the answers to one route, as a slow line does (0 ms ends it):
  //   curl -d '{"method":"POST","path":"/api/v1/auth/switch-branch","ms":27000}' \
  //        http://127.0.0.1:8765/test/hold-answers
  server.on("POST", "/test/hold-answers", [&server](const RecordedRequest& request) {
    const QJsonObject body = request.json().toObject();
    const QString method = body.value("method").toString();
    const QString path = body.value("path").toString();
    const double ms = body.value("ms").toDouble(-1);
    if (method.isEmpty() || !path.startsWith('/') || ms < 0)
      return FakeResponse::json(422, QJsonObject{{"detail", "method, path and ms are required"}});
    server.setDelayAnswersTo(method, path, std::chrono::milliseconds(qint64(ms)));
    return FakeResponse::json(QJsonObject{{"method", method.toUpper()}, {"path", path}, {"ms", ms}});
  });
  std::cout << "zorvek-fake-server listening on " << server.baseUrl().toStdString() << std::endl;
  QTimer log;
  size_t logged = 0;
  if (parser.isSet(logOption)) {
    QObject::connect(&log, &QTimer::timeout, [&server, &logged] {
      const std::vector<RecordedRequest> requests = server.requests();
      for (; logged < requests.size(); ++logged) {
        const RecordedRequest& r = requests[logged];
        std::cout << QTime::currentTime().toString("HH:mm:ss.zzz").toStdString() << ' ' << r.method.toStdString()
                  << ' ' << r.path.toStdString() << (r.header("Authorization").isEmpty() ? " (no token)" : "")
                  << std::endl;
      }
    });
    log.start(50);
  }

  std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
  std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
  return app.exec();
}
