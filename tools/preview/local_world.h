#pragma once

#include <QString>

class FakeServer;
class ProviderContainer;

// Points a preview's container at a database file of its own and at `server` on loopback, and
// keeps it offline, so no sync pass changes the picture while it is taken.
void useLocalFileAndServer(ProviderContainer& container, const QString& databaseFile, const FakeServer& server);
