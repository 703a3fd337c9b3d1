// A program run on a terminal of its own (a pseudo-terminal), as from an interactive shell:
// under Wine, a program whose standard streams are a terminal gets a console that shows its
// text there. What the terminal shows is read back as text.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/process.h"

struct TerminalRun {
    ExitStatus status;
    std::string shown;  // the text the terminal shows, its control sequences played
};

// Runs argv[0] (a path) with the environment changes on a new terminal until the last program
// on it has closed it; one still running at the deadline is killed.
TerminalRun RunOnTerminal(const std::vector<std::string> &argv, const std::vector<EnvChange> &env,
                          std::chrono::milliseconds timeout);

// What a terminal shows after bytes that hold its control sequences: a cursor move forward
// stands for as many blanks, a carriage return for nothing, and other sequences show nothing.
std::string ShownOnTerminal(const std::string &bytes);
