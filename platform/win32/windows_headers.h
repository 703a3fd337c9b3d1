// The system's headers as the window layer and its users see them on Windows, where the
// layer's types are the system's own. Their COLORREF and RGB() would clash with the picture's
// own colours, and their A-or-W macros would rename the layer's members (SetWindowText and the
// like), so neither comes through; the layer calls the wide functions by their full names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#define COLORREF SystemColorRef
#include <windows.h>
// Beside it, the common dialogs and the command line reader.
#include <commdlg.h>
#include <shellapi.h>
#undef COLORREF
#undef RGB
#undef GetWindowText
#undef SetWindowText
#undef SendMessage
#undef PostMessage
#undef MessageBox
#undef GetObject
#undef DrawText
