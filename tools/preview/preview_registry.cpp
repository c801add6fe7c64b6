/*
 * Keeps registered previews, in registration order, in a function-local list built on first use,
 * so static registrations find it ready.
 */
#include "preview_registry.h"

namespace {
std::vector<PreviewEntry>& entries() {
  static std::vector<PreviewEntry> e;
  return e;
}
}  // namespace

bool registerPreview(const char* name, PreviewFactory factory) {
  entries().push_back({QString::fromUtf8(name), std::move(factory)});
  return true;
}

const std::vector<PreviewEntry>& previews() { return entries(); }
