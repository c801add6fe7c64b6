#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <mutex>

class FakeServer;

// The demo business that the fake server serves to `scripts/run` and to end-to-end tests:
// an owner, a staff account and a stock clerk, products, customers and orders. Handlers run on the server's
// threads, so every access goes through `with`.
class DemoStore {
 public:
  DemoStore();

  // Runs `f` with the data locked; `f` may read and change it.
  template <class F>
  auto with(F&& f) {
    std::lock_guard lock(mutex_);
    return f(data_);
  }

  static constexpr const char* ownerEmail = "owner@demo.zorvek.test";
  static constexpr const char* ownerPhone = "+255712345678";
  static constexpr const char* ownerPassword = "demo-owner-pass";
  static constexpr const char* staffEmail = "staff@demo.zorvek.test";
  static constexpr const char* staffPhone = "+255712000002";
  static constexpr const char* staffPassword = "demo-staff-pass";
  static constexpr const char* staffId = "STF-7K4M2Q";
  // A stock clerk: sees the catalog and records stock movements, nothing else.
  static constexpr const char* stockClerkEmail = "stock@demo.zorvek.test";
  static constexpr const char* stockClerkPhone = "+255712000003";
  static constexpr const char* stockClerkPassword = "demo-stock-pass";
  static constexpr const char* stockClerkId = "STF-8P3R6T";
  // A staff member signed in for the first time with a temporary password: held on the password
  // change until a new one is set.
  static constexpr const char* newStaffEmail = "newstaff@demo.zorvek.test";
  static constexpr const char* newStaffPhone = "+255712000004";
  static constexpr const char* newStaffPassword = "demo-temp-pass";
  static constexpr const char* newStaffId = "STF-9Q5W3X";
  // A field agent (role "agent"): registers businesses for their owners and resets owners'
  // passwords; its codes are registrationCode and resetCode too.
  static constexpr const char* agentEmail = "agent@demo.zorvek.test";
  static constexpr const char* agentPhone = "+255712000009";
  static constexpr const char* agentPassword = "demo-agent-pass";
  // The one-time code the demo server sends for password recovery (there is no SMS here).
  static constexpr const char* resetCode = "246810";
  // The one-time code the demo server sends to a telephone number or e-mail address at sign-up.
  static constexpr const char* registrationCode = "135790";
  static constexpr const char* tenantId = "tenant-demo-1";
  static constexpr const char* mainBranchId = "branch-main";

 private:
  std::mutex mutex_;
  QJsonObject data_;
};

// The demo business on its first day: no product or expense categories, products or services
// (nor the records that name them), and AI suggestions on.
void makeNewBusiness(DemoStore& store);

// A part of the demo server's routes. Each area registers its own with
// ZORVEK_DEMO_ROUTES(name) { ... }, so areas never edit one shared file.
using DemoRoutes = std::function<void(FakeServer&, DemoStore&)>;
bool registerDemoRoutes(const char* name, DemoRoutes routes);
void installDemoRoutes(FakeServer& server, DemoStore& store);

#define ZORVEK_DEMO_ROUTES(name)                                                      \
  static void zorvekDemoRoutes_##name(FakeServer& server, DemoStore& store);         \
  static const bool zorvekDemoRoutesRegistered_##name =                             \
      registerDemoRoutes(#name, &zorvekDemoRoutes_##name);                           \
  static void zorvekDemoRoutes_##name([[maybe_unused]] FakeServer& server, [[maybe_unused]] DemoStore& store)
