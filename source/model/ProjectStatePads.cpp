// The selected pad and bar, rendered pads, and the pad and step clipboards of the project service.

#include "model/ProjectStateService.h"

#include "model/ProjectTree.h"

#include <algorithm>

namespace grovik
{
// ---- Selected pad and bar ------------------------------------------------------------------

void ProjectStateService::setSelectedBeatSlot (int slot) { temporaryState.setProperty (keys::selectedPad, slot, nullptr); }
int ProjectStateService::getSelectedBar() const { return readInt (superTemporaryState, keys::selectedBeatEditorBar, 0); }
void ProjectStateService::setSelectedBar (int bar) { superTemporaryState.setProperty (keys::selectedBeatEditorBar, bar, nullptr); }

// ---- Step clipboard: track pairs -----------------------------------------------------------

std::vector<std::pair<int, int>> ProjectStateService::mapClipboardTracks (std::vector<int> targetTracks) const
{
    std::vector<std::pair<int, int>> pairs;
    if (stepClipboard == nullptr || stepClipboard->tracks.empty())
        return pairs;

    std::sort (targetTracks.begin(), targetTracks.end());
    const auto& sources = stepClipboard->tracks;

    if (sources.size() == 1)
    {
        for (int target : targetTracks)
            pairs.emplace_back (sources[0], target);
    }
    else if (targetTracks.size() == 1)
    {
        // Several copied tracks onto one: the first lands on it, each further one a track lower.
        const int target = targetTracks[0];
        for (int i = 0; i < (int) sources.size() && target - i >= 0; ++i)
            pairs.emplace_back (sources[(size_t) i], target - i);
    }
    else
    {
        for (size_t j = 0; j < std::min (sources.size(), targetTracks.size()); ++j)
            pairs.emplace_back (sources[j], targetTracks[j]);
    }

    const auto held = getHeldTracks();
    pairs.erase (std::remove_if (pairs.begin(), pairs.end(),
                                 [&held] (const auto& p) { return isValidTrack (p.second) && held[(size_t) p.second]; }),
                 pairs.end());
    return pairs;
}
} // namespace grovik
