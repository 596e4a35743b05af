#pragma once
// The pages of this folder and the typed helpers that build them. Adding a page here is a local change: build it
// in a helper below and add it to the table in registerAuthRoutes().

#include <QString>

#include <optional>

class Navigator;
class QWidget;

void registerAuthRoutes();

namespace AuthRoutes {
/// The sign-in page.
QWidget* login();
/// The create-account page, opened from the sign-in page.
QWidget* registration();
/// The password reset with the recovery phrase, opened from the sign-in page.
QWidget* resetPassword();
/// The new account's recovery phrase, shown once; its "Continue" opens the two-factor setup on top.
QWidget* recoveryPhrase(const QString& phrase);
/// The two-factor setup that ends the registration; a verified code replaces everything with the main window.
QWidget* setup2fa();
/// The registration after the duress PIN page: the recovery phrase page fades in on top of it (the two-factor
/// setup at once when the registration answer carried no phrase).
void continueRegistrationAfterDuressPin(Navigator& navigator, const std::optional<QString>& phrase);
} // namespace AuthRoutes
