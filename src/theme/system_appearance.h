#pragma once

#include <QDBusMessage>
#include <QObject>

// Whether the operating system asks for a dark appearance, and when that changes. Qt 6.4 has no
// portable answer, so the platform reading sits behind this interface and tests use a fixed one.
class SystemAppearance : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual bool isDark() const = 0;

 signals:
  void changed();
};

// A value set by hand: tests, the preview tool.
class FixedSystemAppearance : public SystemAppearance {
  Q_OBJECT
 public:
  explicit FixedSystemAppearance(bool dark = false, QObject* parent = nullptr)
      : SystemAppearance(parent), dark_(dark) {}
  bool isDark() const override { return dark_; }
  void setDark(bool dark) {
    if (dark == dark_) return;
    dark_ = dark;
    emit changed();
  }

 private:
  bool dark_;
};

// Reads the desktop's colour-scheme preference through the freedesktop settings portal over
// D-Bus and follows its change signal; where no portal answers, the platform palette that Qt
// started with decides (a dark window colour means a dark desktop).
class PlatformSystemAppearance : public SystemAppearance {
  Q_OBJECT
 public:
  explicit PlatformSystemAppearance(QObject* parent = nullptr);
  bool isDark() const override { return dark_; }

 private slots:
  void onSettingChanged(const QDBusMessage& message);

 private:
  void setDark(bool dark);
  void query();

  bool dark_ = false;
};
