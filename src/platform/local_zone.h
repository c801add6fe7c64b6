#pragma once

// The C library's local zone, named once at start-up.
//
// Without TZ in the environment, glibc looks at /etc/localtime again on every local-time
// conversion Qt asks of it (a stat of the file each time: about 7 µs, so a list of 20,000 dated
// rows spent 135 ms on it against 9 ms with TZ set). Naming the system's zone in TZ once, before
// anything reads a time, keeps every conversion in memory. The price: a change of the system's
// zone while the application runs shows at its next start.

#include <QByteArray>

// Sets TZ to the system zone's id when TZ is unset and Qt finds an id whose offsets agree with the
// C library's own view of the system zone (now and half a year either side); answers the id set,
// or nothing when TZ was already set or no such id was found (TZ then stays unset). Call it before
// any thread starts: it changes the environment.
QByteArray pinLocalZone();
