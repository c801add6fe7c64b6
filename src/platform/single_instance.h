#pragma once

// One running copy of the application per user account of the computer. The first start holds a
// lock file beside the local database and listens on a local socket named after that file; a
// later start finds the lock held, asks the running copy through the socket to bring its window
// to the front, and ends without opening anything else. A lock left by a copy that crashed names
// a process that no longer runs and is taken over.
//
//   SingleInstance instance(AppDatabase::defaultPath() + ".lock");
//   if (!instance.claim()) return 0;   // the running copy comes to the front
//   connect(&instance, &SingleInstance::activationRequested, window, [window] { ... raise ... });

#include <QLockFile>
#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  explicit SingleInstance(QString lockPath, QObject* parent = nullptr);
  ~SingleInstance() override;

  // True when this process is the running copy from now on (it holds the lock and listens), and
  // also when the lock cannot be made at all (a start is never refused for want of a lock file).
  // False when another copy runs: it has been asked to come to the front, waiting at most
  // `wait` for its socket (it may have only just taken the lock). Blocks: call it from main.
  bool claim(std::chrono::milliseconds wait = std::chrono::seconds(3));

  // The local socket's name for a lock file: one per file, so per user account.
  static QString serverName(const QString& lockPath);

 signals:
  // Another start asked this copy to come to the front.
  void activationRequested();

 private:
  void listen();

  QString lockPath_;
  QLockFile lock_;
  QLocalServer* server_ = nullptr;
};
