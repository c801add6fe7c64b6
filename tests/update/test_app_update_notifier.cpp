/*
 * Tests AppUpdateNotifier against the fake server: checks that run at the same time share one
 * request, and a failed check falls back to a cached required policy. Further cases cover reading
 * that cache from QSettings and caching required policies reported by other API calls. The rest
 * check the once-per-build rule for optional offers, which store addresses may be handed to the
 * launcher, and the version label. Checks are coroutine tasks, driven to completion by awaitTask
 * or by polling a CheckResult.
 */
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include "support/await_task.h"
#include "support/test_registry.h"
#include "update_fixture.h"

namespace {

using namespace std::chrono_literals;

// done is set only after the awaited task has returned, so a poll can tell an unfinished check
// from one that returned no policy.
struct CheckResult {
  bool done = false;
  std::optional<AppUpdatePolicy> policy;
};

QCoro::Task<> collect(QCoro::Task<std::optional<AppUpdatePolicy>> task, CheckResult* out) {
  out->policy = co_await std::move(task);
  out->done = true;
}

// The status's name, or "none" without a policy.
QString statusOf(const std::optional<AppUpdatePolicy>& policy) {
  return policy ? appUpdateStatusName(policy->status) : QStringLiteral("none");
}

}  // namespace

class AppUpdateNotifierTest : public QObject {
  Q_OBJECT

 private slots:
  void concurrentChecksShareOneRequest() {
    UpdateFixture f;
    // The answer is held back 200 ms, so the second check starts while the first is still waiting.
    // Both must get the same policy from one request.
    f.answerPolicy(policyJson("optional", 40, 30), 200ms);
    auto& updates = f.notifier();

    CheckResult first, second;
    auto a = collect(updates.check(), &first);
    auto b = collect(updates.check(), &second);
    QVERIFY(updates.isCheckRunning());
    QVERIFY(waitUntil([&] { return first.done && second.done; }));

    QCOMPARE(f.checksSent(), 1);
    QCOMPARE(statusOf(first.policy), QString("optional"));
    QCOMPARE(second.policy->latestBuild, qint64(40));
    QCOMPARE(statusOf(updates.state()), QString("optional"));
    // The request carries the fixture's identity: platform windows, build 37, version 1.4.2.
    const auto sent = f.server->requestsTo("GET", "/api/v1/mobile/version-policy").at(0);
    QCOMPARE(sent.queryValue("platform"), QString("windows"));
    QCOMPARE(sent.queryValue("build"), QString("37"));
    QCOMPARE(sent.queryValue("version"), QString("1.4.2"));

    // The finished check is forgotten: the next caller starts a new one.
    QVERIFY(!updates.isCheckRunning());
    awaitTask(updates.check());
    QCOMPARE(f.checksSent(), 2);
  }

  // A failed check falls back to the cached required policy only while the installed build is
  // below its minimum; otherwise it lifts a block and keeps any other state.
  void failedCheckFallsBackToCachedBlock_data() {
    QTest::addColumn<QString>("installedBuild");
    QTest::addColumn<QString>("cachedStatus");  // answered while online, then cached; "" = none
    QTest::addColumn<int>("cachedMinimum");
    QTest::addColumn<QString>("expected");

    // Row 1: installed 37 is below the cached minimum 40, so the check blocks. Row 2: 40 is not
    // below 40, so the block is lifted and no policy remains. Row 3: "dev" is not a number and
    // counts as build 0, which is below 1.
    QTest::newRow("below cached minimum: blocks") << "37" << "required" << 40 << "required";
    QTest::newRow("at cached minimum: lifted") << "40" << "required" << 40 << "none";
    QTest::newRow("unreadable build counts as 0") << "dev" << "required" << 1 << "required";
    // When the online answer was optional or current rather than required, a failed check keeps
    // the state that answer left.
    QTest::newRow("optional answer replaced the cached block")
        << "37" << "optional" << 40 << "optional";
    QTest::newRow("current answer: state kept") << "37" << "current" << 40 << "current";
  }
  void failedCheckFallsBackToCachedBlock() {
    QFETCH(QString, installedBuild);
    QFETCH(QString, cachedStatus);
    QFETCH(int, cachedMinimum);
    QFETCH(QString, expected);

    UpdateFixture f(installedBuild);
    auto& updates = f.notifier();
    // An earlier run cached a block; this run's first answer overwrites the cache.
    AppUpdateCache::write(AppUpdatePolicy::fromJson(policyJson("required", 50, cachedMinimum)));
    // The online answer reuses cachedMinimum, so the required rows cache the same minimum again.
    f.answerPolicy(policyJson(cachedStatus, 50, cachedMinimum));
    awaitTask(updates.check());

    f.goOffline();
    // The offline check's returned policy and the notifier's state must agree in every row.
    const auto answered = awaitTask(updates.check());
    QCOMPARE(statusOf(answered), expected);
    QCOMPARE(statusOf(updates.state()), expected);
  }

