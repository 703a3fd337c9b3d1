// What the Windows files of this folder share: UTF-8 to and from the wide strings of the
// system's API, and the system's reason for an error code as one line.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// The system's text for an error code, without its closing full stop and line break ("The
// system cannot find the path specified").
std::string SystemMessage(DWORD code);
