#pragma once
// The account and PIN controllers as start-up builds them, over the account world's service and store. The PIN
// side reads the state of a connection that is never started; a test sets that state itself.

#include "account_world.h"

#include "controller/account_controller.h"
#include "controller/connection/connection_controller.h"
#include "controller/pin_controller.h"

struct AccountControllers {
    AccountController account;
    ConnectionController connection;
    PinController pins;

    explicit AccountControllers(AccountWorld& world)
        : account(*world.api, world.preferences),
          connection(ConnectionSeams{*world.api, world.preferences, world.clock, world.device}),
          pins(*world.api, world.preferences, connection, account) {}
};
