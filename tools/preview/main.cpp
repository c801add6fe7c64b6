// zorvek-preview: renders one registered component or screen to a PNG on the offscreen platform.
//   zorvek-preview --list
//   zorvek-preview --name gallery --width 1280 --theme dark --lang sw --out gallery-dark-sw.png
#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "platform/provider_container.h"
#include "platform/secure_store.h"
#include "services/api_client.h"
#include "preview_registry.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/theme_controller.h"
#include "widgets/motion/motion.h"

// Parses the options, then either lists the previews or finds one by exact name and checks the
// theme and language. It prepares the container, locale, fonts and theme, builds the preview
// widget, sizes the window and grabs it to a PNG. Exit codes: 0 for success or a listing, 2 for a
// bad argument, 1 when the file cannot be written.
int main(int argc, char* argv[]) {
  // Offscreen is only a default; a platform already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Previews never read or write the user's settings.
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QApplication::setApplicationName("zorvek-preview");

  QCommandLineParser parser;
  parser.setApplicationDescription("Renders a Zorvek component or screen to a PNG.");
  parser.addHelpOption();
  parser.addOption({"list", "List the registered previews."});
  parser.addOption({"name", "The preview to render.", "name"});
  parser.addOption({"width", "Window width in logical pixels (default 1280).", "px", "1280"});
  parser.addOption({"height", "Window height; 0 fits the content (default 0).", "px", "0"});
  parser.addOption({"theme", "light or dark (default light).", "mode", "light"});
  parser.addOption({"lang", "en or sw (default en).", "code", "en"});
  parser.addOption({"out", "The PNG file to write (default <name>.png).", "file"});
  parser.process(app);

  QTextStream out(stdout);
  QTextStream err(stderr);
  // A sorted copy keeps the `--list` output alphabetical; the lookup after it is a linear match on
  // the exact name.
  auto sorted = previews();
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  if (parser.isSet("list")) {
    for (const auto& p : sorted) out << p.name << "\n";
    return 0;
  }
  const QString name = parser.value("name");
  const auto it = std::find_if(sorted.begin(), sorted.end(), [&](const auto& p) { return p.name == name; });
  if (it == sorted.end()) {
    err << "unknown preview \"" << name << "\"; --list shows the names\n";
    return 2;
  }
  const QString theme = parser.value("theme");
  const QString lang = parser.value("lang");
  if ((theme != "light" && theme != "dark") || (lang != "en" && lang != "sw")) {
    err << "--theme takes light or dark, --lang en or sw\n";
    return 2;
  }

  PreviewContext context;
  // A width below 200, including a non-numeric one that parses to 0, becomes 200; a negative
  // height becomes 0, meaning fit to the content.
  context.width = std::max(200, parser.value("width").toInt());
  context.height = std::max(0, parser.value("height").toInt());
  context.dark = theme == "dark";
  context.swahili = lang == "sw";
  ProviderContainer container;
  context.container = &container;
  // Pictures never touch the system keychain, and reach no server unless a preview points its
  // clients at a fake one (port 9 discards: a call fails at once).
  container.overrideWithValue(secureStoreProvider, std::shared_ptr<SecureStore>(std::make_shared<InMemorySecureStore>()));
  container.overrideWithValue(apiClientOptionsProvider, std::make_shared<ApiClient::Options>(ApiClient::Options{
                                                            QStringLiteral("http://127.0.0.1:9"), std::chrono::seconds(2),
                                                            std::chrono::seconds(2)}));

  // Pictures show end states: entrances done, the skeleton band in the middle.
  ScopedInstantMotion instant;
  // Both languages keep the Tanzania region, so only the language changes between `en` and `sw`.
  QLocale::setDefault(context.swahili ? QLocale(QLocale::Swahili, QLocale::Tanzania)
                                      : QLocale(QLocale::English, QLocale::Tanzania));
  // Missing embedded fonts produce a warning only; rendering carries on with the platform font.
  if (!AppFonts::load()) err << "note: Plus Jakarta Sans not embedded; the platform font stands in\n";
  applyAppTheme(context.dark ? AppTheme::darkTheme() : AppTheme::lightTheme());

  QMainWindow window;
  window.setCentralWidget(it->build(context));
  // With height 0, a provisional 800 lets the content lay out before it is measured.
  window.resize(context.width, context.height > 0 ? context.height : 800);
  window.show();
  QApplication::processEvents();
  if (context.height == 0) {
    // Prefers the height for the requested width, so wrapping content is measured at its real
    // width, and falls back to the size hint; the result is floored at 100.
    const int fitted = window.centralWidget()->hasHeightForWidth()
                           ? window.centralWidget()->heightForWidth(context.width)
                           : window.centralWidget()->sizeHint().height();
    window.resize(context.width, std::max(100, fitted));
  }
  // Extra passes of the event loop let layout and polish events posted by the resize run before
  // the grab.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();

  // Without `--out`, the picture is written as the preview name plus `.png`, relative to the
  // working directory.
  const QString file = parser.isSet("out") ? parser.value("out") : name + ".png";
  if (!window.grab().save(file)) {
    err << "could not write " << file << "\n";
    return 1;
  }
  out << file << "\n";
  return 0;
}
