#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

#include "platform/single_instance.h"
#include "support/test_env.h"
#include "support/test_registry.h"

namespace {

QByteArray digestOf(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

}  // namespace

// One running copy per user account: the lock file beside the database and the local socket.
class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  // The first start runs; a second one finds it, asks it to the front and does not run; once the
  // first is gone, a start runs again.
  void secondStartRaisesTheFirst() {
    TempDir dir;
    const QString lock = dir.file("zorvek.db.lock");
    auto first = std::make_unique<SingleInstance>(lock);
    QVERIFY(first->claim());
    QSignalSpy raised(first.get(), &SingleInstance::activationRequested);
    {
      SingleInstance second(lock);
      QVERIFY(!second.claim());
    }
    QTRY_COMPARE(raised.count(), 1);
    first.reset();
    SingleInstance later(lock);
    QVERIFY(later.claim());
  }

  // Another user account (another documents folder) has a lock and a socket of its own.
  void otherAccountsDoNotMeet() {
    TempDir mine, theirs;
    SingleInstance me(mine.file("zorvek.db.lock"));
    SingleInstance them(theirs.file("zorvek.db.lock"));
    QVERIFY(me.claim());
    QVERIFY(them.claim());
    QVERIFY(SingleInstance::serverName(mine.file("zorvek.db.lock")) !=
            SingleInstance::serverName(theirs.file("zorvek.db.lock")));
  }

  // A copy that died without letting go leaves its lock file behind, naming a process that no
  // longer runs; the next start takes it over.
  void aCrashedCopyDoesNotBlock() {
    TempDir dir;
    const QString lock = dir.file("zorvek.db.lock");
    QProcess gone;
    qint64 pid = 0;
    QObject::connect(&gone, &QProcess::started, &gone, [&] { pid = gone.processId(); });
    gone.start("true", {});
    QVERIFY(gone.waitForFinished());
    QVERIFY(pid > 0);
    {
      QFile file(lock);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::number(pid) + "\nzorvek\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    SingleInstance next(lock);
    QVERIFY(next.claim());
    SingleInstance another(lock);
    QVERIFY(!another.claim(std::chrono::milliseconds(200)));
  }

  // The application itself started as a second copy: it asks the running one (here, this test
  // holding the lock of a documents folder) to come to the front, ends with code 0 and leaves
  // the database file and the folder exactly as they were.
  void secondProcessEndsAndLeavesTheDatabase() {
    TempDir home;
    QDir(home.path()).mkpath("Documents");
    const QDir documents(home.file("Documents"));
    const QString database = documents.filePath("zorvek.db");
    {
      QFile file(database);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("the first copy's database");
    }
    const QByteArray before = digestOf(database);
    SingleInstance running(documents.filePath("zorvek.db.lock"));
    QVERIFY(running.claim());
    QSignalSpy raised(&running, &SingleInstance::activationRequested);
    const QStringList filesBefore = documents.entryList(QDir::Files | QDir::Hidden);

    QProcess second;
    second.setProgram(QStringLiteral(ZORVEK_APP_BINARY));
    second.setProcessEnvironment(appEnvironment(home));
    second.start();
    QVERIFY(second.waitForStarted());
    QVERIFY(waitUntil([&] { return second.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(raised.count(), 1);
    QCOMPARE(digestOf(database), before);
    QCOMPARE(documents.entryList(QDir::Files | QDir::Hidden), filesBefore);
  }

 private:
  // The application's environment with its home (and so its documents folder, preferences and
  // data) in `dir`, drawn off screen.
  static QProcessEnvironment appEnvironment(const TempDir& dir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.file(".config"));
    env.insert("XDG_DATA_HOME", dir.file(".local/share"));
    env.insert("XDG_CACHE_HOME", dir.file(".cache"));
    env.remove("XDG_DOCUMENTS_DIR");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
  }
};

ZORVEK_TEST(SingleInstanceTest);
#include "test_single_instance.moc"
