#pragma once

// Tab brings what it reaches into view, wherever the Tab came from: a scroll area scrolls to the
// control only when the Tab starts inside it, so the first control of a page body reached from the
// app bar stayed below the fold once the body itself took no Tab stop. One filter on the
// application does it for every scroll area; installing it again changes nothing.
class QCoreApplication;

void installKeyboardRevealsFocus(QCoreApplication* app);
