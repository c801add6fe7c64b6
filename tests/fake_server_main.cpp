// zorvek-fake-server: the demo REST server for `scripts/run` and manual testing.
//   zorvek-fake-server [--port N] [--log]   (default 8765, on 127.0.0.1; --log prints each request)
#include <QCoreApplication>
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
