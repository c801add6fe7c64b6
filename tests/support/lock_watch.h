#pragma once

// Tells a test when a connection of this process was refused a lock on a database file because
// another connection held it: the moment the app begins to wait for a busy file (or, without a
// busy time-out, fails). While a LockWatch lives, it is SQLite's default file layer, so every
// database opened meanwhile goes through it: make it before the world whose file it watches.
//
//   LockWatch locks;
//   NewSaleWorld w;                       // opens its file through the watch
//   other.exec("BEGIN IMMEDIATE");        // another connection holds the file
//   w.confirm();
//   QVERIFY(waitUntil([&] { return locks.refusals() > 0; }));   // the sale waits for the file
//   other.exec("ROLLBACK");               // ... which is now free

#include <functional>

class LockWatch {
 public:
  LockWatch();
  ~LockWatch();
  LockWatch(const LockWatch&) = delete;
  LockWatch& operator=(const LockWatch&) = delete;

  // The lock requests on database files refused since this watch was made.
  int refusals() const;
  // Called after each refusal, on the thread of the connection refused (its lock request is
  // over: the callback may let the file go).
  void onRefusal(std::function<void()> callback);
};
