// The main of every test executable: an isolated home, Tanzanian local time, the offscreen
// platform, then each registered QtTest class in turn.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "platform/secure_store.h"
#include "support/test_registry.h"

namespace {
std::vector<std::pair<const char*, TestFactory>>& registry() {
  static std::vector<std::pair<const char*, TestFactory>> tests;
  return tests;
}
}  // namespace

bool registerTestClass(const char* name, TestFactory factory) {
  registry().emplace_back(name, std::move(factory));
  return true;
}

int main(int argc, char* argv[]) {
  // A private home per run keeps settings, documents and caches away from the user's own.
  QTemporaryDir home;
  if (!home.isValid()) return 2;
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
  qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
  qputenv("TZ", "Africa/Dar_es_Salaam");
  tzset();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QStandardPaths::setTestModeEnabled(true);

  QApplication app(argc, argv);
  QApplication::setApplicationName("zorvek-tests");
  // Tests never touch the user's keychain: the shared secure store lives in memory. The one test
  // of the real keychain builds its own KeychainSecureStore.
  SecureStore::installShared(std::make_shared<InMemorySecureStore>());

  // An optional first argument that is not an option names the one class to run.
  std::string only;
  std::vector<char*> args(argv, argv + argc);
  if (argc > 1 && argv[1][0] != '-') {
    only = argv[1];
    args.erase(args.begin() + 1);
  }

  int failures = 0;
  bool ranAny = false;
  for (auto& [name, factory] : registry()) {
    if (!only.empty() && only != name) continue;
    ranAny = true;
    auto test = factory();
    failures += QTest::qExec(test.get(), static_cast<int>(args.size()), args.data());
  }
  if (!ranAny) {
    std::cerr << "no test class matched\n";
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
