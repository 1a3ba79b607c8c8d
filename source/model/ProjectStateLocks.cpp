// Step locks and lock lanes of the project: one hex text per lane that holds locks, one lane
// choice per track the user set, both under "ProjectState" and edited through the undo manager.

#include "model/ProjectStateService.h"

#include "model/ProjectTree.h"

#include <algorithm>
#include <cstring>

namespace grovik
{
namespace
{
// "Lock<pad>_<track>_<param>" with every number in range; false for any other name.
bool parseStepLockKey (const juce::String& name, int& pad, int& track, int& param)
{
    if (! name.startsWith ("Lock"))
        return false;
    // For "Lock3_7_2" the substring is "3_7_2", which splits into exactly three parts.
    const auto parts = juce::StringArray::fromTokens (name.substring (4), "_", "");
    if (parts.size() != 3)
        return false;
    int values[3] {};
    for (int i = 0; i < 3; ++i)
    {
        // Digits only means no value can be negative, which is why param needs just an upper bound
        // below. The three-digit limit keeps getIntValue far from overflow.
        if (parts[i].isEmpty() || parts[i].length() > 3 || ! parts[i].containsOnly ("0123456789"))
            return false;
        values[i] = parts[i].getIntValue();
    }
    pad = values[0];
    track = values[1];
    param = values[2];
    // Only the names the service writes count ("Lock01_2_3" is not pad 1's).
    return isValidPad (pad) && isValidTrack (track) && param < numLockParams
           && name == stepLockKey (pad, track, param).toString();
}

bool isValidLockParam (int param) noexcept { return param >= 0 && param < numLockParams; }
} // namespace

// ---- Reading -------------------------------------------------------------------------------

locks::Lane ProjectStateService::getStepLocks (int pad) const
{
    return readStepLockBlock (getProjectStateTree().getChildWithName (nodes::stepLocks), pad);
}

locks::Lane ProjectStateService::getLoopStepLocks (int pad) const
{
    // end is the loop's last bar, inclusive: a one-bar loop has start equal to end and copies
    // stepsPerBar steps.
    const auto [start, end] = getLoopBars (pad);
    return copyLockRange (getStepLocks (pad), start * stepsPerBar, (end - start + 1) * stepsPerBar);
}

// Flags a track's parameter when any pad has a lane stored for it. Only property names are read,
// not the lane texts; this works because applyLockEdits removes a lane's property once its text
// becomes empty.
LockLaneMask ProjectStateService::getParamsWithLocks() const
{
    LockLaneMask flags {};
    const auto node = getProjectStateTree().getChildWithName (nodes::stepLocks);
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        int pad = 0, track = 0, param = 0;
        if (parseStepLockKey (node.getPropertyName (i).toString(), pad, track, param))
            flags[(size_t) track][(size_t) param] = 1;
    }
    return flags;
}

// A track with a stored lane choice uses that text; a track without one gets its lanes from
// placeLockedParams, based on the parameters that already hold locks. The result is therefore
// partly derived and can change when locks are added to a track that has no stored choice.
AllLockSlots ProjectStateService::getLockSlots() const
{
    AllLockSlots all {};
    const auto node = getProjectStateTree().getChildWithName (nodes::lockSlots);
    LockLaneMask withLocks {};
    bool haveLocks = false;

    for (int t = 0; t < numTracks; ++t)
    {
        if (const auto* text = node.getPropertyPointer (lockSlotsKey (t)))
        {
            all[(size_t) t] = parseLockSlots (text->toString(), t);
            continue;
        }
        // The scan over all stored lanes runs at most once per call, and not at all when every
        // track has a stored choice.
        if (! haveLocks)
        {
            withLocks = getParamsWithLocks();
            haveLocks = true;
        }
        all[(size_t) t] = placeLockedParams (t, withLocks);
    }
    return all;
}

// Counts the non-zero lock bytes of one parameter on one track, summed over all pads. A value of 0
// means no lock, so it is not counted.
int ProjectStateService::countLocks (int track, int param) const
{
    if (! isValidTrack (track) || ! isValidLockParam (param))
        return 0;
    const auto node = getProjectStateTree().getChildWithName (nodes::stepLocks);
    int count = 0;
    for (int pad = 0; pad < numPads; ++pad)
        if (const auto* text = node.getPropertyPointer (stepLockKey (pad, track, param)))
            for (auto byte : decodeLockLaneBytes (text->toString()))
                count += byte != 0 ? 1 : 0;
    return count;
}

