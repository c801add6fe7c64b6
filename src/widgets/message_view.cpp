/*
 * Builds a centred column for a page with no rows: an icon tinted from the theme, a title, a muted
 * text and an optional action button, set between two stretches. Each part takes its name from
 * Options or, when that is empty, the view's name plus "Title", "Text" or "Action". Clicks on the
 * button come out as actionPressed.
 */
#include "widgets/message_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/text_label.h"

namespace {
QLabel* centredLine(QWidget* parent, const QString& name, const char* style, const QString& text, const char* tone) {
  QLabel* label = makeLabel(parent, style, text, tone);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}
}  // namespace

MessageView::MessageView(Options options, QWidget* parent) : QWidget(parent) {
  setObjectName(options.name);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(32, 32, 32, 32);
  column->setSpacing(0);
  column->addStretch(1);

  auto* icon = new AppIcon(options.icon, 56, this);
  // Runs again on each theme change. Error wins over success when both are set, and neither gives
  // the muted variant colour.
  followTheme(icon, [icon, error = options.error, success = options.success] {
    icon->setColor(error     ? colors(icon).error
                   : success ? semanticColors(icon).success
                             : colors(icon).onSurfaceVariant);
  });
  column->addWidget(icon, 0, Qt::AlignHCenter);
  column->addSpacing(12);

  title_ = centredLine(this, options.titleName.isEmpty() ? options.name + QStringLiteral("Title") : options.titleName,
                       "titleMedium", options.title, nullptr);
  // An empty title hides its label, and setTitle keeps to that rule later.
  title_->setVisible(!options.title.isEmpty());
  column->addWidget(title_);
  column->addSpacing(4);
  text_ = centredLine(this, options.textName.isEmpty() ? options.name + QStringLiteral("Text") : options.textName,
                      "bodyMedium", options.text, "muted");
  column->addWidget(text_);

  // Without an action, action_ stays null and actionButton() returns null.
  if (options.hasAction) {
    action_ = new QPushButton(options.action, this);
    action_->setObjectName(options.actionName.isEmpty() ? options.name + QStringLiteral("Action")
                                                        : options.actionName);
    action_->setAccessibleName(options.action);
    action_->setCursor(Qt::PointingHandCursor);
    action_->setAutoDefault(true);
    if (options.outlinedAction) setVariant(action_, Variant::outlined);
    connect(action_, &QPushButton::clicked, this, &MessageView::actionPressed);
    column->addSpacing(16);
    column->addWidget(action_, 0, Qt::AlignHCenter);
  }
  // With a stretch of 1 above and 2 below, the content sits a third of the free height down rather
  // than at the middle.
  column->addStretch(2);
}

void MessageView::setTitle(const QString& title) {
  title_->setText(title);
  title_->setVisible(!title.isEmpty());
}

void MessageView::setText(const QString& text) { text_->setText(text); }
