/*
 * Claims the single running copy. A free lock makes this process listen on a local socket
 * reachable only by the same user. A held lock sends claim into connect attempts until the
 * deadline, and it writes one "raise" line to whichever copy answers. Any other lock error lets
 * the start go on without a lock. The server emits activationRequested only for an exact "raise"
 * line, then closes that connection.
 */
#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
}  // namespace

SingleInstance::SingleInstance(QString lockPath, QObject* parent)
    : QObject(parent), lockPath_(std::move(lockPath)), lock_(lockPath_) {
  // Only a lock whose process is gone counts as stale, however long the copy has been running.
  lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  lock_.unlock();
}

QString SingleInstance::serverName(const QString& lockPath) {
  // The absolute, cleaned path makes two spellings of one file give one name. The first 24 hex
  // characters (12 bytes of the hash) keep the name short and free of path separators.
  const QByteArray key = QDir::cleanPath(QFileInfo(lockPath).absoluteFilePath()).toUtf8();
  return QStringLiteral("zorvek-") +
         QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

bool SingleInstance::claim(std::chrono::milliseconds wait) {
  // On a first run the lock's directory may not exist yet, and the lock file could not be made
  // without it.
  QDir().mkpath(QFileInfo(lockPath_).absolutePath());
  if (lock_.tryLock(0)) {
    listen();
    return true;
  }
  if (lock_.error() != QLockFile::LockFailedError) {
    qWarning("zorvek: cannot use the lock file %s (error %d); starting without it", qPrintable(lockPath_),
             int(lock_.error()));
    return true;
  }
  // Another copy holds the lock: knock on its socket (it listens right after taking the lock).
  const QDeadlineTimer deadline(wait);
  do {
    QLocalSocket socket;
    socket.connectToServer(serverName(lockPath_));
    // Clamping to 0 keeps an expired deadline from becoming waitForConnected(-1), which waits
    // without limit.
    if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
      socket.write(kRaise);
      socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 0)));
      socket.disconnectFromServer();
      return false;
    }
    // A refused connection fails at once while the other copy has the lock but is not yet
    // listening, so the attempts are spaced out.
    QThread::msleep(50);
  } while (!deadline.hasExpired());
  qWarning("zorvek: another copy holds %s but did not answer", qPrintable(lockPath_));
  return false;
}

void SingleInstance::listen() {
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = serverName(lockPath_);
  // A socket file left by a copy that crashed would refuse the name.
  QLocalServer::removeServer(name);
  if (!server_->listen(name)) {
    qWarning("zorvek: cannot listen on %s: %s", qPrintable(name), qPrintable(server_->errorString()));
    return;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    // One newConnection signal may stand for several waiting connections, so all of them are
    // taken.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      auto read = [this, socket] {
        if (!socket->canReadLine()) return;
        const QByteArray line = socket->readLine();
        if (line == kRaise) emit activationRequested();
        socket->disconnectFromServer();
      };
      connect(socket, &QLocalSocket::readyRead, this, read);
      // The line may already be buffered before readyRead was connected; until a whole line is
      // there the read waits for more data.
      read();
    }
  });
}
