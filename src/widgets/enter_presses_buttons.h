#pragma once

// Enter and Return press the focused button, as Space does, everywhere in the application: push
// and tool buttons, link-like text buttons, chips and switches. One filter on the application
// does it for every button there is or will be; installing it again changes nothing.
class QCoreApplication;

void installEnterPressesButtons(QCoreApplication* app);
