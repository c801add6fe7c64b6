#pragma once

// Which signed-in session is the current one. A till changes hands while answers are out: an
// answer that arrives after a sign-out, another person's or business's sign-in or a branch
// switch belongs to a session that has ended, and must store nothing.
//
//   const SessionTicket asked = storage.session();     // when the server call starts
//   ...                                                  // the answer arrives, maybe much later
//   if (!asked.isCurrent()) co_return;                   // the till has changed hands since
//   c.requireSession(asked);                             // in the job that stores the answer
//
// Every change of who is signed in, and of the branch, begins a new generation; a ticket
// remembers the generation it was taken in. Tickets are checked on the UI thread and on the
// database worker alike.

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <stdexcept>

// The session an answer belonged to has ended: what it would have stored is dropped.
class SessionEnded : public std::runtime_error {
 public:
  SessionEnded() : std::runtime_error("the session that asked has ended") {}
};

class SessionTicket {
 public:
  bool isCurrent() const { return source_ && source_->load(std::memory_order_acquire) == generation_; }
  // Throws SessionEnded unless the session is still the one the ticket was taken in.
  void require() const {
    if (!isCurrent()) throw SessionEnded();
  }

 private:
  friend class SessionGeneration;
  SessionTicket(std::shared_ptr<const std::atomic<quint64>> source, quint64 generation)
      : source_(std::move(source)), generation_(generation) {}

  std::shared_ptr<const std::atomic<quint64>> source_;
  quint64 generation_ = 0;
};

class SessionGeneration {
 public:
  SessionTicket ticket() const { return SessionTicket(value_, value_->load(std::memory_order_acquire)); }
  // A new session begins: every ticket taken before is no longer current.
  void begin() { value_->fetch_add(1, std::memory_order_acq_rel); }

 private:
  std::shared_ptr<std::atomic<quint64>> value_ = std::make_shared<std::atomic<quint64>>(0);
};
