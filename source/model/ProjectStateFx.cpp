// The FX rack, the pads' FX lanes and the tracks' sample regions in the project. Only
// differences from the defaults are stored, each as one property edited through the undo manager.

#include "model/ProjectStateService.h"

#include "model/ProjectTree.h"

#include <cmath>

namespace grovik
{
namespace
{
// Also guards the use of a row as an index, as in the list of held rows.
bool isValidFxRow (int row) noexcept { return row >= 0 && row < numFxRows; }
} // namespace

// ---- FX lanes ------------------------------------------------------------------------------

FxLanes ProjectStateService::getFxLanes (int pad) const
{
    return readFxLanes (getProjectStateTree().getChildWithName (nodes::fxLanes), pad);
}

void ProjectStateService::setFxLaneSteps (int pad, int row, const std::vector<FxStepEdit>& edits, const juce::String& undoName)
{
    // A pad with a rendered file is refused, the same rule that applyStepOperation keeps for
    // notes.
    if (! isValidFxRow (row) || ! isValidPad (pad) || hasRenderedBeatFile (pad))
        return;

    auto lanes = getFxLanes (pad);
    // Rows are compared in their stored text form, so edits that leave the text unchanged open no
    // transaction and write nothing.
    const auto before = fxLaneRowToText (lanes, row);
    for (const auto& e : edits)
        if (isValidStep (e.step))
            lanes.set (row, e.step, e.value);
    const auto after = fxLaneRowToText (lanes, row);
    if (after == before)
        return;

    beginTransaction (undoName);
    // A step edit keeps the row's property, even empty: the sequencer's row stays "touched".
    getProjectStateTree()
        .getOrCreateChildWithName (nodes::fxLanes, undoManager.get())
        .setProperty (fxLaneKey (pad, row), after, undoManager.get());
}

void ProjectStateService::_writeFxLanes (int pad, const FxLanes& oldLanes, const FxLanes& newLanes,
                                         const juce::String& undoName, bool newTransaction)
{
    // Writes the rows that differ between the two lane sets, all within one transaction. Locked
    // and rendered pads are not checked here; pasteFx and clearFx do that before they call.
    if (! isValidPad (pad))
        return;

    bool begun = false;
    for (int row = 0; row < numFxRows; ++row)
    {
        const auto before = fxLaneRowToText (oldLanes, row);
        const auto after = fxLaneRowToText (newLanes, row);
        if (before == after)
            continue;

        // Begun at the first differing row, so equal lanes leave no undo step and several changed
        // rows share one.
        if (! begun && newTransaction)
            beginTransaction (undoName);
        begun = true;

        auto node = getProjectStateTree().getOrCreateChildWithName (nodes::fxLanes, undoManager.get());
        // An empty row loses its property here, whereas setFxLaneSteps keeps it. After a clear or
        // paste, the row is stored as if it had not been edited.
        if (after.isEmpty())
            node.removeProperty (fxLaneKey (pad, row), undoManager.get());
        else
            node.setProperty (fxLaneKey (pad, row), after, undoManager.get());
    }
}

std::vector<FxPastePair> ProjectStateService::getPastableFxRows (const std::vector<int>& targetRows) const
{
    // This check is also what lets pasteFx use the clipboard pointer: without a clipboard there
    // are no pairs, and pasteFx returns before it reads it.
    if (fxRowClipboard == nullptr || fxRowClipboard->rows.empty())
        return {};

    auto pairs = pairFxPasteRows ((int) fxRowClipboard->rows.size(), targetRows);
    const auto held = getHeldFxRows();
    // Rows that are held now are taken out. A pair with an invalid target row stays in the list,
    // as it cannot be looked up in held, and is skipped by pasteFx.
    pairs.erase (std::remove_if (pairs.begin(), pairs.end(),
                                 [&held] (const FxPastePair& p) { return isValidFxRow (p.targetRow) && held[(size_t) p.targetRow]; }),
                 pairs.end());
    return pairs;
}

void ProjectStateService::copyFxRows (const std::vector<int>& rows, int startStep, int endStep)
{
    // Copies from the selected pad and replaces the former clipboard. The start step is kept with
    // it as the default place for pasting.
    fxRowClipboard = std::make_unique<FxRowClipboard> (getFxLanes (getSelectedBeatSlot()), rows, startStep, endStep);
}

bool ProjectStateService::pasteFx (const std::vector<int>& targetRows, int atStep)
{
    const int pad = getSelectedBeatSlot();
    const auto pairs = getPastableFxRows (targetRows);
    // refuseLockedPad stands last, so it is called only when the paste would otherwise go ahead.
    if (pairs.empty() || ! isValidPad (pad) || hasRenderedBeatFile (pad) || refuseLockedPad (pad, "Paste"))
        return false;

    const auto& clip = *fxRowClipboard;
    // A negative atStep pastes at the step the rows were copied from.
    const int at = atStep < 0 ? clip.startStep : atStep;
    const auto before = getFxLanes (pad);
    // The old lanes are kept beside the edited ones because _writeFxLanes finds the changed rows
    // by comparing the two.
    auto after = before;

    for (const auto& pair : pairs)
    {
        if (pair.sourceIndex < 0 || (size_t) pair.sourceIndex >= clip.values.size() || ! isValidFxRow (pair.targetRow))
            continue;
        const auto& source = clip.values[(size_t) pair.sourceIndex];
        // The sum is widened so that a large start step cannot overflow. Steps past the end of the
        // beat are cut off: a clip of 8 steps pasted 4 steps before the end writes 4. Where the
        // source row has fewer values than the clip's length, 0 is written, which replaces what
        // was there.
        for (int i = 0; i < clip.length && (long long) at + i < numSteps; ++i)
            after.set (pair.targetRow, at + i, (size_t) i < source.size() ? source[(size_t) i] : 0);
    }

    _writeFxLanes (pad, before, after, "Paste FX", true);
    // True means the paste was carried out, even if the lanes already held the same values and no
    // undo step was made.
    return true;
}

bool ProjectStateService::clearFx (std::vector<int> rows, int startStep, int endStep)
{
    const auto held = getHeldFxRows();
    // Held rows are dropped before the empty check, so a selection of held rows alone returns
    // false without asking about the pad lock.
    rows.erase (std::remove_if (rows.begin(), rows.end(), [&held] (int r) { return isValidFxRow (r) && held[(size_t) r]; }),
                rows.end());

    const int pad = getSelectedBeatSlot();
    if (rows.empty() || ! isValidPad (pad) || hasRenderedBeatFile (pad) || refuseLockedPad (pad, "Clear"))
        return false;

    const auto before = getFxLanes (pad);
    auto after = before;
    // endStep is excluded and the range is cut to the beat, so -4 to 4 clears steps 0 to 3.
    for (int row : rows)
        if (isValidFxRow (row))
            for (int s = std::max (startStep, 0); s < std::min (endStep, numSteps); ++s)
                after.set (row, s, 0);

    _writeFxLanes (pad, before, after, "Clear FX", true);
    return true;
}

// ---- FX rack -------------------------------------------------------------------------------

FxRackState ProjectStateService::getFxRack() const { return readFxRack (getProjectStateTree().getChildWithName (nodes::fxRack)); }

void ProjectStateService::setFxPresetParam (int fxType, int preset, int param, float value, bool newTransaction)
{
    // Rejects indexes out of range before they reach the parameter table and the rack's arrays. An
    // empty parameter name, tested next, marks a place the effect does not use.
    if (fxType < 0 || fxType >= numFxTypes || preset < 0 || preset >= numFxPresets || param < 0 || param >= numFxParams)
        return;
    const auto& paramSpec = getFxParamSpec (fxType, param);
    // A non-finite value has no place in the range and would be written as text "nan".
    if (paramSpec.name.isEmpty() || ! std::isfinite (value))
        return;

    // A preset is stored as one text for all its parameters, so the current values are read, one
    // is replaced and the whole set is written back.
    auto values = getFxRack().presets[(size_t) fxType][(size_t) preset];
    values[(size_t) param] = snapFxParamValue (paramSpec, value);

    // With newTransaction false, the change joins the open transaction, so a run of values can be
    // undone as one step.
    if (newTransaction)
        beginTransaction ("Edit FX preset");
    getProjectStateTree()
        .getOrCreateChildWithName (nodes::fxRack, undoManager.get())
        .setProperty (fxPresetKey (fxType, preset), fxPresetToText (values), undoManager.get());
}

void ProjectStateService::setFxRowEffect (int row, int fxType)
{
    if (! isValidFxRow (row) || fxType < 0 || fxType >= numFxTypes)
        return;
    // The row's own current effect is found by this search too, so choosing it again does nothing
    // and adds no undo step.
    const auto rack = getFxRack();
    // An effect sits on at most one row: the user frees it first.
    for (int fx : rack.rowFx)
        if (fx == fxType)
            return;

    beginTransaction ("Change FX row effect");
    getProjectStateTree()
        .getOrCreateChildWithName (nodes::fxRack, undoManager.get())
        .setProperty (fxRowEffectKey (row), fxType, undoManager.get());
}

void ProjectStateService::setFxRowEnabled (int row, bool on)
{
    if (! isValidFxRow (row))
        return;
    beginTransaction (on ? "FX row on" : "FX row off");
    getProjectStateTree()
        .getOrCreateChildWithName (nodes::fxRack, undoManager.get())
        .setProperty (fxRowEnabledKey (row), on, undoManager.get());
}

bool ProjectStateService::isFxMuted() const
{
    // A project without the rack node or the property counts as not muted.
    return readBool (getProjectStateTree().getChildWithName (nodes::fxRack), fxMutedKey(), false);
}

void ProjectStateService::setFxMuted (bool muted)
{
    // Setting the state it already has would add an undo step without any visible change.
    if (muted == isFxMuted())
        return;
    beginTransaction (muted ? "Mute FX" : "Unmute FX");
    getProjectStateTree()
        .getOrCreateChildWithName (nodes::fxRack, undoManager.get())
        .setProperty (fxMutedKey(), muted, undoManager.get());
}

// ---- Sample regions ------------------------------------------------------------------------

sample::Region ProjectStateService::getSampleRegion (int track) const
{
    // Missing text stands for the default region, the counterpart of setSampleRegion removing the
    // property for a default one.
    const auto text = readString (getProjectStateTree().getChildWithName (nodes::sampleRegions), sampleRegionKey (track));
    return text.isEmpty() ? sample::Region {} : sample::Region::fromString (text);
}

void ProjectStateService::setSampleRegion (int track, const sample::Region& region, bool newTransaction)
{
    if (! isValidTrack (track))
        return;
    // Normalising comes before the comparison, so a region that differs only in its raw form is
    // not stored again. The default test below uses the normalised region as well.
    const auto normalised = region.normalised();
    if (normalised == getSampleRegion (track))
        return;

    if (newTransaction)
        beginTransaction ("Edit sample region");
    auto node = getProjectStateTree().getOrCreateChildWithName (nodes::sampleRegions, undoManager.get());
    // Going back to the default removes the property, which keeps the project free of entries that
    // say nothing.
    if (normalised.isDefault())
        node.removeProperty (sampleRegionKey (track), undoManager.get());
    else
        node.setProperty (sampleRegionKey (track), normalised.toString(), undoManager.get());
}
} // namespace grovik