// A lock is editable only if the selected pad has no rendered beat file, neither the parameter nor
// the track is held, and the track currently shows the parameter in one of its lanes. A locked pad
// is not checked here; pasteLocks and clearLocks ask refuseLockedPad for that.
bool ProjectStateService::canEditLock (int track, int param) const
{
    if (hasRenderedBeatFile (getSelectedBeatSlot()))
        return false;
    if (isValidLockParam (param) && getHeldLockParams()[(size_t) param])
        return false;
    if (isTrackHeld (track))
        return false;
    const auto slots = getLockSlots(); // a copy: the lanes must outlive this statement
    const auto& lanes = slots[(size_t) juce::jlimit (0, numTracks - 1, track)];
    return std::find (lanes.begin(), lanes.end(), param) != lanes.end();
}

// Keeps the requested parameters that were also copied and are editable on this track, in the
// order requested. The result is empty without a clipboard, which lets pasteLocks use the
// clipboard without a null check of its own.
std::vector<int> ProjectStateService::getPastableLockParams (int track, const std::vector<int>& params) const
{
    std::vector<int> pastable;
    if (lockClipboard == nullptr)
        return pastable;
    for (int param : params)
    {
        const auto& copied = lockClipboard->params;
        if (std::find (copied.begin(), copied.end(), param) != copied.end() && canEditLock (track, param))
            pastable.push_back (param);
    }
    return pastable;
}

// ---- Changing ------------------------------------------------------------------------------

void ProjectStateService::applyLockEdits (int pad, const std::vector<LockEdit>& edits, const juce::String& undoName,
                                          bool newTransaction)
{
    if (! isValidPad (pad) || hasRenderedBeatFile (pad) || edits.empty())
        return;

    const auto before = getStepLocks (pad);
    // Edits go into a copy first and only lanes that end up different are written. When two edits
    // hit the same step, the later one wins.
    auto after = before;
    const auto shown = lockSlotMask (getLockSlots());

    for (const auto& e : edits)
    {
        if (! isValidTrack (e.track) || ! isValidLockParam (e.param) || ! isValidStep (e.step))
            continue;
        // Locks of parameters a track does not show are never created, but may be cleared.
        if (e.value != 0 && shown[(size_t) e.track][(size_t) e.param] == 0)
            continue;
        setStepLock (after, e.track, e.param, e.step, e.value);
    }

    // The transaction opens at the first lane that really differs, so edits that restore existing
    // values leave no empty undo step and do not create the step-locks node.
    bool begun = false;
    for (int t = 0; t < numTracks; ++t)
        for (int p = 0; p < numLockParams; ++p)
        {
            // Comparing numSteps bytes from step 0 covers exactly one lane, as the steps of a lane
            // lie next to each other.
            const auto first = locks::byteIndex (t, p, 0);
            if (std::memcmp (before.data() + first, after.data() + first, (size_t) numSteps) == 0)
                continue;

            if (! begun && newTransaction)
                beginTransaction (undoName);
            begun = true;

            auto node = getProjectStateTree().getOrCreateChildWithName (nodes::stepLocks, undoManager.get());
            const auto text = encodeLockLaneText (after, t, p);
            // An empty text means the lane has no locks left. Its property is removed rather than
            // stored empty, because getParamsWithLocks treats the mere presence of the name as a
            // lock.
            if (text.isEmpty())
                node.removeProperty (stepLockKey (pad, t, p), undoManager.get());
            else
                node.setProperty (stepLockKey (pad, t, p), text, undoManager.get());
        }
}

std::vector<LockEdit> ProjectStateService::diffLockGrids (const locks::Lane& before, const locks::Lane& after)
{
    return diffLockBlocks (before, after);
}

// Lets op change a scratch copy of the selected pad's locks, one call for each track with selected
// steps, then applies the difference as one undo step. op never touches the project itself, so the
// checks in applyLockEdits still decide what is written.
void ProjectStateService::applyLockLaneOperation (const juce::String& undoName, const TrackStepSelection& stepLists,
                                                  const LockLaneOp& op)
{
    const int pad = getSelectedBeatSlot();
    if (! isValidPad (pad) || ! op)
        return;

    const auto before = getStepLocks (pad);
    auto after = before;
    for (int t = 0; t < numTracks; ++t)
    {
        const auto& selection = stepLists[(size_t) t];
        if (! selection.isEmpty())
            op (after, t, std::vector<int> (selection.begin(), selection.end()));
    }
    applyLockEdits (pad, diffLockGrids (before, after), undoName, true);
}

