/*
 * Shows the setup checklist as a card built from the setup checklist provider's state: a header
 * with progress, then one tile per item with dividers between. render rebuilds the whole card on
 * each provider change, language change and palette change, throwing away the previous body.
 * Tapping a tile runs runAction, which either pushes the step's route through the router or, for
 * the service step, calls the hook from the pages provider. The AI button calls openAiSheet for
 * steps that have a suggestion type. Titles, routes and suggestion types are looked up by item
 * key, so an unknown key shows as itself and does nothing when tapped.
 */
#include "screens/home/setup_checklist_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "providers/setup_checklist_provider.h"
#include "router/router_provider.h"
#include "router/routes.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "platform/detach.h"
#include "widgets/row_keys.h"
#include "widgets/text_label.h"

namespace {
struct StepInfo {
  const char* key;
  const char* english;
  const char* swahili;
  QString (*route)();  // null: not a route
};

// Looked up by the key that checklist items carry. The category and item steps share one route
// each, and the service step has no route, so runAction handles it on its own.
const StepInfo steps[] = {
    {"business_profile", "Complete business profile", "Kamilisha wasifu wa biashara", &Routes::businessEdit},
    {"add_product_category", "Add a product category", "Ongeza kategoria ya bidhaa", &Routes::newProduct},
    {"add_product", "Add your first product", "Ongeza bidhaa yako ya kwanza", &Routes::newProduct},
    {"add_service", "Add your first service", "Ongeza huduma yako ya kwanza", nullptr},
    {"add_expense_category", "Add an expense category", "Ongeza kategoria ya gharama", &Routes::newExpense},
    {"record_first_expense", "Record your first expense", "Rekodi gharama yako ya kwanza", &Routes::newExpense},
    {"record_first_sale", "Record your first sale", "Rekodi mauzo yako ya kwanza", &Routes::newSale},
};

// A focus mark only for focus that came from the keyboard, not for the widget that happens to
// take the focus when the window opens.
bool showsFocus(const QWidget* w) { return w->hasFocus() && w->window()->testAttribute(Qt::WA_KeyboardFocusChange); }

// Linear search over the table. An unknown key gives null, which titleFor turns into the key
// itself and routeFor into an empty route.
const StepInfo* stepOf(const QString& key) {
  for (const StepInfo& s : steps)
    if (key == QLatin1String(s.key)) return &s;
  return nullptr;
}

// The location is taken by value so the string lives as long as the detached coroutine, not just
// as long as the caller.
QCoro::Task<> pushRoute(AppRouter& router, QString location) { co_await router.push(std::move(location)); }

// A 32 by 32 rounded box with the card's icon: done (success colours) or still to do (primary).
class HeaderIcon : public QWidget {
 public:
  HeaderIcon(bool complete, QWidget* parent) : QWidget(parent), complete_(complete) {
    setObjectName(QStringLiteral("setupChecklistHeaderIcon"));
    setFixedSize(32, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor box = complete_ ? semanticColors(this).successContainer : colors(this).primaryContainer;
    const QColor glyph = complete_ ? semanticColors(this).success : colors(this).primary;
    p.setBrush(box);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    const QPixmap icon = AppIcons::pixmap(complete_ ? QStringLiteral("check_circle") : QStringLiteral("checklist"), 18,
                                          glyph, devicePixelRatioF());
    // The 18-pixel icon at 7,7 sits centred in the 32-pixel box: 7 + 18 + 7 = 32.
    p.drawPixmap(7, 7, icon);
  }

 private:
  bool complete_;
};

// A 6-high bar with rounded ends.
class ProgressLine : public QWidget {
 public:
  ProgressLine(double value, bool complete, QWidget* parent) : QWidget(parent), value_(value), complete_(complete) {
    setObjectName(QStringLiteral("setupChecklistProgress"));
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  double value() const { return value_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors(this).surfaceContainer);
    p.drawRoundedRect(QRectF(rect()), 3, 3);
    // The value is clamped to 0..1, and a value of 0 leaves only the track.
    const double filled = std::clamp(value_, 0.0, 1.0) * width();
    if (filled <= 0) return;
    p.setBrush(complete_ ? semanticColors(this).success : colors(this).primary);
    // The fill is at least 6 wide so its radius-3 ends stay round: at 0.1 of a 40-pixel bar, the
    // 4-pixel fill is drawn 6 wide.
    p.drawRoundedRect(QRectF(0, 0, std::max(filled, 6.0), height()), 3, 3);
  }

