/*
 * Registers this folder's pages by name in the route table. Each helper builds a new page without
 * a parent, from controllers looked up in the route context.
 */
#include "view/screens/auth/auth_routes.h"

#include "controller/auth_controller.h"
#include "controller/account_controller.h"
#include "controller/two_factor_controller.h"
#include "view/screens/auth/login_screen.h"
#include "view/screens/auth/register_screen.h"
#include "view/screens/auth/reset_password_screen.h"
#include "view/screens/route_context.h"
#include "view/screens/route_table.h"
#include "view/widgets/consent_prompt.h"

// Each name maps to a factory that takes no arguments, so a page that needs a value gets it inside
// a lambda.
void registerAuthRoutes() {
    RouteTable::add(QStringLiteral("login"), &AuthRoutes::login);
    RouteTable::add(QStringLiteral("register"), &AuthRoutes::registration);
    RouteTable::add(QStringLiteral("reset_password"), &AuthRoutes::resetPassword);
    // The phrase is only a stand-in for the page's picture in the table.
    RouteTable::add(QStringLiteral("recovery_phrase"),
                    [] { return AuthRoutes::recoveryPhrase(QStringLiteral("XXXXXXXXXXXX")); });
    RouteTable::add(QStringLiteral("setup_2fa"), &AuthRoutes::setup2fa);
}

QWidget* AuthRoutes::login() {
    return new LoginScreen(RouteContext::controller<AuthController>(), RouteContext::controller<AccountController>(),
                           RouteContext::controller<ConsentPrompt>());
}

QWidget* AuthRoutes::registration() {
    return new RegisterScreen(RouteContext::controller<AuthController>(), RouteContext::controller<AccountController>(),
                              RouteContext::controller<ConsentPrompt>(), *RouteContext::app().services->clock);
}

QWidget* AuthRoutes::resetPassword() {
    return new ResetPasswordScreen(RouteContext::controller<TwoFactorController>());
}
