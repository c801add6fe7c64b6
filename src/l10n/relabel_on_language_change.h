#pragma once

#include <functional>

class AppLocalizations;
class QWidget;

// Calls `relabel` with the widget's current text set now and again each time the language in
// force where the widget stands changes (a switch of language, or a move into a window of
// another language), for as long as the widget lives. A screen puts every bilingual text it
// shows into one such function:
//
//   relabelOnLanguageChange(this, [this](const AppLocalizations& l10n) {
//     skipButton_->setText(l10n.text("Skip", "Ruka"));
//   });
void relabelOnLanguageChange(QWidget* widget, std::function<void(const AppLocalizations&)> relabel);
