// Pictures of the theme and the shared display components.
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "preview_registry.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_icon.h"
#include "widgets/app_icons.h"
#include "widgets/app_toast.h"
#include "widgets/appearance_selector.h"
#include "widgets/section_card.h"
#include "widgets/shimmer.h"
#include "widgets/status_badge.h"
#include "widgets/summary_stat_card.h"
#include "l10n/app_localizations.h"

namespace {
// Returns the English text or its translation, as chosen by the localizations found for `w`. Both
// literals are read as UTF-8.
QString tr2(const QWidget* w, const char* en, const char* sw) {
  return AppLocalizations::of(w).text(QString::fromUtf8(en), QString::fromUtf8(sw));
}

QLabel* heading(const QString& text) {
  auto* l = new QLabel(text);
  setTextStyle(l, "titleMedium");
  return l;
}

// Wraps `content` in a widget painted with the app background. The trailing stretch keeps the
// content at the top; margin 24 gives 24 px on each side.
QWidget* page(QWidget* content, int margin = 24) {
  auto* bg = new QWidget;
  bg->setAutoFillBackground(true);
  QPalette pal = bg->palette();
  pal.setColor(QPalette::Window, appBackground(bg));
  bg->setPalette(pal);
  auto* l = new QVBoxLayout(bg);
  l->setContentsMargins(margin, margin, margin, margin);
  l->addWidget(content);
  l->addStretch(1);
  return bg;
}

QWidget* typographySample() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setSpacing(4);
  // Pairs each style name with the function that builds it. Every label shows its style's name
  // followed by the same sample sentence, so sizes compare directly.
  const std::pair<const char*, AppTextStyle (*)()> styles[] = {
      {"headlineMedium", &AppTypography::headlineMedium}, {"titleLarge", &AppTypography::titleLarge},
      {"titleMedium", &AppTypography::titleMedium},       {"bodyLarge", &AppTypography::bodyLarge},
      {"bodyMedium", &AppTypography::bodyMedium},         {"labelSmall", &AppTypography::labelSmall}};
  for (const auto& [name, style] : styles) {
    auto* l = new QLabel(QStringLiteral("%1 · Mauzo ya leo TZS 1,250,000").arg(QLatin1String(name)));
    l->setFont(style().font());
    col->addWidget(l);
  }
  return box;
}

QWidget* buttonsSample() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setSpacing(12);
  auto* filled = new QPushButton(tr2(box, "Save", "Hifadhi"));
  // The icon is tinted with the onPrimary colour at 18 px.
  filled->setIcon(AppIcons::icon("save", colors(box).onPrimary, 18));
  auto* outlined = new QPushButton(tr2(box, "Cancel", "Ghairi"));
  setVariant(outlined, Variant::outlined);
  auto* text = new QPushButton(tr2(box, "Learn more", "Jifunze zaidi"));
  setVariant(text, Variant::text);
  auto* disabled = new QPushButton(tr2(box, "Disabled", "Imezimwa"));
  disabled->setEnabled(false);
  // A text-less button whose only content is the 24 px icon; the icon size is set to match the
  // pixmap.
  auto* fab = new QPushButton;
  setVariant(fab, Variant::fab);
  fab->setIcon(AppIcons::icon("add", colors(box).onPrimary, 24));
  fab->setIconSize({24, 24});
  // Each entry is cast to QWidget* so the initializer list deduces a single element type.
  for (QWidget* w : {static_cast<QWidget*>(filled), static_cast<QWidget*>(outlined), static_cast<QWidget*>(text),
                     static_cast<QWidget*>(disabled), static_cast<QWidget*>(fab)})
    row->addWidget(w);
  row->addStretch(1);
  return box;
}

QWidget* fieldsSample() {
  auto* box = new QWidget;
  auto* col = new QVBoxLayout(box);
  col->setSpacing(12);
  auto* name = new QLineEdit;
  name->setPlaceholderText(tr2(box, "Product name", "Jina la bidhaa"));
  auto* filledIn = new QLineEdit(QStringLiteral("Sukari 1kg"));
  auto* error = new QLineEdit(QStringLiteral("abc"));
  setFieldError(error, true);
  auto* errorText = new QLabel(tr2(box, "Enter a valid price", "Weka bei sahihi"));
  setTextStyle(errorText, "bodySmall");
  setTextTone(errorText, "error");
  auto* unit = new QComboBox;
  unit->addItems({"pcs", "kg", "g", "L"});
  col->addWidget(name);
  col->addWidget(filledIn);
  col->addWidget(error);
  col->addWidget(errorText);
  col->addWidget(unit);
  return box;
}

QWidget* chipsSample() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setSpacing(8);
  const char* const labels[][2] = {{"All", "Zote"}, {"Low stock", "Hisa chache"}, {"Out of stock", "Imeisha"},
                                   {"Expiring", "Zinaisha muda"}};
  // Only the first chip starts checked; all chips are checkable, so clicks toggle them.
  bool first = true;
  for (const auto& l : labels) {
    auto* chip = new QPushButton(tr2(box, l[0], l[1]));
    setVariant(chip, Variant::chip);
    chip->setCheckable(true);
    chip->setChecked(first);
    first = false;
    row->addWidget(chip);
  }
  row->addStretch(1);
  return box;
}

