#include "view/screens/pin/pin_routes.h"

#include "view/screens/desktop/placeholder_page.h"
#include "view/screens/route_table.h"

#include <QCoreApplication>

void registerPinRoutes() {
    RouteTable::add(QStringLiteral("pin_lock"), [] { return PinRoutes::pinLock(PinLockMode::gate); });
}

QWidget* PinRoutes::pinLock(PinLockMode mode) {
    auto* page = new PlaceholderPage(QCoreApplication::translate("PinRoutes", "PIN"));
    page->setObjectName(QStringLiteral("pinLoginScreen"));
    page->setProperty("lockMode", mode == PinLockMode::lock);
    return page;
}
