#pragma once

#include <QCoreApplication>
#include <QPointer>

// An event filter that serves the whole application, installed once: the theme is applied again
// at every change of look, and a second copy would act twice on every event.
template <class Filter>
void installAppFilterOnce(QCoreApplication* app) {
  if (!app) return;
  static QPointer<QObject> installed;
  if (installed && installed->parent() == app) return;
  installed = new Filter(app);
  app->installEventFilter(installed);
}