// Puts a parameter on one of a track's lanes. Out-of-range arguments and choices that change
// nothing return before a transaction is begun.
void ProjectStateService::setLockLane (int track, int lane, int param)
{
    if (! isValidTrack (track) || lane < 0 || lane >= numLockLanes || ! isValidLockParam (param))
        return;

    // getLockSlots also fills in derived lanes, so the first choice on a track stores its complete
    // set of lanes, not just the one that was changed.
    const auto choice = chooseLockLane (getLockSlots()[(size_t) track], lane, param);
    if (! choice.changed)
        return;

    beginTransaction ("Lock lane: " + juce::String (getLockParamSpec (param).name));
    auto project = getProjectStateTree();
    project.getOrCreateChildWithName (nodes::lockSlots, undoManager.get())
        .setProperty (lockSlotsKey (track), lockSlotsToText (choice.slots), undoManager.get());

    // A parameter that leaves a track's lanes takes its locks with it, in every pad.
    if (choice.removedParam >= 0)
    {
        // The locks are removed in the same transaction as the lane choice, so a single undo
        // brings back both.
        auto stepLocks = project.getChildWithName (nodes::stepLocks);
        for (int pad = 0; pad < numPads && stepLocks.isValid(); ++pad)
        {
            const auto key = stepLockKey (pad, track, choice.removedParam);
            if (stepLocks.hasProperty (key))
                stepLocks.removeProperty (key, undoManager.get());
        }
    }
}

void ProjectStateService::copyLocks (int track, const std::vector<int>& params, int startStep, int endStep)
{
    // An end before the start copies nothing; no selection spans more than two beats' worth of
    // steps, so longer ranges (which could only add zeros) are cut there.
    const auto span = juce::jlimit<long long> (0, 2 * numSteps, (long long) endStep - (long long) startStep);
    const auto block = getStepLocks (getSelectedBeatSlot());

    auto clipboard = std::make_unique<LockClipboard>();
    clipboard->startStep = startStep;
    clipboard->params = params;
    for (int param : params)
    {
        // Bytes start at 0 and steps outside the beat stay 0, so index i keeps meaning startStep +
        // i. Copying from -2 to 2 gives 0, 0 and then the locks of steps 0 and 1.
        std::vector<std::uint8_t> bytes ((size_t) span, 0);
        for (int i = 0; i < (int) span; ++i)
        {
            const int step = startStep + i;
            if (isValidTrack (track) && isValidLockParam (param) && isValidStep (step))
                bytes[(size_t) i] = getStepLock (block, track, param, step);
        }
        clipboard->values.push_back (std::move (bytes));
    }
    lockClipboard = std::move (clipboard);
}

// Returns true once a paste is accepted, even if the pasted values equal the present ones. The
// pastable check comes before refuseLockedPad, so the locked-pad message appears only when there
// was something to paste.
bool ProjectStateService::pasteLocks (int track, const std::vector<int>& params, int atStep)
{
    const auto pastable = getPastableLockParams (track, params);
    if (pastable.empty() || refuseLockedPad (getSelectedBeatSlot(), "Paste"))
        return false;

    // A negative atStep pastes back at the position the locks were copied from.
    const int target = atStep < 0 ? lockClipboard->startStep : atStep;
    std::vector<LockEdit> edits;
    for (int param : pastable)
    {
        const auto& copied = lockClipboard->params;
        const auto index = (size_t) (std::find (copied.begin(), copied.end(), param) - copied.begin());
        if (index >= lockClipboard->values.size())
            continue;
        const auto& bytes = lockClipboard->values[index];
        // Steps past the end of the beat are not listed. The sum is taken as long long so that a
        // large target cannot overflow int. Steps below 0 are listed but dropped by
        // applyLockEdits.
        for (size_t i = 0; i < bytes.size() && (long long) target + (long long) i < numSteps; ++i)
            edits.push_back ({ track, param, target + (int) i, bytes[i] });
    }
    // Zero bytes are pasted too, so the pasted range replaces the locks there instead of merging
    // with them.
    applyLockEdits (getSelectedBeatSlot(), edits, "Paste locks", true);
    return true;
}

// Returns true if at least one parameter was editable and the range was not empty, whether or not
// any lock was there to clear.
bool ProjectStateService::clearLocks (int track, const std::vector<int>& params, int startStep, int endStep)
{
    bool produced = false;
    std::vector<LockEdit> edits;
    for (int param : params)
    {
        if (! canEditLock (track, param) || endStep <= startStep)
            continue;
        produced = true;
        // Steps outside the beat would be ignored anyway; only the ones inside are listed.
        for (int s = std::max (startStep, 0); s < std::min (endStep, numSteps); ++s)
            edits.push_back ({ track, param, s, 0 });
    }
    if (! produced || refuseLockedPad (getSelectedBeatSlot(), "Clear"))
        return false;
    applyLockEdits (getSelectedBeatSlot(), edits, "Clear locks", true);
    return true;
}
} // namespace grovik
