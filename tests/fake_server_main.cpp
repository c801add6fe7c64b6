// zorvek-fake-server: the demo REST server for `scripts/run` and manual testing.
//   zorvek-fake-server [--port N]   (default 8765, on 127.0.0.1)
#include <QCoreApplication>
#include <QCommandLineParser>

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

  std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
  std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
  return app.exec();
}
