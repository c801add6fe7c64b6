/*
 * Builds the conflict sheet from a header (a warning icon tile over the record's label), a message
 * panel and two option tiles. Each tile's click hands the matching stored action to choose(),
 * which closes the sheet and then runs the action. ConflictOptionTile is a focusable button that
 * lays out an icon, a title and subtitle, and a chevron. It paints its own rounded frame in one
 * theme colour, looked up at each paint. Its child widgets ignore the mouse, so clicks land on the
 * button itself.
 */
#include "screens/sync/conflict_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "widgets/overlay_host.h"
#include "screens/sync/icon_tile.h"
#include "screens/sync/sync_colors.h"
#include "screens/sync/text_panel.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/sheet_handle.h"
#include "widgets/text_label.h"

namespace {

// Replaces the alpha instead of scaling it, so the result does not depend on the theme colour's
// own opacity: 0.6 always gives a 60% opaque border.
QColor tint(QColor color, qreal alpha) {
  color.setAlphaF(alpha);
  return color;
}

}  // namespace

ConflictSheet::ConflictSheet(ConflictEvent event, Action keepMine, Action useServer, QWidget* parent)
    : QWidget(parent), event_(std::move(event)), keepMine_(std::move(keepMine)), useServer_(std::move(useServer)) {
  setObjectName(QStringLiteral("conflictSheet"));
  // The label is computed once and used both under the title and inside the message sentence.
  const QString label = entityLabel(event_.entityType);

  auto* title = makeLabel(this, "dialogTitle", QStringLiteral("Sync Conflict"));
  title->setObjectName(QStringLiteral("conflictSheetTitle"));
  auto* entity = makeLabel(this, "note", label, "muted");
  entity->setObjectName(QStringLiteral("conflictSheetEntity"));

  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(title);
  titles->addWidget(entity);
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  // The warning glyph is 22 px inside a 40 px square, with the fill at full strength and a corner
  // radius of 10.
  header->addWidget(new IconTile(QStringLiteral("sync_problem"), 22, 40, &SyncColors::warning,
                                 &SyncColors::warningContainer, 1.0, 10, this));
  header->addLayout(titles, 1);

  auto* message = new TextPanel(
      QStringLiteral("This ") + label +
          QStringLiteral(" was changed on another device while you were offline. Choose which version to keep."),
      &SyncColors::onSurface, &SyncColors::warningContainer, this);
  message->setObjectName(QStringLiteral("conflictSheetMessage"));
  message->setFont(AppTextStyle{13, 400, 0, 1.4}.font());
  message->setLineHeight(1.4);

  auto* keep =
      new ConflictOptionTile(QStringLiteral("phone_android"), QStringLiteral("Keep my version"),
                             QStringLiteral("Use the changes made on this device"), &SyncColors::primary, this);
  keep->setObjectName(QStringLiteral("conflictKeepMine"));
  auto* server = new ConflictOptionTile(QStringLiteral("cloud_download"), QStringLiteral("Use server version"),
                                        QStringLiteral("Discard local changes and use the latest from server"),
                                        &SyncColors::info, this);
  server->setObjectName(QStringLiteral("conflictUseServer"));
  // The lambdas capture this, and the sheet is the connection context, so the connections end with
  // the sheet.
  connect(keep, &QAbstractButton::clicked, this, [this] { choose(keepMine_); });
  connect(server, &QAbstractButton::clicked, this, [this] { choose(useServer_); });

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 10, 20, 24);
  column->setSpacing(0);
  column->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
  column->addSpacing(18);
  column->addLayout(header);
  column->addSpacing(16);
  column->addWidget(message);
  column->addSpacing(16);
  column->addWidget(keep);
  column->addSpacing(10);
  column->addWidget(server);
}

AppBottomSheetOptions ConflictSheet::sheetOptions() {
  AppBottomSheetOptions options;
  options.presentation = OverlayPresentation::bottomSheet;
  options.cornerRadius = 20;
  options.objectName = QStringLiteral("conflictSheetPanel");
  return options;
}

QString ConflictSheet::entityLabel(const QString& entityType) {
  // "sale_order" becomes "sale order" and is split into "sale" and "order", each then capitalised.
  // Empty words from doubled underscores are skipped when capitalising but kept, so "a__b" rejoins
  // as "A  B".
  QStringList words = QString(entityType).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '));
  for (QString& word : words)
    if (!word.isEmpty()) word[0] = word[0].toUpper();
  return words.join(QLatin1Char(' '));
}

void ConflictSheet::choose(const Action& action) {
  // The sheet goes away first; the action may outlive it.
  const Action run = action;
  closeAppBottomSheet(this);
  // An empty Action is simply not called.
  if (run) run();
}

// --- ConflictOptionTile ---

ConflictOptionTile::ConflictOptionTile(const QString& icon, const QString& title, const QString& subtitle,
                                       ColorFn color, QWidget* parent)
    : QAbstractButton(parent), color_(color) {
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(subtitle);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* titleLabel = makeLabel(this, "rowTitle", title);
  titleLabel->setObjectName(QStringLiteral("optionTitle"));
  titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* subtitleLabel = makeLabel(this, "detail", subtitle, "muted");
  subtitleLabel->setObjectName(QStringLiteral("optionSubtitle"));
  subtitleLabel->setWordWrap(true);
  subtitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The title takes the tile's colour; the tone names match the colours the tiles use.
  setTextTone(titleLabel, color == &SyncColors::info ? "info" : "primary");

  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(titleLabel);
  texts->addWidget(subtitleLabel);

  // The icon square uses the tile's colour for both the glyph and the fill, with the fill scaled
  // to 12% of its alpha. The chevron's fill alpha of 0 and radius of 0 leave only its glyph.
  auto* iconTile = new IconTile(icon, 18, 36, color, color, 0.12, 10, this);
  iconTile->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* chevron = new IconTile(QStringLiteral("chevron_right"), 18, 18, color, color, 0.0, 0, this);
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(14, 12, 14, 12);
  row->setSpacing(12);
  row->addWidget(iconTile, 0, Qt::AlignVCenter);
  row->addLayout(texts, 1);
  row->addWidget(chevron, 0, Qt::AlignVCenter);
}

// The 320 by 64 fallback applies only with no layout set, and the constructor always installs one.
QSize ConflictOptionTile::sizeHint() const { return layout() ? layout()->sizeHint() : QSize(320, 64); }

void ConflictOptionTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = color_(this);
  // The border is 60% opaque when the tile is focused or hovered, else 30%; the fill is 12% while
  // pressed, else 6%.
  p.setPen(QPen(tint(color, hasFocus() || underMouse() ? 0.6 : 0.3), 1));
  p.setBrush(tint(color, isDown() ? 0.12 : 0.06));
  // Insetting by half a pixel centres the 1 px pen on pixel rows, so the stroke is not clipped at
  // the widget's edges.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
