#pragma once
// A deliberate fault for the layer check's own test: a model header that includes a view header.
#include "view/shown.h"
