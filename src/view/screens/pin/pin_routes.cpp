/*
 * Registers the PIN pages under their route names and builds each page with controllers looked up
 * through RouteContext. Every helper creates its page without a parent, so ownership goes to
 * whatever places it.
 */
#include "view/screens/pin/pin_routes.h"

#include "controller/account_controller.h"
#include "controller/pin_controller.h"
#include "view/navigation/navigator.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/desktop/desktop_routes.h"
#include "view/screens/pin/change_pin_screen.h"
#include "view/screens/pin/change_pin_selection_screen.h"
#include "view/screens/pin/pin_login_screen.h"
#include "view/screens/pin/pin_setup_screen.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"

void registerPinRoutes() {
    // Routes opened by name carry no arguments: the lock always opens in gate mode and the setup
    // pages get no recovery phrase.
    RouteTable::add(QStringLiteral("pin_lock"), [] { return PinRoutes::pinLock(PinLockMode::gate); });
    RouteTable::add(QStringLiteral("pin_setup"), [] { return PinRoutes::pinSetup(std::nullopt); });
    RouteTable::add(QStringLiteral("duress_pin_setup"), [] { return PinRoutes::duressPinSetup(std::nullopt); });
    // These helpers take no arguments, so they are registered directly as function pointers.
    RouteTable::add(QStringLiteral("change_pin_selection"), &PinRoutes::changePinSelection);
    RouteTable::add(QStringLiteral("change_pin"), &PinRoutes::changePin);
    RouteTable::add(QStringLiteral("change_duress_pin"), &PinRoutes::changeDuressPin);
}

QWidget* PinRoutes::pinLock(PinLockMode mode) {
    // The clock comes from the app's services, not from a controller lookup.
    return new PinLoginScreen(RouteContext::controller<PinController>(), RouteContext::controller<AccountController>(),
                              *RouteContext::app().services->clock, mode);
}

QWidget* PinRoutes::pinSetup(std::optional<QString> recoveryPhrase) {
    // The phrase moves into the page, which keeps it to hand on to the next page of the chain.
    return new PinSetupScreen(RouteContext::controller<PinController>(), std::move(recoveryPhrase));
}

QWidget* PinRoutes::duressPinSetup(std::optional<QString> recoveryPhrase) {
    return new DuressPinSetupScreen(RouteContext::controller<PinController>(), std::move(recoveryPhrase));
}

void PinRoutes::continueAfterDuressPinSetup(Navigator& navigator, const std::optional<QString>& phrase) {
    // The registration goes on with the recovery phrase and the two-factor setup, which end at the main screen.
    AuthRoutes::continueRegistrationAfterDuressPin(navigator, phrase);
}

QWidget* PinRoutes::changePinSelection() {
    // The selection page needs the account controller as well, to refresh the user before it reads
    // the PIN state.
    return new ChangePinSelectionScreen(RouteContext::controller<AccountController>(),
                                        RouteContext::controller<PinController>());
}

QWidget* PinRoutes::changePin() {
    return new ChangePinScreen(RouteContext::controller<PinController>());
}

QWidget* PinRoutes::changeDuressPin() {
    return new ChangeDuressPinScreen(RouteContext::controller<PinController>());
}
