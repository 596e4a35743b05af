/*
 * Registers the account routes by name and builds their pages. Each navigation the pages ask for
 * reaches the global navigator key only when it happens, and does nothing while no navigator is
 * attached.
 */
#include "view/screens/account/account_routes.h"

#include "controller/auth_controller.h"
#include "controller/account_controller.h"
#include "platform/file_picker.h"
#include "view/navigation/navigator.h"
#include "view/screens/account/delete_account_screen.h"
#include "view/screens/account/desktop_account_screen.h"
#include "view/screens/auth/auth_routes.h"
#include "view/screens/pin/pin_routes.h"
#include "view/screens/desktop/main_pages.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"
#include "view/transition/rtl_screen_transition.h"

void registerAccountRoutes() {
    // The named route passes empty callbacks; mainPage does not read them.
    RouteTable::add(QStringLiteral("account"), [] { return AccountRoutes::mainPage({}); });
    RouteTable::add(QStringLiteral("delete_account"), &AccountRoutes::deleteAccount);
}

namespace {

/// Everything the user had open goes; the sign-in page is all that is left.
void replaceAllWithSignIn() {
    // Clears the whole stack down to the sign-in page; without an attached navigator nothing
    // happens.
    if (Navigator* navigator = appNavigatorKey.navigator())
        navigator->replaceAll(AuthRoutes::login());
}

} // namespace

QWidget* AccountRoutes::mainPage(const MainPageCallbacks&) {
    DesktopAccountScreen::Routes routes;
    routes.openSignIn = &replaceAllWithSignIn;
    // Both routes open with a right-to-left transition, which decides between push and replace.
    routes.openDeleteAccount = [] {
        if (Navigator* navigator = appNavigatorKey.navigator())
            navigator->open(AccountRoutes::deleteAccount(), RtLScreenTransition());
    };
    routes.openChangePin = [] {
        if (Navigator* navigator = appNavigatorKey.navigator())
            navigator->open(PinRoutes::changePinSelection(), RtLScreenTransition());
    };
    // The page gets the shared account and auth controllers, the app's preference store and the
    // current file picker, and the routes struct is moved into it.
    AppContext& app = RouteContext::app();
    return new DesktopAccountScreen(RouteContext::controller<AccountController>(),
                                    RouteContext::controller<AuthController>(), *app.preferences, FilePicker::current(),
                                    std::move(routes));
}

QWidget* AccountRoutes::deleteAccount() {
    // Deleting the account ends the same way as signing out: the stack is replaced with the
    // sign-in page.
    return new DeleteAccountScreen(RouteContext::controller<AccountController>(), &replaceAllWithSignIn);
}
