// The layer's types over Qt: its own (platform/own_types.h), as Qt has none of these names.
#pragma once

#include "platform/own_types.h"
