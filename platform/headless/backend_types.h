// The layer's types on the headless system: its own (platform/own_types.h), as the system has
// none of these names.
#pragma once

#include "platform/own_types.h"
