#pragma once

// The sync fixture (real database file, fake server, signed-in session) plus a window to show
// the sync pages in, and ways to find the sheets that open over it.

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <memory>

#include "widgets/overlay_host.h"
#include "screens/sync/conflict_sheet.h"
#include "sync/sync_fixture.h"

struct SyncUiFixture : SyncFixture {
  std::unique_ptr<QWidget> window;

  // Shows `page` alone in a desktop-sized window.
  template <class Page>
  Page* show(Page* page) {
    window = std::make_unique<QWidget>();
    window->resize(1100, 800);
    page->setParent(window.get());
    page->setGeometry(window->rect());
    window->show();
    page->show();
    return page;
  }

  OverlayHost* overlay() { return OverlayHost::of(window.get()); }
  int sheetCount() { return overlay()->depth(); }
  template <class T>
  T* topSheet() {
    QWidget* panel = overlay()->topPanel();
    return panel ? panel->findChild<T*>() : nullptr;
  }
  ConflictSheet* conflictSheet() { return topSheet<ConflictSheet>(); }
  // Clicks the control named `name` on the top sheet.
  void clickOnSheet(const char* name) {
    QWidget* panel = overlay()->topPanel();
    QVERIFY(panel);
    auto* button = panel->findChild<QAbstractButton*>(QString::fromLatin1(name));
    QVERIFY2(button, name);
    QTest::mouseClick(button, Qt::LeftButton);
  }

  // Without an access token no pass sends anything, so a reset row stays as it was made.
  void signOut() { store->clear(); }

  // A queued write stored as failed or conflict, made `age` before now.
  qint64 queueOutcome(const QString& entityType, const QString& method, const QString& endpoint, int status,
                      const QString& error, qint64 ageSeconds, int attempts = 0) {
    const qint64 id = queue(entityType, method, endpoint, QJsonObject{{"name", "x"}}, "local-" + entityType);
    const QDateTime created = clock->now().addSecs(-ageSeconds);
    SyncQueueCompanion change{
        .attemptCount = qint64(attempts),
        .status = qint64(status),
        .errorMessage = error.isEmpty() ? std::optional<QString>() : std::optional<QString>(error),
        .createdAt = created};
    sync_test::await(sync_test::job(db(), [id, change](DbJobContext& c) { query::updateByKey(c, change, id); }));
    return id;
  }
};
