/*
 * Backs SecureStore with the system keychain through QtKeychain jobs, and with a QMap for the
 * in-memory store. Each keychain call builds one job for the service name and key, awaits its
 * finished signal, then reads the job's error. A missing entry reads as an absent value and counts
 * as a successful remove. Any other error throws SecureStoreError naming the operation and key.
 */
#include "platform/secure_store.h"

#include "platform/caching_secure_store.h"

#include <QCoroSignal>
#include <QPointer>
#include <qt6keychain/keychain.h>

namespace {

// Deferring the deletion to the event loop keeps a job from being destroyed while it is still
// inside its own finished signal, where the awaiting coroutine resumes.
struct DeleteLater {
  void operator()(QObject* object) const {
    if (object) object->deleteLater();
  }
};

template <class JobT>
std::unique_ptr<JobT, DeleteLater> makeJob(const QString& service, const QString& key) {
  std::unique_ptr<JobT, DeleteLater> job(new JobT(service));
  // The unique_ptr owns the job, so it must not delete itself on finishing before error() and
  // textData() are read.
  job->setAutoDelete(false);
  job->setInsecureFallback(false);
  job->setKey(key);
  return job;
}

// Starts the job and completes when it has finished; the connection is made before the start,
// so a job that finishes at once is not missed.
QCoro::Task<> run(QKeychain::Job* job) {
  auto finished = qCoro(job, &QKeychain::Job::finished);
  job->start();
  co_await std::move(finished);
}

[[noreturn]] void fail(const char* operation, const QString& key, const QKeychain::Job& job) {
  throw SecureStoreError(QStringLiteral("Secure store %1 of \"%2\" failed: %3")
                             .arg(QString::fromUtf8(operation), key, job.errorString())
                             .toStdString());
}

}  // namespace

std::shared_ptr<SecureStore> makeSystemSecureStore() {
  // Every read of the session would otherwise be a Secret Service round trip.
  return std::make_shared<CachingSecureStore>(std::make_shared<KeychainSecureStore>());
}

KeychainSecureStore::KeychainSecureStore(QString service) : service_(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  auto job = makeJob<QKeychain::ReadPasswordJob>(service_, key);
  co_await run(job.get());
  // EntryNotFound is itself an error code, so it is checked before the general error test.
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) fail("read", key, *job);
  co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value) {
  auto job = makeJob<QKeychain::WritePasswordJob>(service_, key);
  job->setTextData(value);
  co_await run(job.get());
  if (job->error() != QKeychain::NoError) fail("write", key, *job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key) {
  auto job = makeJob<QKeychain::DeletePasswordJob>(service_, key);
  co_await run(job.get());
  // Removing an absent key succeeds, as SecureStore promises.
  if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) fail("delete", key, *job);
}

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key) {
  if (auto it = values_.constFind(key); it != values_.constEnd()) co_return *it;
  co_return std::nullopt;
}

QCoro::Task<> InMemorySecureStore::write(QString key, QString value) {
  values_.insert(key, value);
  co_return;
}

QCoro::Task<> InMemorySecureStore::remove(QString key) {
  values_.remove(key);
  co_return;
}
