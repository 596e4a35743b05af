#pragma once
// The list of the client's pages by name, in the order the feature folders register them. Each folder's routes
// file adds its pages in one function (registerAuthRoutes, registerPinRoutes, ...), next to the typed helpers
// that build them with their arguments (PinRoutes::pinLock(PinLockMode)); code that opens a page calls those
// helpers. The names serve what walks every page: the screenshot tool saves each page under its name.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace RouteTable {
using Factory = std::function<QWidget*()>;

/// Adds `name`, built in its first form by `factory`; a later addition under the same name replaces it.
void add(const QString& name, Factory factory);
/// Every name, in registration order.
QStringList names();
/// A new page for `name`; nullptr when no folder registered it.
QWidget* build(const QString& name);
} // namespace RouteTable

/// Registers the routes of every feature folder; run once before the root application starts.
void registerAppRoutes();
