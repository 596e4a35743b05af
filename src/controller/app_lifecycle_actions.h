#pragma once
// What the root application asks of the account side when the user comes back to the window. Start-up registers
// an implementation over the account and connection controllers in the dependency registry under this type; while
// none is registered the steps are skipped, as a failed lookup would be.

class AppLifecycleActions {
public:
    virtual ~AppLifecycleActions() = default;
    /// Starts a refresh of the signed-in user (getUsers) without waiting; false when it could not be started.
    virtual bool refreshAccount() = 0;
    /// Lets a rotation that fell due while the window was away happen now.
    virtual void checkPendingRotation() = 0;
};
