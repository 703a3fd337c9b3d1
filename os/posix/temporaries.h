// The named temporaries that a signal ending the process removes before it does, however many
// there are.
#pragma once

struct RegisteredTemporary;

// Makes the signals that end the process remove the temporaries first, and has SIGXFSZ
// ignored, so that a write past the file size limit fails as any other ("File too large")
// instead of ending the process. Once is enough; registering does it too.
void InstallSignalHandlers();

// Makes the handler remove name in folder from now on; nullptr when the name is longer than
// any file name.
RegisteredTemporary *RegisterTemporary(int folder, const char *name);
// Stops that, and sets entry to nullptr; nothing for nullptr.
void UnregisterTemporary(RegisteredTemporary *&entry);
