// What the Windows files of this folder share: UTF-8 to and from the wide strings of the
// system's API, and the system's reason for an error code as one line.
#pragma once

#include <string>
#include <string_view>

// An invalid sequence becomes U+FFFD. No system header comes with this one, so that the window
// layer takes it beside its own view of them.
std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view wide);

// The system's text for an error code, without its closing full stop and line break ("The
// system cannot find the path specified").
std::string SystemMessage(unsigned long code);  // a DWORD