 private:
  double value_;
  bool complete_;
};

// 20 by 20: a filled success circle with a check mark, or an empty ring.
class StatusIcon : public QWidget {
 public:
  StatusIcon(bool completed, QWidget* parent) : QWidget(parent), completed_(completed) {
    setFixedSize(20, 20);
    // Clicks pass through the icon to the tile underneath, so tapping the circle also runs the
    // step.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (completed_) {
      p.setPen(Qt::NoPen);
      p.setBrush(semanticColors(this).success);
      p.drawEllipse(QRectF(rect()));
      // A 14-pixel check at 3,3 is centred in the 20-pixel circle.
      p.drawPixmap(3, 3,
                   AppIcons::pixmap(QStringLiteral("check"), 14, semanticColors(this).onSuccess, devicePixelRatioF()));
    } else {
      p.setPen(QPen(colors(this).outlineVariant, 1.5));
      p.setBrush(Qt::NoBrush);
      // Inset by half the 1.5 pen width so the ring is not clipped at the edges.
      p.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
  }

 private:
  bool completed_;
};

class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colors(this).outlineVariant); }
};

// One step: a full-width row that runs the step's action when clicked.
class ChecklistTile : public QWidget {
 public:
  ChecklistTile(const ChecklistItem& item, bool aiEnabled, std::function<void()> onTap, std::function<void()> onSuggest,
                QWidget* parent)
      : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("checklistTile_") + item.key);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    const QString title = SetupChecklistCard::titleFor(item.key, parent);
    setAccessibleName(title);

    auto* row = new QHBoxLayout(this);
    // Room at the sides for the focus ring, which the status icon covered.
    row->setContentsMargins(4, 10, 4, 10);
    row->setSpacing(12);
    row->addWidget(new StatusIcon(item.completed, this));

    QLabel* label = makeLabel(this, "bodyMedium", title);
    label->setObjectName(QStringLiteral("checklistTileTitle"));
    label->setWordWrap(true);
    if (item.completed) {
      // Struck through by the tone under the application's style sheet (whose font rules
      // replace a widget's own font), and by the font without one.
      QFont font = label->font();
      font.setStrikeOut(true);
      label->setFont(font);
      setTextTone(label, "done");
    }
    row->addWidget(label, 1);

    // The AI button shows only on an unfinished step that has a suggestion type, and only when the
    // status allows AI. Otherwise an unfinished step gets an arrow, and a finished one gets
    // neither.
    const bool offersAi = aiEnabled && !item.completed && !SetupChecklistCard::suggestionTypeFor(item.key).isEmpty();
    if (offersAi) {
      auto* suggest = new QPushButton(this);
      suggest->setObjectName(QStringLiteral("checklistAiButton"));
      suggest->setCursor(Qt::PointingHandCursor);
      const QString text =
          AppLocalizations::of(parent).text(QStringLiteral("Suggest with AI"), QStringLiteral("Pendekeza kwa AI"));
      suggest->setText(text);
      suggest->setAccessibleName(text);
      followTheme(suggest, [suggest] {
        suggest->setIcon(AppIcons::icon(QStringLiteral("auto_awesome"), colors(suggest).primary, 16));
      });
      suggest->setIconSize(QSize(16, 16));
      suggest->setFont(AppTypography::labelMedium().withWeight(600).font());
      setVariant(suggest, Variant::aiSuggest);
      suggest->setMinimumHeight(28);
      // The callback is moved into the slot, so the button's connection holds the only copy.
      QObject::connect(suggest, &QPushButton::clicked, this, [onSuggest = std::move(onSuggest)] { onSuggest(); });
      row->addWidget(suggest, 0, Qt::AlignVCenter);
    } else if (!item.completed) {
      auto* arrow = new AppIcon(QStringLiteral("chevron_right"), 18, this);
      arrow->setObjectName(QStringLiteral("checklistTileArrow"));
      arrow->setColor(colors(parent).onSurfaceVariant);
      row->addWidget(arrow, 0, Qt::AlignVCenter);
    }
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Only a left release inside the tile counts, so dragging off it cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      onTap_();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent*) override {
    if (!showsFocus(this)) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(p, QRectF(rect()), 6, this);
  }

 private:
  std::function<void()> onTap_;
};

}  // namespace