QWidget* badgesSample() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setSpacing(8);
  // The strings are passed as given, in mixed case, so any case handling is left to StatusBadge.
  for (const char* s : {"paid", "Completed", "PENDING", "draft", "overdue", "partial", "cancelled", "active",
                        "inactive", "void"})
    row->addWidget(new StatusBadge(QString::fromLatin1(s)));
  row->addStretch(1);
  return box;
}

QWidget* statCardsSample() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setSpacing(12);
  const auto& c = colors(box);
  const auto& s = semanticColors(box);
  // onPrimary at 82% opacity, used only by the first card on the primary fill.
  QColor muted = c.onPrimary;
  muted.setAlphaF(0.82f);
  // Each card has an index from 0 to 3 and stretch factor 1, so the four share the row equally.
  // Only the first gets a (no-op) callback; the others pass {}.
  row->addWidget(new SummaryStatCard({0, tr2(box, "Today's Sales", "Kiasi cha Mauzo (Leo)"), "TZS 1,250,000",
                                      std::nullopt, "point_of_sale", c.primary, c.onPrimary, c.onPrimary, muted, [] {}}),
                 1);
  row->addWidget(new SummaryStatCard({1, tr2(box, "Products", "Bidhaa"), "248", tr2(box, "12 low on stock", "12 zina hisa chache"),
                                      "inventory_2", s.successContainer, s.success, s.onSuccessContainer,
                                      s.onSuccessContainer, {}}),
                 1);
  row->addWidget(new SummaryStatCard({2, tr2(box, "Expenses", "Matumizi"), "TZS 86,500", std::nullopt, "payments",
                                      s.warningContainer, s.warning, s.onWarningContainer, s.onWarningContainer, {}}),
                 1);
  row->addWidget(new SummaryStatCard({3, tr2(box, "Customers", "Wateja"), "1,024", std::nullopt, "people",
                                      s.infoContainer, s.info, s.onInfoContainer, s.onInfoContainer, {}}),
                 1);
  return box;
}

QWidget* iconsSample() {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setSpacing(14);
  for (const char* n : {"home", "point_of_sale", "inventory_2", "receipt_long", "more_horiz", "search", "add",
                        "edit", "delete_outline", "notifications", "person", "store", "sync", "cloud_off",
                        "warning_amber", "check_circle", "dark_mode", "light_mode", "brightness_auto",
                        "trending_up", "trending_down", "play_circle", "upload_file", "auto_awesome"}) {
    auto* icon = new AppIcon(QString::fromLatin1(n), 24);
    row->addWidget(icon);
  }
  row->addStretch(1);
  return box;
}

QWidget* cardSample() {
  auto* card = new QFrame;
  setVariant(card, Variant::card);
  auto* col = new QVBoxLayout(card);
  col->setContentsMargins(16, 16, 16, 16);
  // The title shows only if setVariant stored "card" in the widget's "variant" property. Otherwise
  // the label is empty.
  auto* title = new QLabel(card->property("variant").toString() == "card" ? tr2(card, "Plain card", "Kadi")
                                                                          : QString());
  setTextStyle(title, "titleSmall");
  auto* body = new QLabel(tr2(card, "Cards group related content on the page background.",
                              "Kadi hukusanya maudhui yanayohusiana."));
  setTextTone(body, "muted");
  body->setWordWrap(true);
  col->addWidget(title);
  col->addWidget(body);
  auto* progress = new QProgressBar;
  progress->setRange(0, 100);
  // A fixed 64 out of 100, so the bar is shown part-filled.
  progress->setValue(64);
  col->addWidget(progress);
  return card;
}

QWidget* sectionCardSample() {
  auto* form = new QWidget;
  auto* col = new QVBoxLayout(form);
  col->setContentsMargins(0, 0, 0, 0);
  auto* phone = new QLineEdit;
  phone->setPlaceholderText(tr2(form, "Phone number", "Namba ya simu"));
  col->addWidget(phone);
  auto* row = new QHBoxLayout;
  auto* l = new QLabel(tr2(form, "Status", "Hali"));
  row->addWidget(l);
  row->addStretch(1);
  row->addWidget(new StatusBadge("active"));
  col->addLayout(row);
  // The form is handed to SectionCard together with the title.
  return new SectionCard(tr2(form, "Customer details", "Taarifa za mteja"), form);
}

QWidget* tabsSample() {
  auto* tabs = new QTabBar;
  tabs->addTab(tr2(tabs, "Products", "Bidhaa"));
  tabs->addTab(tr2(tabs, "Services", "Huduma"));
  tabs->addTab(tr2(tabs, "Categories", "Makundi"));
  // Keeps each tab at its natural width instead of stretching it across the row.
  tabs->setExpanding(false);
  return tabs;
}

