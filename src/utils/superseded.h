#pragma once

#include <exception>
#include <stdexcept>

// The failure of something a person started that their own later request of the same kind
// overtook: a branch switch answered after the same person's next switch ended its session.
// Nothing of it was stored, and the later request's outcome is what the person sees, so this
// failure is shown nowhere (runAction stays quiet about it).
class Superseded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline bool isSuperseded(std::exception_ptr failure) {
  if (!failure) return false;
  try {
    std::rethrow_exception(failure);
  } catch (const Superseded&) {
    return true;
  } catch (...) {
    return false;
  }
}