SetupChecklistCard::SetupChecklistCard(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("setupChecklistCard"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(16, 16, 16, 8);
  layout_->setSpacing(0);
  // Every change of the checklist state rebuilds the card, and so does a change of language.
  watchNotifier(container_.read(setupChecklistProvider), this, [this] { render(); });
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { render(); });
}

QString SetupChecklistCard::titleFor(const QString& key, const QWidget* context) {
  const StepInfo* step = stepOf(key);
  // An unknown key is shown as it stands.
  if (!step) return key;
  return AppLocalizations::of(context).text(QString::fromUtf8(step->english), QString::fromUtf8(step->swahili));
}

QString SetupChecklistCard::routeFor(const QString& key) {
  const StepInfo* step = stepOf(key);
  // Empty when the key is unknown or the step has no route, such as add_service.
  return step && step->route ? step->route() : QString();
}

QString SetupChecklistCard::suggestionTypeFor(const QString& key) {
  // Only three steps have a suggestion type. Any other key gives an empty string, which hides the
  // AI button and makes openAiSheet return early.
  if (key == QLatin1String("add_product_category")) return QStringLiteral("product_categories");
  if (key == QLatin1String("add_expense_category")) return QStringLiteral("expense_categories");
  if (key == QLatin1String("add_product")) return QStringLiteral("products");
  return {};
}

