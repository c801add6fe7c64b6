/*
 * Emits turned at each local midnight by asking the process clock for a callback at the next
 * midnight, then arming again inside that callback.
 */
#include "platform/day_turn.h"

#include <QDate>
#include <QDateTime>

#include "platform/clock.h"

DayTurn::DayTurn(QObject* parent) : QObject(parent) { arm(); }

void DayTurn::arm() {
  Clock& clock = Clock::instance();
  const QDate today = clock.now().toLocalTime().date();
  const QDateTime midnight(today.addDays(1), QTime(0, 0), Qt::LocalTime);
  clock.callAt(midnight, this, [this] {
    emit turned();
    arm();
  });
}
