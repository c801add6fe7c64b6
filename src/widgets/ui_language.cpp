/*
 * Answers from the language of the process's default locale alone.
 */
#include "widgets/ui_language.h"

#include <QLocale>

bool isSwahiliUi(const QWidget*) { return QLocale().language() == QLocale::Swahili; }