void SetupChecklistCard::render() {
  // A call made while a build is under way returns at once, so the layout is never torn down in
  // the middle of being filled.
  if (rendering_) return;
  rendering_ = true;
  // Old content goes later: the click that led here may still be on its way out of it.
  while (QLayoutItem* item = layout_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    // takeAt hands over the layout item, so it is deleted here while its widget waits for
    // deleteLater.
    delete item;
  }

  const SetupChecklistState& state = container_.read(setupChecklistProvider).state();
  // When the state says the card should not show, the card stays empty and hidden. The flag is
  // cleared on this path too, so later changes can still rebuild it.
  if (!state.shouldShow()) {
    setVisible(false);
    rendering_ = false;
    return;
  }
  const OnboardingStatus& status = *state.status;
  // Completion decides the header colours, the title, and whether the dismiss button appears.
  const bool complete = isSetupComplete(status);
  const AppLocalizations& l10n = AppLocalizations::of(this);

  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(new HeaderIcon(complete, body), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* title = makeLabel(
      body, "titleMedium",
      complete ? l10n.text(QStringLiteral("Setup complete"), QStringLiteral("Usanidi umekamilika"))
               : l10n.text(QStringLiteral("Set up your business"), QStringLiteral("Sanidi biashara yako")));
  title->setObjectName(QStringLiteral("setupChecklistTitle"));
  texts->addWidget(title);
  // With 3 of 5 required steps done, the subtitle reads 3 of 5 complete and the bar is filled to
  // 0.6.
  const QString done = QString::number(status.requiredDone), total = QString::number(status.requiredTotal);
  QLabel* subtitle = makeLabel(body, "bodySmall",
                               l10n.text(done + QStringLiteral(" of ") + total + QStringLiteral(" complete"),
                                         done + QStringLiteral(" kati ya ") + total + QStringLiteral(" zimekamilika")),
                               "muted");
  subtitle->setObjectName(QStringLiteral("setupChecklistSubtitle"));
  texts->addWidget(subtitle);
  header->addLayout(texts, 1);
  // Only a finished checklist can be dismissed.
  if (complete) {
    auto* close = new QToolButton(body);
    close->setObjectName(QStringLiteral("setupChecklistDismiss"));
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(AppIcons::icon(QStringLiteral("close"), colors(this).onSurfaceVariant, 18));
    close->setIconSize(QSize(18, 18));
    const QString tip = l10n.text(QStringLiteral("Dismiss"), QStringLiteral("Funga"));
    close->setToolTip(tip);
    close->setAccessibleName(tip);
    connect(close, &QToolButton::clicked, this, &SetupChecklistCard::dismiss);
    header->addWidget(close, 0, Qt::AlignTop);
  }
  column->addLayout(header);
  column->addSpacing(14);

  // With no required steps the bar stays empty instead of dividing by zero.
  const double progress = status.requiredTotal > 0 ? double(status.requiredDone) / double(status.requiredTotal) : 0.0;
  column->addWidget(new ProgressLine(progress, complete, body));
  column->addSpacing(6);

  for (qsizetype i = 0; i < status.items.size(); ++i) {
    const ChecklistItem& item = status.items[i];
    // The key is copied into both callbacks so they stay valid after the state they came from is
    // replaced.
    const QString key = item.key;
    column->addWidget(new ChecklistTile(
        item, status.aiEnabled, [this, key] { runAction(key); }, [this, key] { openAiSheet(key); }, body));
    // Dividers go only between tiles: four items get three.
    if (i + 1 < status.items.size()) column->addWidget(new Divider(body));
  }

  // The whole new body goes in as one widget, so the next render has a single item to take out.
  layout_->addWidget(body);
  keepTabOrderInPlace(this);
  setVisible(true);
  rendering_ = false;
}

void SetupChecklistCard::runAction(const QString& key) {
  const QString route = routeFor(key);
  if (!route.isEmpty()) {
    // The push is detached, so the tap returns before navigation has finished.
    detach(pushRoute(container_.read(routerProvider), route), QStringLiteral("setup checklist"));
    return;
  }
  // A step with no route is acted on only when it is the service step, and only if the pages
  // provider supplies a hook for it; any other key does nothing.
  if (key == QLatin1String("add_service")) {
    const auto& pages = container_.read(setupChecklistPagesProvider);
    if (pages.openNewService) pages.openNewService(this);
  }
}

void SetupChecklistCard::openAiSheet(const QString& key) {
  const QString type = suggestionTypeFor(key);
  if (type.isEmpty()) return;
  const auto& pages = container_.read(setupChecklistPagesProvider);
  // Does nothing when the pages provider gives no AI suggestions hook.
  if (pages.openAiSuggestions) pages.openAiSuggestions(this, type);
}

void SetupChecklistCard::dismiss() {
  // A failed write leaves the card as it is; the owner can try again.
  detach(container_.read(setupChecklistProvider).dismiss(), QStringLiteral("setup checklist dismiss"));
}

void SetupChecklistCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colors(this).outlineVariant, 1));
  p.setBrush(colors(this).surface);
  // Inset by half the 1-pixel pen so the outline lands on whole pixels and is not clipped.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void SetupChecklistCard::changeEvent(QEvent* event) {
  // Colours given to child widgets at build time follow a theme switch.
  if (event->type() == QEvent::PaletteChange) render();
  QWidget::changeEvent(event);
}
