// The main of every test executable: an isolated home, Tanzanian local time, the offscreen
// platform, then each registered QtTest class in turn. An exception that escapes a test function
// fails it with its text, and the class goes on with its next function.
#include <QApplication>
#include <QMetaMethod>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "platform/secure_store.h"
#include "support/await_task.h"
#include "support/test_registry.h"

namespace {
std::vector<std::pair<const char*, TestFactory>>& registry() {
  static std::vector<std::pair<const char*, TestFactory>> tests;
  return tests;
}
std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception of unknown type";
  }
}

// The test functions of `test` that QtTest runs after `function`, in declaration order.
std::vector<QByteArray> functionsAfter(const QObject& test, const QByteArray& function) {
  std::vector<QByteArray> after;
  bool seen = false;
  const QMetaObject* meta = test.metaObject();
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    const QMetaMethod m = meta->method(i);
    const QByteArray name = m.name();
    if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || m.parameterCount() != 0 ||
        name.endsWith("_data") || name == "initTestCase" || name == "cleanupTestCase" || name == "init" ||
        name == "cleanup")
      continue;
    if (seen) after.push_back(name);
    if (name == function) seen = true;
  }
  return after;
}

// QtTest installs its crash handler anew for every class it runs, each chaining to the one
// before, so a crash in the second class loops between them until the time-out. One handler of
// our own names the function and lets the signal end the program at once.
const char* runningClass = "";

void onFatalSignal(int signal) {
  const char* function = QTest::currentTestFunction();
  const char* parts[] = {"CRASH  : ",    runningClass,      "::", function ? function : "?",
                         "() received ", strsignal(signal), "\n"};
  for (const char* part : parts) {
    if (write(STDERR_FILENO, part, std::strlen(part)) < 0) break;
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void installFatalSignalHandler() {
  for (int signal : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(signal, onFatalSignal);
}

// Runs one test class. QtTest marks a function that throws as failed and rethrows, giving up on
// the rest of the class; the exception is reported here with its text, and when awaitTask passed
// it on (so the function is known) the functions after it run. Options pass through; when the
// command line names functions, the class ends at the exception.
int runTestClass(QObject& test, const char* className, std::vector<char*> args) {
  runningClass = className;
  args.insert(args.begin() + 1, const_cast<char*>("-nocrashhandler"));
  const bool namesFunctions = std::any_of(args.begin() + 1, args.end(), [](const char* a) { return a[0] != '-'; });
  std::vector<QByteArray> resumeAt;
  int failures = 0;
  for (;;) {
    std::vector<char*> run = args;
    for (QByteArray& f : resumeAt) run.push_back(f.data());
    try {
      return failures + QTest::qExec(&test, static_cast<int>(run.size()), run.data());
    } catch (...) {
      ++failures;
      const std::exception_ptr error = std::current_exception();
      const auto& noted = test_detail::lastRethrown();
      const bool known = noted.error == error && !noted.testFunction.isEmpty();
      std::cout << "FAIL!  : " << className << "::" << (known ? noted.testFunction.constData() : "?")
                << "() threw: " << describe(error) << std::endl;
      if (!known || namesFunctions) {
        std::cout << "SKIP   : " << className << ": the functions after it did not run" << std::endl;
        return failures;
      }
      resumeAt = functionsAfter(test, noted.testFunction);
      if (resumeAt.empty()) return failures;
    }
  }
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
  // A crashing test prints its own failure; a debugger's stack dump per thread only buries it.
  qputenv("QTEST_DISABLE_STACK_DUMP", "1");
  QStandardPaths::setTestModeEnabled(true);

  installFatalSignalHandler();
  QApplication app(argc, argv);
  QApplication::setApplicationName("zorvek-tests");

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
    failures += runTestClass(*test, name, args);
  }
  if (!ranAny) {
    std::cerr << "no test class matched\n";
    return 2;
  }
  return failures == 0 ? 0 : 1;
}
