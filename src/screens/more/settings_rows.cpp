/*
 * Builds settings rows on a shared SettingRow base: a themed leading icon, a title over a wrapping
 * hint, and a control the base re-parents to the row's right edge. The language row wraps the
 * shared language toggle; the navigation-style row maps combo box indexes to kStyles and back; the
 * tutorial row mirrors a boolean notifier on a switch. The two stateful rows send user choices to
 * their notifier with detached calls and update their control from notifier changes with its
 * signals blocked, so a state update is not sent back as a new choice.
 */
#include "screens/more/settings_rows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <optional>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "platform/detach.h"
#include "platform/provider_container.h"
#include "providers/navigation_provider.h"
#include "providers/tutorial_provider.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/language_toggle.h"
#include "widgets/text_label.h"

namespace {

// Indexes line up with the combo box items added in NavigationStyleRow: index 0 is Automatic, 1
// Floating dock, 2 Sidebar.
constexpr NavigationStyle kStyles[] = {NavigationStyle::automatic, NavigationStyle::floatingDock,
                                       NavigationStyle::sidebar};

}  // namespace

SettingRow::SettingRow(const QString& icon, QWidget* control, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 16, 10);
  row->setSpacing(16);
  auto* leading = new AppIcon(icon, 22, this);
  followTheme(leading, [leading] { leading->setColor(colors(leading).onSurfaceVariant); });
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = makeLabel(this, "bodyLarge");
  title_->setObjectName(QStringLiteral("settingTitle"));
  subtitle_ = makeLabel(this, "bodySmall", {}, "muted");
  subtitle_->setObjectName(QStringLiteral("settingSubtitle"));
  subtitle_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addWidget(leading, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  // The control is taken over by the row even when created with no parent, as the derived rows do.
  control->setParent(this);
  row->addWidget(control, 0, Qt::AlignVCenter);
}

void SettingRow::setTexts(const QString& title, const QString& subtitle) {
  title_->setText(title);
  subtitle_->setText(subtitle);
}

QString SettingRow::title() const { return title_->text(); }
QString SettingRow::subtitle() const { return subtitle_->text(); }

LanguageRow::LanguageRow(ProviderContainer& container, QWidget* parent)
    : SettingRow(QStringLiteral("translate"), new LanguageToggle(container, false), parent) {
  setObjectName(QStringLiteral("languageRow"));
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    setTexts(l.text(QStringLiteral("Language"), QStringLiteral("Lugha")),
             l.text(QStringLiteral("Choose your preferred language"), QStringLiteral("Chagua lugha unayopendelea")));
  });
}

NavigationStyleRow::NavigationStyleRow(ProviderContainer& container, QWidget* parent)
    : SettingRow(QStringLiteral("dashboard"), new QComboBox, parent), style_(container.read(navigationStyleProvider)) {
  setObjectName(QStringLiteral("navigationStyleRow"));
  // The base does not hand the control back, so it is found again among the row's children.
  choice_ = findChild<QComboBox*>();
  choice_->setObjectName(QStringLiteral("navigationStyleChoice"));
  setVariant(choice_, Variant::plain);
  choice_->addItems({QStringLiteral("Automatic"), QStringLiteral("Floating dock"), QStringLiteral("Sidebar")});
  setTexts(QStringLiteral("Navigation style"), QStringLiteral("Choose the desktop navigation layout"));
  // Set after setTexts, so the combo box reads the title just shown.
  choice_->setAccessibleName(title());
  render();
  connect(choice_, &QComboBox::activated, this, [this](int index) {
    // activated carries the user's pick; an index outside kStyles sends nothing.
    if (index < 0 || index >= int(std::size(kStyles))) return;  // no choice
    detach(style_.setStyle(kStyles[index]), QStringLiteral("navigation style"));
  });
  watchNotifier(style_, this, [this] { render(); });
}

void NavigationStyleRow::render() {
  // Signals stay blocked while the index is set, so syncing from the notifier raises no selection
  // signals; a state missing from kStyles leaves the index as it was.
  const QSignalBlocker quiet(choice_);
  for (int i = 0; i < int(std::size(kStyles)); ++i)
    if (kStyles[i] == style_.state()) choice_->setCurrentIndex(i);
}

TutorialToggleRow::TutorialToggleRow(ProviderContainer& container, QWidget* parent)
    : SettingRow(QStringLiteral("ondemand_video"), new ToggleSwitch, parent),
      visible_(container.read(tutorialButtonVisibleProvider)) {
  setObjectName(QStringLiteral("tutorialToggleRow"));
  switch_ = findChild<ToggleSwitch*>();
  switch_->setObjectName(QStringLiteral("tutorialToggle"));
  // The switch starts from the notifier's current state, before toggled is connected, so this
  // first set sends nothing.
  switch_->setChecked(visible_.state());
  connect(switch_, &QAbstractButton::toggled, this,
          [this](bool on) { detach(visible_.setVisible(on), QStringLiteral("tutorial button choice")); });
  watchNotifier(visible_, this, [this] {
    const QSignalBlocker quiet(switch_);
    switch_->setChecked(visible_.state());
    switch_->update();
  });
  relabelOnLanguageChange(this, [this](const AppLocalizations& l) {
    setTexts(l.text(QStringLiteral("Show tutorial button"), QStringLiteral("Onyesha kitufe cha maelekezo")),
             l.text(QStringLiteral("Show the how-to videos button on each screen"),
                    QStringLiteral("Onyesha kitufe cha video za maelekezo kwenye kila skrini")));
    // Refreshed on each language change, after the title is set, so the switch's accessible name
    // matches the shown title.
    switch_->setAccessibleName(title());
  });
}
