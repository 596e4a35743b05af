#pragma once
// What a tap on the connect button does in the connection's present state; the button names itself after it.

enum class TapEffect {
    Connect,    ///< starts a connect (also out of the kill-switch hold)
    Disconnect, ///< takes the running tunnel down
    Cancel,     ///< stops a connect that is no longer ours to wait for
    Busy,       ///< changes nothing while a connect or disconnect runs; the user is told what it is waiting for
};
