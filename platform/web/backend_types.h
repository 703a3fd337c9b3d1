// The layer's types on the page: its own (platform/own_types.h), as the page has none of
// these names.
#pragma once

#include "platform/own_types.h"
