// How the Parameters dialog shows and reads its real-valued fields as text.
#pragma once

#include <cstddef>
#include <string>

// The text a real-valued field shows for a value: ten significant digits, fixed notation from
// 0.1 up to below 1e10 ("23.", "0.5"), exponent notation outside it ("5.e-002", "1.e+010"),
// zeros at the end of the fraction removed, the point always kept. Both zeros give "0.",
// infinities give "1.#INF" and "-1.#INF", a NaN gives "1.#NAN". Never more than 17 characters.
// The decimal value is rounded exactly: half up to 17 digits, then half up to 10 of those.
std::string FormatNumberText(double value);

// The value of the longest number at the start of a zero-terminated text: optional whitespace,
// an optional sign, digits with an optional point, an optional exponent introduced by e, E, d
// or D. Whatever follows it is ignored; a text without a number gives 0.0. The decimal value is
// rounded once, exactly, to the nearest double; an exact halfway value goes to the neighbour
// nearer zero, a value past the largest double to an infinity and one at or below half the
// least subnormal to a zero, each with the text's sign. Never fails and reports nothing; texts
// of any length are handled in time linear in their length.
double ParseNumberText(const char *text);

// How many characters of a zero-terminated text, from its start, the number that
// ParseNumberText reads takes, leading whitespace included; 0 when the text holds no number.
size_t NumberTextLength(const char *text);
