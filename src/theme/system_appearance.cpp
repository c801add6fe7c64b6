/*
 * Decides whether the desktop wants a dark look, first from the lightness of Qt's starting palette
 * and then from the freedesktop settings portal over the session D-Bus. The constructor makes the
 * palette guess, subscribes to the portal's SettingChanged signal and sends one asynchronous Read.
 * Both the Read reply and later signals pass the raw value through darkFromPortal and then
 * setDark, which emits changed only when the answer flips.
 */
#include "theme/system_appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// The portal's value: 1 prefers dark, 2 prefers light, 0 has no preference.
std::optional<bool> darkFromPortal(QVariant v) {
  // Unwraps any depth of QDBusVariant nesting until a plain value is left to convert.
  while (v.canConvert<QDBusVariant>() && v.typeId() == qMetaTypeId<QDBusVariant>())
    v = v.value<QDBusVariant>().variant();
  bool ok = false;
  const uint value = v.toUInt(&ok);
  if (!ok) return std::nullopt;
  if (value == 1) return true;
  if (value == 2) return false;
  return std::nullopt;
}
}  // namespace

PlatformSystemAppearance::PlatformSystemAppearance(QObject* parent) : SystemAppearance(parent) {
  // Before the application sets its own palette, the palette is the platform's.
  const QColor window = QGuiApplication::palette().color(QPalette::Window);
  // QColor lightness runs from 0 to 255, so below the midpoint counts as dark: a window colour of
  // #303030 has lightness 48 and gives dark.
  dark_ = window.lightness() < 128;
  QDBusConnection bus = QDBusConnection::sessionBus();
  // With no session bus the palette guess stays for the whole run and no change is ever signalled.
  if (!bus.isConnected()) return;
  // A failed subscription only loses later changes; the one-off Read below is still sent.
  if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                   SLOT(onSettingChanged(QDBusMessage))))
    qWarning("system appearance: changes of the desktop's colour scheme will not be followed");
  query();
}

void PlatformSystemAppearance::query() {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
  call << kGroup << kKey;
  // The watcher is parented to this object, so it is freed even if no reply ever arrives.
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
    w->deleteLater();
    const QDBusMessage reply = w->reply();
    // An error reply or one with no arguments leaves the palette guess in force.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
    // A value of 0 or an unreadable one leaves the current answer as it is.
    if (auto dark = darkFromPortal(reply.arguments().first())) setDark(*dark);
  });
}

void PlatformSystemAppearance::onSettingChanged(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  // The signal carries group, key and value, and every other setting is ignored.
  if (args.size() < 3 || args[0].toString() != kGroup || args[1].toString() != kKey) return;
  // Unlike the first Read, a change to no preference or to an unreadable value falls back to
  // light.
  setDark(darkFromPortal(args[2]).value_or(false));
}

void PlatformSystemAppearance::setDark(bool dark) {
  // Emitting only on a real change keeps listeners from reapplying the same theme.
  if (dark == dark_) return;
  dark_ = dark;
  emit changed();
}
