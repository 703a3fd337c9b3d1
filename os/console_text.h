// Messages for a person on the standard streams. The programs keep text in UTF-8; a console
// shows it character for character whatever its code page, and a file or pipe gets the
// UTF-8 bytes as they are.
#pragma once

#include <cstdio>
#include <string_view>

// Writes text onto stream (standard output or error), after what the stream holds already. A
// failure shows in the stream's error flag, as with fwrite. A windowed program on Windows,
// which has no such stream when started from Explorer or a shortcut, shows the text in the
// console it was started from, or else in a message box: one text, one box.
void WriteText(std::FILE *stream, std::string_view text);
// WriteText, but a message box shows inABox in the text's place: its proportional font breaks
// the columns that a text lines up with spaces.
void WriteText(std::FILE *stream, std::string_view text, std::string_view inABox);

// WriteText of the printf-formatted text.
void PrintText(std::FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));
