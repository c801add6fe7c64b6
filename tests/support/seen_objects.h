#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <algorithm>

// Objects already met, by identity. Held through guarded pointers: an object deleted since drops
// out, so a new one that takes its address is not taken for it.
class SeenObjects {
 public:
  bool contains(const QObject* object) const {
    return std::any_of(seen_.cbegin(), seen_.cend(), [object](const QPointer<QObject>& p) { return p == object; });
  }
  void remember(QObject* object) {
    seen_.removeAll(nullptr);
    seen_.append(object);
  }

 private:
  QList<QPointer<QObject>> seen_;
};
