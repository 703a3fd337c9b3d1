// How much of a draw's grid is decided, as the text of a percentage that moves whenever the
// share left does: the last undecided cells of a large grid are a tiny share of it, which a
// whole percent would show as 99 for as long as they take.
#pragma once

#include <cstdint>
#include <string>

// The percentage of the cells decided, without the sign: whole below 90, else with as many
// decimals as it takes for the share still undecided to be ten units of the last one or more,
// cut, never rounded up ("99.999999982" with 1.8e-10 of the grid left). "100" only when every
// cell is decided; decided beyond cells counts as all of them, and a grid of no cells is all
// decided.
std::string DecidedPercentText(uint64_t decided, uint64_t cells);
