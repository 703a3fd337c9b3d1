// The plain value types, handles and constants of the window layer: what window classes,
// windows, menus, dialogs and drawing contexts are described with. They are the backend's: each
// backend's folder has a backend_types.h, which the build names in EGG_BACKEND_TYPES and which
// every user of the layer reaches through this header alone. On Windows they are the system's
// own, from its headers (platform/win32/backend_types.h); every other backend takes the layer's
// own, platform/own_types.h, which has the same names and values.
#pragma once

#include EGG_BACKEND_TYPES
