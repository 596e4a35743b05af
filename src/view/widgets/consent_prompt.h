#pragma once
// Asks the user for the data-collection consent when it is missing. The connection controller, the sign-in
// forms and the splash await it before they go on and abandon their action on false.

#include <QCoroTask>

class ConsentPrompt {
public:
    virtual ~ConsentPrompt() = default;
    /// True at once when consent is stored; otherwise the user's answer to the consent dialog.
    virtual QCoro::Task<bool> ensureConsent() = 0;
};
