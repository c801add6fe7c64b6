/*
 * Builds a settings row that shows the theme mode held by the notifier read from the container,
 * and changes it. render writes the current mode into the icon and the drop-down; it runs once in
 * the constructor and again after every notifier change. A user's pick goes through choose to the
 * notifier, and the resulting change comes back through render. render uses the mode's integer
 * value as the item index, while choose maps an index through kModes. Both therefore rely on the
 * three items being in the System, Light, Dark order.
 */
#include "widgets/appearance_selector.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "platform/provider_container.h"
#include "theme/style_sheet_builder.h"
#include "widgets/app_icon.h"
#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"

namespace {
constexpr ThemeMode kModes[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};

// The system mode leaves the switch and gets the automatic icon below.
QString iconFor(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::dark:
      return QStringLiteral("dark_mode");
    case ThemeMode::light:
      return QStringLiteral("light_mode");
    case ThemeMode::system:
      break;
  }
  return QStringLiteral("brightness_auto");
}
}  // namespace

AppearanceSelector::AppearanceSelector(ProviderContainer& container, QWidget* parent)
    : QWidget(parent),
      notifier_(container.read(themeModeProvider)),
      icon_(new AppIcon(iconFor(notifier_.state()), 22, this)),  // as the rows beside it
      title_(new QLabel(this)),
      subtitle_(new QLabel(this)),
      choice_(new QComboBox(this)) {
  setObjectName("appearanceSelector");
  icon_->setObjectName("appearanceIcon");
  title_->setObjectName("appearanceTitle");
  subtitle_->setObjectName("appearanceSubtitle");
  choice_->setObjectName("appearanceChoice");
  title_->setProperty("textStyle", "bodyLarge");
  setTextStyle(subtitle_, "bodySmall");
  setTextTone(subtitle_, "muted");
  setVariant(choice_, Variant::plain);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 8, 16, 8);
  row->setSpacing(16);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addWidget(choice_, 0, Qt::AlignVCenter);

  // The three items must exist before relabel runs, because relabel only sets item texts by index.
  for (int i = 0; i < 3; ++i) choice_->addItem(QString());
  // relabel runs on each language change.
  relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) { relabel(l10n); });
  render();
  connect(choice_, &QComboBox::activated, this, &AppearanceSelector::choose);
  // Any change to the notifier's state, made here or elsewhere, redraws the icon and the
  // selection.
  watchNotifier(notifier_, this, [this] { render(); });
}

void AppearanceSelector::relabel(const AppLocalizations& l10n) {
  title_->setText(l10n.text(QStringLiteral("Appearance"), QStringLiteral("Mwonekano")));
  subtitle_->setText(
      l10n.text(QStringLiteral("Choose how Zorvek looks"), QStringLiteral("Chagua mwonekano wa Zorvek")));
  choice_->setItemText(0, l10n.text(QStringLiteral("System"), QStringLiteral("Mfumo")));
  choice_->setItemText(1, l10n.text(QStringLiteral("Light"), QStringLiteral("Mwangaza")));
  choice_->setItemText(2, l10n.text(QStringLiteral("Dark"), QStringLiteral("Giza")));
  choice_->setAccessibleName(title_->text());
}

void AppearanceSelector::render() {
  const ThemeMode mode = notifier_.state();
  icon_->setName(iconFor(mode));
  // Blocks the box's signals while its index is set from the notifier's state, so showing the
  // state does not read as a new pick.
  const QSignalBlocker block(choice_);
  choice_->setCurrentIndex(static_cast<int>(mode));
}

void AppearanceSelector::choose(int index) {
  // An index of -1, as with no current item, or any index past kModes, is ignored.
  if (index < 0 || index >= 3) return;  // an empty choice changes nothing
  // Completes at once in the notifier's state; storing runs on and reports nothing here.
  detach(notifier_.setThemeMode(kModes[index]), QStringLiteral("theme mode"));
}
