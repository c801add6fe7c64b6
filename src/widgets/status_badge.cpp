/*
 * Maps a status word to a pill's colours and label: the lower-cased word is looked up in a fixed
 * table whose group picks the colours and whose English or Swahili text the current localisation
 * chooses; unknown words get neutral colours and a capitalised label. The widget and the static
 * pillSize and paintPill share this resolution, so a delegate draws the same pill. Resolution runs
 * afresh on each size or paint call, so theme and language changes show without stored state.
 */
#include "widgets/status_badge.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include "theme/app_typography.h"
#include "theme/contrast.h"
#include "theme/theme_controller.h"
#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"

namespace {
enum class Group { success, warning, cancelled, neutral };

struct Known {
  const char* word;
  Group group;
  const char* english;
  const char* swahili;
};

constexpr Known kKnown[] = {
    {"completed", Group::success, "Completed", "Imekamilika"},
    {"paid", Group::success, "Paid", "Imelipwa"},
    {"issued", Group::success, "Issued", "Imetolewa"},
    {"pending", Group::warning, "Pending", "Inasubiri"},
    {"draft", Group::warning, "Draft", "Rasimu"},
    {"overdue", Group::warning, "Overdue", "Imechelewa"},
    {"partial", Group::warning, "Partial", "Sehemu"},
    {"cancelled", Group::cancelled, "Cancelled", "Imeghairiwa"},
    {"active", Group::success, "Active", "Hai"},
    {"inactive", Group::neutral, "Inactive", "Si hai"},
};

QFont badgeFont() { return AppTypography::labelSmall().withWeight(600).font(); }

constexpr int kPadX = 8;
constexpr int kPadY = 3;
constexpr qreal kRadius = 20;
}  // namespace

StatusBadge::StatusBadge(QString status, QWidget* parent) : QWidget(parent), status_(std::move(status)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // A new language may change the label and its width.
  relabelOnLanguageChange(this, [this](const AppLocalizations&) {
    setAccessibleName(label());
    updateGeometry();
    update();
  });
}

void StatusBadge::setStatus(const QString& status) {
  // The comparison is case-sensitive, so "Paid" after "paid" still relays out even though the
  // label stays the same.
  if (status == status_) return;
  status_ = status;
  setAccessibleName(label());
  updateGeometry();
  update();
}

QString StatusBadge::capitalize(const QString& word) {
  if (word.isEmpty()) return word;
  // Only the first letter is raised and the rest lowered: "ON HOLD" becomes "On hold"; an empty
  // word comes back as is.
  return word.left(1).toUpper() + word.mid(1).toLower();
}

StatusBadge::Resolved StatusBadge::resolve(const QString& status, const QWidget* context) {
  const auto& c = colors(context);
  const auto& s = semanticColors(context);
  const QString word = status.toLower();
  for (const Known& k : kKnown) {
    // A whole-word match on the lower-cased input: "Paid" and "PAID" hit "paid", "paid " does not.
    if (word != QLatin1String(k.word)) continue;
    const QString text = AppLocalizations::of(context).text(QString::fromUtf8(k.english), QString::fromUtf8(k.swahili));
    switch (k.group) {
      case Group::success:
        return {s.successContainer, s.success, text};
      case Group::warning:
        return {s.warningContainer, s.warning, text};
      case Group::cancelled:
        return {c.errorContainer, c.error, text};
      case Group::neutral:
        return {c.surfaceContainerHighest, c.onSurfaceVariant, text};
    }
  }
  // An unknown word keeps its own text, capitalised, in the neutral colours.
  return {c.surfaceContainerHighest, c.onSurfaceVariant, capitalize(status)};
}

QSize StatusBadge::pillSize(const QString& status, const QWidget* context) {
  const QFontMetrics fm(badgeFont());
  const int textHeight = AppTypography::labelSmall().lineHeightPx();
  // Example: a label 40 wide on a 16-px line gives 40 + 16 by 16 + 6, a 56 × 22 pill.
  return {fm.horizontalAdvance(resolve(status, context).label) + 2 * kPadX, textHeight + 2 * kPadY};
}

void StatusBadge::paintPill(QPainter& p, const QRect& rect, const QString& status, const QWidget* context) {
  const Resolved r = resolve(status, context);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(r.background);
  const QRectF box = QRectF(rect);
  // The radius is capped at half the height, so a 22-high pill gets 11 and fully round ends.
  p.drawRoundedRect(box, std::min(kRadius, box.height() / 2), std::min(kRadius, box.height() / 2));
  p.setFont(badgeFont());
  // The status colour is the badge's tone; its text takes the tone's readable shade on the fill.
  p.setPen(readableOn(r.foreground, r.background));
  p.drawText(rect.adjusted(kPadX, 0, -kPadX, 0), Qt::AlignCenter | Qt::TextSingleLine, r.label);
  p.restore();
}

QSize StatusBadge::sizeHint() const { return pillSize(status_, this); }

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintPill(p, rect(), status_, this);
}
