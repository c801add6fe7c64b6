#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Every message written while an instance lives, whatever its category, as
// "<category>: <text>"; messages still reach the previous handler.
class MessageCapture {
 public:
  MessageCapture() {
    lines().clear();
    previous() = qInstallMessageHandler(&MessageCapture::handle);
  }
  ~MessageCapture() { qInstallMessageHandler(previous()); }
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  const QStringList& all() const { return lines(); }
  // The lines of one category, without the category prefix.
  QStringList of(const QString& category) const {
    QStringList out;
    const QString prefix = category + QStringLiteral(": ");
    for (const QString& line : lines())
      if (line.startsWith(prefix)) out << line.mid(prefix.size());
    return out;
  }

 private:
  static QStringList& lines() {
    static QStringList l;
    return l;
  }
  static QtMessageHandler& previous() {
    static QtMessageHandler h = nullptr;
    return h;
  }
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    lines().append(QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message);
    if (previous()) previous()(type, context, message);
  }
};
