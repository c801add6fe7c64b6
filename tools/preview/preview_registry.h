#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class ProviderContainer;

// What a preview is rendered with: the window size, the theme in force and the language, and a
// provider container of its own for screens that read providers (override them with fixtures).
struct PreviewContext {
  int width = 1280;
  int height = 800;
  bool dark = false;
  bool swahili = false;
  ProviderContainer* container = nullptr;
};

using PreviewFactory = std::function<QWidget*(const PreviewContext&)>;

struct PreviewEntry {
  QString name;
  PreviewFactory build;
};

bool registerPreview(const char* name, PreviewFactory factory);
const std::vector<PreviewEntry>& previews();

// Registers a preview from its own file:
//   ZORVEK_PREVIEW("status-badges") { return new StatusBadgeGallery; }
// The body sees the context as `preview`.
#define ZORVEK_PREVIEW_CAT2(a, b) a##b
#define ZORVEK_PREVIEW_CAT(a, b) ZORVEK_PREVIEW_CAT2(a, b)
#define ZORVEK_PREVIEW_IMPL(name, fn)                                                      \
  static QWidget* fn(const PreviewContext& preview);                                       \
  [[maybe_unused]] static const bool ZORVEK_PREVIEW_CAT(fn, Registered) = registerPreview(name, &fn); \
  static QWidget* fn([[maybe_unused]] const PreviewContext& preview)
#define ZORVEK_PREVIEW(name) ZORVEK_PREVIEW_IMPL(name, ZORVEK_PREVIEW_CAT(zorvekPreview, __COUNTER__))