// Stacks a heading over `content` and places the pair at (row, col), spanning `span` columns. Top
// alignment stops a shorter cell from being stretched to its row's height.
QWidget* section(QGridLayout* grid, int row, int col, const QString& title, QWidget* content, int span = 1) {
  auto* box = new QWidget;
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(10);
  v->addWidget(heading(title));
  v->addWidget(content);
  grid->addWidget(box, row, col, 1, span, Qt::AlignTop);
  return box;
}
}  // namespace

// Two columns; the badge, stat card and icon rows span both. Rows 4 and 5 each pair two samples
// side by side.
ZORVEK_PREVIEW("gallery") {
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setHorizontalSpacing(32);
  grid->setVerticalSpacing(24);
  section(grid, 0, 0, tr2(content, "Type", "Maandishi"), typographySample());
  section(grid, 0, 1, tr2(content, "Fields", "Sehemu za kujaza"), fieldsSample());
  section(grid, 1, 0, tr2(content, "Buttons", "Vitufe"), buttonsSample());
  // An immediately invoked lambda builds one widget holding the chips above the tabs, so they
  // share a single grid cell.
  section(grid, 1, 1, tr2(content, "Chips and tabs", "Chipu na vichupo"), [] {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(chipsSample());
    v->addWidget(tabsSample());
    return w;
  }());
  section(grid, 2, 0, tr2(content, "Status badges", "Beji za hali"), badgesSample(), 2);
  section(grid, 3, 0, tr2(content, "Stat cards", "Kadi za takwimu"), statCardsSample(), 2);
  section(grid, 4, 0, tr2(content, "Cards", "Kadi"), cardSample());
  section(grid, 4, 1, tr2(content, "Section card", "Kadi ya sehemu"), sectionCardSample());
  section(grid, 5, 0, tr2(content, "Loading", "Inapakia"), new ShimmerInlineList);
  // The selector is built from the preview's own provider container.
  section(grid, 5, 1, tr2(content, "Appearance", "Mwonekano"), new AppearanceSelector(*preview.container));
  section(grid, 6, 0, tr2(content, "Icons", "Ikoni"), iconsSample(), 2);
  auto* root = page(content);
  // The toast is deferred until the event loop runs, after the root widget has been returned and
  // laid out.
  QTimer::singleShot(0, root, [root] {
    showAppToast(root, tr2(root, "Product saved", "Bidhaa imehifadhiwa"));
  });
  return root;
}

ZORVEK_PREVIEW("status-badges") { return page(badgesSample()); }

ZORVEK_PREVIEW("stat-cards") { return page(statCardsSample()); }

ZORVEK_PREVIEW("icons") {
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setSpacing(8);
  const QStringList names = AppIcons::names();
  // Fits 150 px cells into the width left after page()'s two 24 px margins, with at least one
  // column. For example, width 800 gives (800 − 48) / 150 = 5 columns, while width 100 gives 0 and
  // is raised to 1.
  const int columns = std::max(1, (preview.width - 48) / 150);
  for (int i = 0; i < names.size(); ++i) {
    auto* cell = new QWidget;
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new AppIcon(names[i], 20));
    auto* label = new QLabel(names[i]);
    setTextStyle(label, "labelSmall");
    setTextTone(label, "muted");
    row->addWidget(label, 1);
    // Fills row by row: with 5 columns, icon 7 lands at row 1, column 2.
    grid->addWidget(cell, i / columns, i % columns);
  }
  return page(content);
}

ZORVEK_PREVIEW("skeletons") {
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setSpacing(24);
  // Each skeleton is built once here; its name string is used as the heading.
  const std::pair<const char*, QWidget*> items[] = {
      {"ShimmerListBody", new ShimmerListBody(8)}, {"ShimmerInlineList", new ShimmerInlineList},
      {"ShimmerDropdownList", new ShimmerDropdownList}, {"ShimmerDetailBody", new ShimmerDetailBody},
      {"ShimmerFormBody", new ShimmerFormBody},        {"ShimmerReportBody", new ShimmerReportBody}};
  int i = 0;
  for (const auto& [name, w] : items) {
    // Pins each skeleton to at least its size hint so the grid cannot squeeze it. A
    // ShimmerScrollBody instead takes its canvas's height for a 360 px width, which replaces the
    // first minimum.
    w->setMinimumHeight(w->sizeHint().height());
    if (auto* scroll = qobject_cast<ShimmerScrollBody*>(w)) scroll->setMinimumHeight(scroll->canvas()->heightForWidth(360));
    // Three per row: item 4 goes to row 1, column 1.
    section(grid, i / 3, i % 3, QString::fromLatin1(name), w);
    ++i;
  }
  return page(content);
}

ZORVEK_PREVIEW("toast") {
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  col->addWidget(new QLabel(tr2(content, "A page behind the toast", "Ukurasa nyuma ya taarifa")));
  auto* root = page(content);
  // The toast is deferred until the page exists in the event loop. The extra `true` is passed as
  // given.
  QTimer::singleShot(0, root, [root] {
    showAppToast(root, tr2(root, "Unable to switch branch", "Imeshindwa kubadilisha tawi"), true);
  });
  return root;
}
