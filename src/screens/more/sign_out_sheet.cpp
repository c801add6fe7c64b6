/*
 * Builds the sign-out confirmation sheet and its static entry point. The constructor lays out a
 * handle, an icon-and-title header, the wipe warning and a Cancel / Sign Out pair. Each button
 * closes the enclosing bottom sheet through closeAppBottomSheet, Cancel with false and Sign Out
 * with true. ask() hands a builder to showAppBottomSheet, awaits the result and reads a missing
 * answer as false. WarningBox and DangerButton paint themselves from the theme colours instead of
 * relying on a style sheet.
 */
#include "screens/more/sign_out_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/sync/icon_tile.h"
#include "screens/sync/sync_colors.h"
#include "theme/app_typography.h"
#include "theme/style_sheet_builder.h"
#include "theme/theme_controller.h"
#include "widgets/app_bottom_sheet.h"
#include "widgets/sheet_handle.h"
#include "widgets/text_label.h"

namespace {

// The wiping warning: error container at half strength, outlined in the error colour.
class WarningBox : public QWidget {
 public:
  explicit WarningBox(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("signOutWarning"));
    auto* column = new QVBoxLayout(this);
    // The margins keep the wrapped text clear of the rounded outline that paintEvent draws around
    // the whole widget.
    column->setContentsMargins(14, 12, 14, 12);
    auto* label = makeLabel(this, "note", text);
    label->setObjectName(QStringLiteral("signOutWarningText"));
    label->setWordWrap(true);
    column->addWidget(label);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& c = colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = c.errorContainer;
    // Only the fill is half transparent, so the page shows through it while the 1-pixel border
    // keeps the full error colour.
    fill.setAlphaF(0.5f);
    p.setPen(QPen(c.error, 1));
    p.setBrush(fill);
    // The half-pixel inset puts the 1-pixel pen on whole pixels instead of clipping it at the
    // widget edge; 10 is the corner radius on both axes.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  }
};

// A filled button in the error colour.
class DangerButton : public QPushButton {
 public:
  DangerButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    setFont(AppTypography::labelLarge().font());
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    const auto& c = colors(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = c.error;
    // Pressed is tested before hover, so a held button darkens by 15 % even while the pointer is
    // still over it.
    if (isDown())
      fill = fill.darker(115);
    else if (underMouse())
      fill = fill.lighter(108);
    // Keyboard focus draws a 2-pixel ring in the surface text colour; without focus the shape has
    // no outline.
    p.setPen(hasFocus() ? QPen(c.onSurface, 2) : Qt::NoPen);
    p.setBrush(fill);
    // Using half the height as radius gives a pill shape; at the 44-pixel minimum height the
    // radius is 22.
    const qreal r = height() / 2.0;
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
    p.setPen(c.onError);
    p.drawText(rect(), Qt::AlignCenter, text());
  }
};

}  // namespace

QString SignOutSheet::warningText() {
  return QStringLiteral(
      "All local data on this device will be wiped, including sales, inventory, expenses, and any unsynced "
      "changes. You\u2019ll need to sync again after signing back in.");
}

SignOutSheet::SignOutSheet(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("signOutSheet"));
  auto* title = makeLabel(this, "sheetTitle", QStringLiteral("Sign out?"));
  title->setObjectName(QStringLiteral("signOutTitle"));
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(
      new IconTile(QStringLiteral("logout"), 22, 40, &SyncColors::error, &SyncColors::errorContainer, 1.0, 10, this));
  header->addWidget(title, 1);

  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("signOutCancel"));
  setVariant(cancel_, Variant::outlined);
  cancel_->setCursor(Qt::PointingHandCursor);
  cancel_->setAccessibleName(cancel_->text());
  confirm_ = new DangerButton(QStringLiteral("Sign Out"), this);
  confirm_->setObjectName(QStringLiteral("signOutConfirm"));
  confirm_->setAccessibleName(confirm_->text());
  // The widget stores no answer of its own; the bool passed here is what ask() later receives from
  // the sheet.
  connect(cancel_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, false); });
  connect(confirm_, &QPushButton::clicked, this, [this] { closeAppBottomSheet(this, true); });
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(12);
  buttons->addWidget(cancel_, 1);
  buttons->addWidget(confirm_, 1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 10, 24, 24);
  column->setSpacing(0);
  column->addWidget(new SheetHandle(this), 0, Qt::AlignHCenter);
  column->addSpacing(18);
  column->addLayout(header);
  column->addSpacing(16);
  column->addWidget(new WarningBox(warningText(), this));
  column->addSpacing(20);
  column->addLayout(buttons);
  // Cancel starts with the focus, so the keyboard's default action is the one that wipes nothing.
  cancel_->setFocus();
}

QCoro::Task<bool> SignOutSheet::ask(QWidget* context) {
  // The sheet is created without a parent, and only when the builder is called.
  std::function<QWidget*()> builder = [] { return new SignOutSheet; };
  auto sheet = showAppBottomSheet<bool>(context, std::move(builder));
  const std::optional<bool> answer = co_await std::move(sheet);
  // An empty optional is read as false, the same as pressing Cancel.
  co_return answer.value_or(false);
}
