// Text between the layer's 8-bit strings and the system's wide ones.
#pragma once

#include <string>
#include <string_view>

// The system's headers as the layer takes them, before os/windows/wide.h, which gives UTF-8 to
// UTF-16 and back (WideFromUtf8, Utf8FromWide).
#include "platform/win32/windows_headers.h"
//
#include "os/windows/wide.h"

// Latin-1, one byte a character, as the dialogs' "A" calls take it; a character beyond it
// reads as '?'.
std::wstring WideFromLatin1(std::string_view text);
std::string Latin1FromWide(std::wstring_view text);
