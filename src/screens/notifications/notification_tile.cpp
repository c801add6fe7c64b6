/*
 * Draws and handles one notification row. The constructor builds the avatar and two labels but
 * leaves their texts to relabel(), which runs through relabelOnLanguageChange; the owning list
 * also calls it to refresh the time-ago. titleFor and iconFor map the known type strings to a
 * title and an icon. paintEvent draws the optional card, a hover or focus wash, and the focus
 * ring. A left-button release inside the tile, or Return, Enter or Space, runs the tap callback;
 * other keys go to row-to-row stepping.
 */
#include "screens/notifications/notification_tile.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/relabel_on_language_change.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "utils/formatters.h"
#include "widgets/long_text.h"
#include "widgets/row_keys.h"
#include "widgets/app_icons.h"
#include "widgets/text_label.h"

// The round badge with the kind's icon; its colours say read or unread.
class NotificationAvatar : public QWidget {
 public:
  NotificationAvatar(QString icon, bool unread, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), unread_(unread) {
    // The fixed 40×40 size lets the circle fill the widget, and the 20-pixel glyph drawn at (10,
    // 10) sits exactly in its centre.
    setFixedSize(40, 40);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& c = colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // unread_ is set only at construction, so the colours change only by building a new avatar.
    p.setBrush(unread_ ? c.primaryContainer : c.surfaceContainerHighest);
    p.drawEllipse(rect());
    const QColor ink = unread_ ? c.primary : c.onSurfaceVariant;
    // The glyph is rendered at the device pixel ratio so it stays sharp on high-density screens.
    const QPixmap glyph = AppIcons::pixmap(icon_, 20, ink, devicePixelRatioF());
    p.drawPixmap(QRect(10, 10, 20, 20), glyph);
  }

 private:
  QString icon_;
  bool unread_;
};

NotificationTile::NotificationTile(AppNotification notification, bool asCard, std::function<void()> onTap,
                                   QWidget* parent)
    : QFrame(parent), notification_(std::move(notification)), asCard_(asCard), onTap_(std::move(onTap)) {
  // Appending the id gives every tile its own object name.
  setObjectName(QStringLiteral("notificationTile_") + notification_.id);
  // StrongFocus lets the tile take focus by Tab and by click; keyPressEvent and the focus wash
  // depend on that.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // WA_Hover makes the widget repaint when the pointer enters or leaves, which the hover wash in
  // paintEvent needs.
  setAttribute(Qt::WA_Hover);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(16);
  avatar_ = new NotificationAvatar(iconFor(notification_), !notification_.isRead, this);
  avatar_->setObjectName(QStringLiteral("notificationAvatar"));
  row->addWidget(avatar_, 0, Qt::AlignTop);

  auto* text = new QVBoxLayout;
  text->setSpacing(2);
  // Bold while unread, medium once read.
  title_ = makeLabel(this, notification_.isRead ? "itemTitle" : "itemTitleUnread");
  title_->setObjectName(QStringLiteral("notificationTitle"));
  title_->setWordWrap(true);
  // The body starts empty; relabel() fills it with the message and the time-ago.
  body_ = makeLabel(this, "bodySmall", {}, "muted");
  body_->setObjectName(QStringLiteral("notificationBody"));
  body_->setWordWrap(true);
  text->addWidget(title_);
  text->addWidget(body_);
  row->addLayout(text, 1);
  relabelOnLanguageChange(this, [this](const AppLocalizations&) { relabel(); });
}

QString NotificationTile::title() const { return title_->text(); }

void NotificationTile::relabel() {
  const bool swahili = AppLocalizations::of(this).isSwahili();
  title_->setText(titleFor(notification_, swahili));
  // The message and the relative time share one label on two lines. relativeTime is measured from
  // now, so the text only stays current if relabel() runs again.
  body_->setText(LongText::shown(notification_.body) + QLatin1Char('\n') + relativeTime(notification_.createdAt));
  setAccessibleName(title_->text());
  setAccessibleDescription(body_->text());
}

QString NotificationTile::titleFor(const AppNotification& n, bool swahili) {
  const auto pick = [swahili](const char* english, const char* kiswahili) {
    // Both texts are UTF-8 literals, and only the chosen one is converted.
    return QString::fromUtf8(swahili ? kiswahili : english);
  };
  if (n.type == QLatin1String("product_expired")) return pick("Product expired", "Muda wa bidhaa umeisha");
  if (n.type == QLatin1String("product_expiring"))
    return pick("Product expiring soon", "Bidhaa inakaribia kuisha muda");
  if (n.type == QLatin1String("daily_report")) return pick("Daily report", "Ripoti ya siku");
  // Unknown types fall back to the server's title, shown unchanged in either language.
  return n.title;
}

QString NotificationTile::iconFor(const AppNotification& n) {
  if (n.type == QLatin1String("product_expired")) return QStringLiteral("remove_circle_outline");
  if (n.type == QLatin1String("daily_report")) return QStringLiteral("assessment");
  return QStringLiteral("event_busy");
}

void NotificationTile::paintEvent(QPaintEvent*) {
  const auto& c = colors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset keeps the 1-pixel card outline on whole pixels.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (asCard_) {
    p.setPen(QPen(c.outlineVariant, 1));
    p.setBrush(c.surface);
    p.drawRoundedRect(box, 12, 12);
  }
  // Focus gives a stronger wash (10 %) than hover (5 %), and focus wins when both apply; the
  // corners are rounded only in card form.
  if (underMouse() || hasFocus()) {
    QColor wash = c.onSurface;
    wash.setAlphaF(hasFocus() ? 0.10f : 0.05f);
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawRoundedRect(box, asCard_ ? 12 : 0, asCard_ ? 12 : 0);
  }
  // The ring radius of 12 matches the card corners; plain rows use 8.
  if (hasFocus()) paintFocusRing(p, QRectF(rect()), asCard_ ? 12 : 8, this);
}

void NotificationTile::mouseReleaseEvent(QMouseEvent* e) {
  QFrame::mouseReleaseEvent(e);
  // The base handler runs first. The tap fires only for a left-button release inside the tile, so
  // a press dragged off the tile and released outside does nothing.
  if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
}

void NotificationTile::keyPressEvent(QKeyEvent* e) {
  // The activation keys are consumed only when a callback exists; otherwise they fall through to
  // row stepping and the base class.
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  // A true result from stepBetweenRows ends handling here; otherwise QFrame's default handling
  // runs.
  if (stepBetweenRows(this, e)) return;
  QFrame::keyPressEvent(e);
}
