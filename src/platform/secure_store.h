#pragma once

#include <QCoroTask>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/provider_container.h"
#include "platform/session_generation.h"

// A failure of the operating system's secure store. Its text names the operation and key,
// never the value.
class SecureStoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A key/value store for secrets. Every call answers asynchronously; none blocks the UI thread.
class SecureStore {
 public:
  virtual ~SecureStore() = default;

  // The stored text, or none when the key is absent.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<> write(QString key, QString value) = 0;
  // Removing an absent key is not an error.
  virtual QCoro::Task<> remove(QString key) = 0;

  // The generation of the session kept here: one store per container, so every part of it that
  // stores a server answer asks the same one whether the session that asked is still current.
  SessionGeneration& sessionGeneration() { return generation_; }

 private:
  SessionGeneration generation_;
};

// The system keychain (Secret Service, Windows Credential Manager, macOS Keychain) under the
// service name "zorvek". Never falls back to storing secrets in plain files.
class KeychainSecureStore : public SecureStore {
 public:
  explicit KeychainSecureStore(QString service = QStringLiteral("zorvek"));

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

 private:
  QString service_;
};

// Keeps values in memory only, for tests and for runs without a keychain.
class InMemorySecureStore : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<> write(QString key, QString value) override;
  QCoro::Task<> remove(QString key) override;

  // Synchronous views for tests.
  const QMap<QString, QString>& values() const { return values_; }
  void setValue(const QString& key, const QString& value) { values_.insert(key, value); }
  void clear() { values_.clear(); }

 private:
  QMap<QString, QString> values_;
};

// The system keychain behind a write-through cache (see CachingSecureStore).
std::shared_ptr<SecureStore> makeSystemSecureStore();

// The store every part of a container reads and writes: the system's; tests and previews
// override it with an in-memory one.
inline const Provider<SecureStore> secureStoreProvider{"secureStoreProvider",
                                                       [](ProviderContainer&) { return makeSystemSecureStore(); }};
