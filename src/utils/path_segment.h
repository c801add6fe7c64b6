#pragma once

#include <QString>

// `id` as one percent-encoded path segment: every byte of its UTF-8 form outside the unreserved
// characters (letters, digits, "-", ".", "_", "~") becomes "%XX", so "/", "?", "#", "%" and spaces
// cannot change the path they are put into. The one encoder for ids placed in API paths, queued
// endpoints and route locations.
//
//   client.get(QStringLiteral("/sales/orders/") + pathSegment(id));
QString pathSegment(const QString& id);