  void failedCheckLiftsBlockWithoutCache() {
    UpdateFixture f;
    auto& updates = f.notifier();
    f.answerPolicy(policyJson("required", 50, 40));
    awaitTask(updates.check());
    QVERIFY(updates.isRequired());
    // Removing the stored status leaves no usable cache, so the offline check returns no policy
    // and lifts the block.
    QSettings().remove("cached_update_status");

    f.goOffline();
    QVERIFY(!awaitTask(updates.check()));
    QVERIFY(!updates.isRequired());
  }

  void cachedBlockReadsDefaultsForMissingKeys() {
    UpdateFixture f;
    QSettings settings;
    // Only status and minimum build are stored. The missing fields come back as defaults: platform
    // windows, a fixed title and message, and latest build 0.
    settings.setValue("cached_update_status", "required");
    settings.setValue("cached_update_minimum_build", 40);
    f.goOffline();
    const auto policy = awaitTask(f.notifier().check());
    QVERIFY(policy);
    QCOMPARE(policy->platform, QString("windows"));
    QCOMPARE(policy->title, QString("Update required"));
    QCOMPARE(policy->message, QString("Update Zorvek to continue."));
    QCOMPARE(policy->latestBuild, qint64(0));

    // The status must match "required" exactly; the capitalised form reads as no cached block.
    settings.setValue("cached_update_status", "REQUIRED");
    QVERIFY(!AppUpdateCache::readRequired());
  }

  void requiredFromApiIsCachedOthersIgnored() {
    UpdateFixture f;
    auto& updates = f.notifier();
    // requireFromApi ignores an optional policy and leaves the state empty. A required one sets
    // the state and caches its minimum build and store URL.
    updates.requireFromApi(AppUpdatePolicy::fromJson(policyJson("optional", 41, 30)));
    QVERIFY(!updates.state());

    updates.requireFromApi(AppUpdatePolicy::fromJson(policyJson("required", 41, 40)));
    QVERIFY(updates.isRequired());
    const auto cached = AppUpdateCache::readRequired();
    QVERIFY(cached);
    QCOMPARE(cached->minimumSupportedBuild, qint64(40));
    QCOMPARE(cached->storeUrl, QString("https://downloads.zorvek.test/win"));
  }

  void optionalOfferedOncePerBuild() {
    UpdateFixture f;
    auto& updates = f.notifier();
    const auto build40 = AppUpdatePolicy::fromJson(policyJson("optional", 40, 30));
    const auto build41 = AppUpdatePolicy::fromJson(policyJson("optional", 41, 30));
    // Only optional policies are offered. Dismissing build 40 hides only that build, so 41 is
    // still offered.
    QVERIFY(updates.shouldShowOptional(build40));
    QVERIFY(!updates.shouldShowOptional(AppUpdatePolicy::fromJson(policyJson("current", 40, 30))));
    QVERIFY(!updates.shouldShowOptional(AppUpdatePolicy::fromJson(policyJson("required", 40, 30))));

    updates.dismissOptional(build40);
    QVERIFY(!updates.shouldShowOptional(build40));
    QVERIFY(updates.shouldShowOptional(build41));
  }

  void storeAddressRule_data() {
    // Only http or https addresses with a host and valid syntax are opened, and the scheme may be
    // in capitals. Empty, relative, schemeless, file, script and other-scheme addresses are
    // refused, as are a missing host and a host containing a space.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://downloads.zorvek.test/win/setup.exe?ch=stable" << true;
    QTest::newRow("http with port") << "http://10.0.0.5:8080/zorvek" << true;
    QTest::newRow("scheme in capitals") << "HTTPS://downloads.zorvek.test/" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("relative path") << "/downloads/zorvek.exe" << false;
    QTest::newRow("no scheme") << "downloads.zorvek.test/win" << false;
    QTest::newRow("local file") << "file:///C:/Windows/System32/cmd.exe" << false;
    QTest::newRow("network share") << "file://server/share/setup.exe" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("other scheme") << "ms-settings:windowsupdate" << false;
    QTest::newRow("https without host") << "https:///setup.exe" << false;
    QTest::newRow("not an address") << "https://exa mple.test/" << false;
  }
  void storeAddressRule() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    UpdateFixture f;
    const auto policy = AppUpdatePolicy::fromJson(policyJson("required", 41, 40, address));

    // A refused address is logged, never handed to the system.
    if (!opened) QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused to open the update store address"));
    QCOMPARE(f.notifier().openStore(policy), opened);
    // A refused address never reaches the launcher, so opened stays empty.
    QCOMPARE(f.opened->size(), size_t(opened ? 1 : 0));
    if (opened) QCOMPARE(f.opened->front(), QUrl(address));
  }

  void versionLabel() {
    UpdateFixture f;
    // The label joins version 1.4.2 and build 37 as version+build after the name.
    QCOMPARE(f.container->read(appVersionLabelProvider), QString("Zorvek v1.4.2+37"));
  }
};

ZORVEK_TEST(AppUpdateNotifierTest);
#include "test_app_update_notifier.moc"
