#pragma once

#include <QString>

class QWidget;

// Which text set the shared components show. The localisation layer takes this over; until then
// the process's default locale decides (the preview tool sets it from --lang).
bool isSwahiliUi(const QWidget* context);

// The English or the Swahili text, whichever set is current.
inline QString uiText(const QWidget* context, const QString& english, const QString& swahili) {
  return isSwahiliUi(context) ? swahili : english;
}
