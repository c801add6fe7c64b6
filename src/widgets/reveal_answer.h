#pragma once

class QWidget;

// Brings an answer that has just appeared on a page (a notice box, a new line) into the window:
// once the layouts it set off have run (before that it has no place yet), every scroll area
// around `shown` scrolls so that `shown` is in view, keeping `alsoInView` in view too where both
// fit (the button pressed below the answer), and `focus`, when given and shown, takes the
// keyboard, so that Enter pressed again acts on what the person now sees.
//
//   box_->show();
//   revealOnceLaidOut(box_, box_->findChild<QPushButton*>(), submit_);
void revealOnceLaidOut(QWidget* shown, QWidget* focus = nullptr, QWidget* alsoInView = nullptr);
