#pragma once

// Tells when the local date moves on: `turned` at each local midnight of the process clock
// (platform/clock.h), for figures worked out for "today" that must not show yesterday's as
// today's in an application left open overnight.
//
//   auto* day = new DayTurn(this);
//   connect(day, &DayTurn::turned, this, [this] { recount(); });

#include <QObject>

class DayTurn : public QObject {
  Q_OBJECT
 public:
  explicit DayTurn(QObject* parent = nullptr);

 signals:
  void turned();

 private:
  void arm();
};
