/*
 * Percent-encodes through QUrl::toPercentEncoding, whose output is ASCII, so reading it as Latin-1
 * loses nothing.
 */
#include "utils/path_segment.h"

#include <QUrl>

QString pathSegment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }
