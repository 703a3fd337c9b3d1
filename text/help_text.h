// The help of a program, which lines its options up in columns for a terminal, rewritten for
// a place that shows it in a proportional font (a message box), where columns fall apart.
#pragma once

#include <string>
#include <string_view>

// The help with each option's line and the lines that go on with its text (indented further)
// made one line, "--name VALUE: what it does", without the spaces that lined them up; every
// other line stays as it is.
std::string HelpWithoutColumns(std::string_view help);
