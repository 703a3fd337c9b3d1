// The temporaries that Ctrl+C, Ctrl+Break, a closed console window, a log-off or a shut-down
// remove before the process ends, however many there are.
#pragma once

#include <string>

struct RegisteredTemporary;

// Makes those events remove path from now on (a file opened for sharing its deletion goes
// once its last handle closes).
RegisteredTemporary *RegisterTemporary(const std::wstring &path);
// Stops that, and sets entry to nullptr; nothing for nullptr.
void UnregisterTemporary(RegisteredTemporary *&entry);
