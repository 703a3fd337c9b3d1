// The layer's types on Windows: the system's own, from its headers, so that the layer's
// handles are the system's and its constants the system's values. What the other backends take
// from platform/own_types.h comes from these headers here, but for what follows.
#pragma once

#include <string_view>

#include "platform/win32/windows_headers.h"

struct IconResource;

// A window class whose icon the program drew: it becomes a system icon once for the run
// (HICON is the system's handle here, not the program's picture).
const char *AfxRegisterWndClass(UINT style, HCURSOR cursor, HBRUSH background,
                                const IconResource *icon);

namespace backend {

// How a program's file is named: its folder ends at either slash, and the program's name is the
// rest without ".exe", compared without regard to case.
inline constexpr std::string_view kPathSeparators = "/\\";
inline constexpr std::string_view kProgramSuffix = ".exe";

}  // namespace backend
