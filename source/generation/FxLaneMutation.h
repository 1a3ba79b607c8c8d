#pragma once

// FX lanes seen as runs (stretches of one row holding the same preset) and the mutate cycle's
// edits of them: change a preset, resize, move, remove or add an event.

#include "model/GeneratorEntryPoints.h"

#include <vector>

namespace grovik
{
struct FxRun
{
    int row = 0;
    int start = 0;  // absolute step
    int length = 0; // steps
    int value = 1;  // 1..4

    bool operator== (const FxRun& o) const noexcept
    {
        return row == o.row && start == o.start && length == o.length && value == o.value;
    }
};

// Every maximal stretch of equal non-zero values of each row, row by row, inside
// max(startStep, 0) .. min(startStep + length, 128) - 1 (a run reaching the window end is cut).
std::vector<FxRun> fxRunsFromGrid (const FxLanes& grid, int startStep, int length);

// Mutations per bar and the longest event a mutation may create, by level 0..3.
constexpr int fxMutationsPerBar[4] { 1, 2, 4, 6 };
constexpr int maxFxMutationLength[4] { 8, 8, 8, 16 };
} // namespace grovik
