/*
 * Works on its own copy of the selection and returns it, so the caller has to store both the flags
 * and the anchor.
 */
#include "ui/beats/ClickSelection.h"

#include <algorithm>

namespace grovik
{
ClickSelection applyClickSelection (ClickSelection selection, int index, int mode)
{
    auto& flags = selection.flags;
    const int n = (int) flags.size();
    if (index < 0 || index >= n)
        return selection;

    if (mode == 1)
    {
        flags[(size_t) index] = ! flags[(size_t) index];
        selection.anchor = index;
    }
    else if (mode == 2)
    {
        // Without a usable anchor the clicked item becomes it. The anchor then stays put: from
        // anchor 2, a click on 5 selects 2 to 5, and a following click on 0 selects 0 to 2.
        const int a = selection.anchor >= 0 && selection.anchor < n ? selection.anchor : index;
        std::fill (flags.begin(), flags.end(), false);
        for (int i = std::min (a, index); i <= std::max (a, index); ++i)
            flags[(size_t) i] = true;
        selection.anchor = a;
    }
    else
    {
        // Has to be read before the fill below wipes the flags.
        const bool wasOnly = flags[(size_t) index] && std::count (flags.begin(), flags.end(), true) == 1;
        std::fill (flags.begin(), flags.end(), false);
        if (! wasOnly)
            flags[(size_t) index] = true;
        selection.anchor = wasOnly ? -1 : index;
    }
    return selection;
}
} // namespace grovik
