#pragma once

#include <vector>

namespace grovik
{
// A click selection over a list of items: one flag per item in display order, and the anchor of
// range clicks (-1 when none).
struct ClickSelection
{
    std::vector<bool> flags;
    int anchor = -1;
};

// The click rule shared by track names, lock lanes, parameter lanes and FX rows. mode 0 (plain):
// only the item is selected, and a plain click on the only selected item deselects it; mode 1
// (Ctrl): the item toggles; mode 2 (Shift): the items from the anchor to the item. An index
// outside the list changes nothing.
ClickSelection applyClickSelection (ClickSelection selection, int index, int mode);
} // namespace grovik
