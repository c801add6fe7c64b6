// Pictures of the blocking update screen and the optional-update sheet.
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/provider_container.h"
#include "preview_registry.h"
#include "providers/app_update_provider.h"
#include "screens/update/optional_update_sheet.h"
#include "screens/update/required_upgrade_screen.h"

namespace {

// The installed build is 37 and the latest is 41 in both cases. For "required", the minimum is 40,
// so 37 is below what is supported. For "optional", the minimum is 30, so 37 is supported but
// older than 41.
AppUpdatePolicy samplePolicy(AppUpdateStatus status) {
  AppUpdatePolicy policy;
  policy.platform = QStringLiteral("windows");
  policy.status = status;
  policy.installedBuild = 37;
  policy.latestVersionName = QStringLiteral("1.5.0");
  policy.latestBuild = 41;
  policy.minimumSupportedBuild = status == AppUpdateStatus::required ? 40 : 30;
  policy.title = status == AppUpdateStatus::required ? QStringLiteral("Update required")
                                                     : QStringLiteral("A Zorvek update is available");
  policy.message = status == AppUpdateStatus::required
                       ? QStringLiteral("This version of Zorvek is no longer supported. Install the latest version to keep selling.")
                       : QStringLiteral("Version 1.5.0 brings faster receipts and better offline sync.");
  policy.storeUrl = QStringLiteral("https://downloads.zorvek.test/windows");
  return policy;
}

}  // namespace

ZORVEK_PREVIEW("update-required") { return new RequiredUpgradeScreen(samplePolicy(AppUpdateStatus::required)); }

ZORVEK_PREVIEW("update-optional-sheet") {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->addWidget(new QLabel(QStringLiteral("A page behind the sheet")));
  column->addStretch(1);
  // Gives the sheet a page at least 560 px tall to open over.
  root->setMinimumHeight(560);
  // Preview only: never opens the store.
  preview.container->overrideWithValue(urlLauncherProvider, std::make_shared<UrlLauncher>([](const QUrl&) { return false; }));
  // The notifier is read from the container now and captured by pointer. The deferred lambda uses
  // that same instance.
  AppUpdateNotifier* notifier = &preview.container->read(appUpdateProvider);
  // Shows the optional-update sheet over root once the event loop runs, after root has been
  // returned.
  QTimer::singleShot(0, root, [root, notifier] {
    OptionalUpdateSheet::show(root, *notifier, samplePolicy(AppUpdateStatus::optional));
  });
  return root;
}
