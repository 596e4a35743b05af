#pragma once
// The signed-in account, registered lazily; every screen finds the same instance: the user record (fetched,
// cached, cleared), the session (sign-out, deletion, wiping the client), the profile photo and the product list.
// Observable state is a Qt property whose setter notifies synchronously, and only on a real change.
// Operations the backend can refuse with a message hand back an Outcome instead of throwing.

#include "controller/outcome.h"
#include "model/product.h"
#include "model/user.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class ApiClient;
class FilePicker;
class PreferenceStore;

class AccountController : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<User> currentUser READ currentUser NOTIFY currentUserChanged)

public:
    static inline const QString photoUpdateFailed = QStringLiteral("Failed to update profile photo");

    AccountController(ApiClient& api, PreferenceStore& preferences, QObject* parent = nullptr);

    // ---- User record and session (account_controller.cpp) ----

    const std::optional<User>& currentUser() const { return m_currentUser; }
    void setCurrentUser(std::optional<User> user);
    /// The service's root address that relative picture paths of the record are under (ends with "/").
    QString apiBaseUrl() const;

    /// Refreshes the record from "api/user", caching it; 401/405 sign out, other failures use the cache.
    QCoro::Task<> getUsers();
    /// The cached record into currentUser; a missing or unreadable cache changes nothing.
    void loadUserFromCache();
    /// Full local sign-out; the backend is told without waiting for it.
    void logOut();
    /// The account page's lighter sign-out: only the token and the record go; the backend is told without waiting.
    void signOutOnThisDevice();
    /// Deletes the account on the backend; the error text is "Failed to delete account: {status}".
    QCoro::Task<Outcome<>> deleteAccount(QString duressPin);
    /// Takes the user from a sign-in or registration answer into currentUser and the cache; an answer without
    /// one changes nothing. Returns the answer's recovery phrase, when it holds one.
    std::optional<QString> adoptSignInAnswer(const QString& answerBody);
    /// Erases every preference (token, cached user, PIN hashes, settings, consent) and forgets the user: the
    /// client is then as freshly installed.
    void wipeAllData();
    /// The whole deletion of the deletion page: the lock's foreground check off, the account deleted on the
    /// backend, a full sign-out and the whole store wiped. On failure nothing is wiped and the check is back on.
    QCoro::Task<Outcome<>> deleteAccountAndWipe(QString duressPin);

    // ---- Profile photo and products (account_controller_profile.cpp) ----

    /// Switches the app lock's foreground check off while the chooser has the focus, and on again when the
    /// user cancels. The chosen file's path.
    QCoro::Task<std::optional<QString>> chooseProfilePhoto(FilePicker& picker);
    /// A picture was chosen but whoever asked for it has gone: the lock's check is switched back on.
    void abandonProfilePhoto();
    /// Uploads the picture as the profile photo, switches the lock's check back on and, once the backend took
    /// it, refreshes the user. Fails with the text to show: the backend's message, or photoUpdateFailed.
    QCoro::Task<Outcome<>> uploadProfilePhoto(QString path);
    /// The service's products in the order received; empty when the request fails.
    QCoro::Task<QList<Product>> fetchProducts();

signals:
    void currentUserChanged();

private:
    void applyFetchedUser(const User& user);
    void clearToken();

    ApiClient& m_api;
    PreferenceStore& m_preferences;
    std::optional<User> m_currentUser;
};
