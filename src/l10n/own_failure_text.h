#pragma once

#include <QString>

class AppLocalizations;

// A failure text that ApiError::message gives for a cause of the app's own (the data file held by
// another program, a server answer that does not read), in the language of `l`; any other text
// unchanged. For a text a notifier kept from ApiError::message, shown later by a widget.
QString ownFailureText(const AppLocalizations& l, const QString& message);
