#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>
#include <vector>

// The messages written while an instance lives: those of one logging category, or of every
// category when none is given. A capture of one category keeps its lines out of the test output
// (the sync engine's trace is long); a capture of everything still passes each message on to the
// previous handler, so a failing test shows what was logged.
class LogCapture {
 public:
  explicit LogCapture(QString category = {}) {
    state().category = std::move(category);
    state().entries.clear();
    state().previous = qInstallMessageHandler(&LogCapture::handle);
  }
  ~LogCapture() { qInstallMessageHandler(state().previous); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The texts of every captured message, in order.
  QStringList all() const {
    QStringList out;
    for (const auto& [category, text] : state().entries) out << text;
    return out;
  }
  // The texts of the captured messages of one category.
  QStringList of(const QString& category) const {
    QStringList out;
    for (const auto& [c, text] : state().entries)
      if (c == category) out << text;
    return out;
  }
  // How many captured messages start with `start`.
  int count(const QString& start) const {
    int n = 0;
    for (const auto& entry : state().entries) n += entry.second.startsWith(start) ? 1 : 0;
    return n;
  }

 private:
  struct State {
    QString category;
    std::vector<std::pair<QString, QString>> entries;
    QtMessageHandler previous = nullptr;
  };
  static State& state() {
    static State s;
    return s;
  }
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    State& s = state();
    const QString category = QString::fromUtf8(context.category ? context.category : "");
    const bool everything = s.category.isEmpty();
    if (everything || category == s.category) s.entries.emplace_back(category, message);
    if ((everything || category != s.category) && s.previous) s.previous(type, context, message);
  }
};
