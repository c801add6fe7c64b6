#pragma once

// What the checklist and how-to video tests share: the session fixture (fake server, real
// database file, in-memory secure store, clean preferences), sign-in as owner or staff, the
// server's checklist answer, and a URL launcher that records what it was asked to open.

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

#include "providers/app_update_provider.h"
#include "providers/setup_checklist_provider.h"
#include "session/session_fixture.h"

namespace checklist_test {

inline const QString statusPath = QStringLiteral("/api/v1/onboarding/status");
inline const QString videosPath = QStringLiteral("/api/v1/tutorial-videos");

inline session_test::Account owner(const QString& tenant = QStringLiteral("t-1"), const QString& user = QStringLiteral("u-owner")) {
  return {tenant, user, QStringLiteral("owner")};
}
inline session_test::Account staff() { return {QStringLiteral("t-1"), QStringLiteral("u-staff"), QStringLiteral("staff")}; }

// A checklist answer: the steps as (key, completed) in order, and the required counts.
inline QJsonObject statusJson(const QList<std::pair<QString, bool>>& steps, int done, int total, bool aiEnabled = false) {
  QJsonArray items;
  for (const auto& [key, completed] : steps)
    items.append(QJsonObject{{"key", key}, {"completed", completed}, {"count", completed ? 1 : 0}, {"required", true}});
  return QJsonObject{{"items", items},
                     {"required_total", total},
                     {"required_done", done},
                     {"ai_enabled", aiEnabled},
                     {"business_type", QJsonValue()}};
}

// `done` of the first `total` standard steps completed, all required.
inline QJsonObject progressJson(int done, int total, bool aiEnabled = false) {
  static const QStringList keys{"business_profile",     "add_product_category", "add_product",
                                "add_service",          "add_expense_category", "record_first_expense",
                                "record_first_sale"};
  QList<std::pair<QString, bool>> steps;
  for (int i = 0; i < total && i < keys.size(); ++i) steps.append({keys[i], i < done});
  return statusJson(steps, done, total, aiEnabled);
}

}  // namespace checklist_test

struct ChecklistFixture : SessionFixture {
  std::shared_ptr<std::vector<QUrl>> opened = std::make_shared<std::vector<QUrl>>();

  ChecklistFixture() { prepare(*container); }

  // A new run on the same device: a fresh container over the same store, preferences and
  // database file, with the session restored from the store.
  void restart() {
    openContainer();
    prepare(*container);
    session_test::await(auth().checkAuthStatus());
  }

  SetupChecklistNotifier& checklist() { return container->read(setupChecklistProvider); }
  void serveStatus(const QJsonObject& status) { server.onJson("GET", checklist_test::statusPath, 200, status); }
  int statusRequests() const { return server.countOf("GET", checklist_test::statusPath); }
  std::optional<QString> storedDismissal() const {
    const auto& values = store->values();
    auto it = values.find(SecureKeys::setupChecklistDismissed);
    return it == values.end() ? std::nullopt : std::optional<QString>(*it);
  }
  // Runs the event loop until no fetch is running.
  bool settle() {
    return waitUntil([this] { return !checklist().state().isLoading; });
  }

 private:
  void prepare(ProviderContainer& c) {
    auto opened = this->opened;
    c.overrideWithValue(urlLauncherProvider, std::make_shared<UrlLauncher>([opened](const QUrl& url) {
                          opened->push_back(url);
                          return true;
                        }));
  }
};
