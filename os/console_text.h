// Messages for a person on the standard streams. The programs keep text in UTF-8; a console
// shows it character for character whatever its code page, and a file or pipe gets the
// UTF-8 bytes as they are.
#pragma once

#include <cstdio>
#include <string_view>

// Writes text onto stream (standard output or error), after what the stream holds already. A
// failure shows in the stream's error flag, as with fwrite.
void WriteText(std::FILE *stream, std::string_view text);

// WriteText of the printf-formatted text.
void PrintText(std::FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
