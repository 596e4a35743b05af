#pragma once
// May include the model: the view sits above it.
#include "model/reaches_up.h"
