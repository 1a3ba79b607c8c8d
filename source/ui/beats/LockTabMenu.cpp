/*
 * Captures the state of a lock selection when its menu opens, builds the menu from it and carries
 * out the chosen entry. The constructor filters parameters and motions and fixes the range, pad
 * and seed; _buildMenu reads those fields, and apply uses them again once an id comes back. Edits
 * go through the service, either as direct copy, paste and clear calls or as lane operations over
 * step lists. Clipboard state and held tracks are asked of the service at the time of use.
 */
#include "ui/beats/LockTabMenu.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/beats/MenuCaptions.h"
#include "ui/beats/MenuOperationLists.h"
#include "ui/beats/MotionMenus.h"

#include <algorithm>

namespace grovik
{
LockTabMenu::LockTabMenu (GrovikAudioProcessor& p, ProjectStateService& s, int trackToUse, std::vector<int> selectedParams,
                          bool hasRegion, std::pair<int, int> selectedRange, std::uint32_t seedToUse)
    : processor (p), service (s)
{
    // The clamp matters because track later indexes the display names and the per-track base array
    // in apply.
    track = juce::jlimit (0, numTracks - 1, trackToUse);
    // Drops out-of-range and repeated parameters but keeps lane order, so a parameter gets at most
    // one operation in a chain.
    for (int param : selectedParams)
        if (param >= 0 && param < numLockParams && std::find (params.begin(), params.end(), param) == params.end())
            params.push_back (param);
    for (int param : params)
        if (service.canEditLock (track, param))
            editableParams.push_back (param);

    range = MenuRange::capture (hasRegion, selectedRange);
    pad = service.getSelectedBeatSlot();
    rendered = service.hasRenderedBeatFile (pad);
    noun = params.size() == 1 ? juce::String (getLockParamSpec (params.front()).name).toLowerCase() : juce::String ("locks");
    stepLists = buildTrackStepLists ({ track }, range.start, range.end);
    seed = seedToUse;
    loopStartStep = service.getBeatStartBar (pad) * stepsPerBar;
    // Stays 0 unless exactly one parameter and one step are selected; offersSetAll treats 0 as
    // nothing to spread.
    if (params.size() == 1 && range.end - range.start == 1)
        setAllValue = getStepLock (service.getStepLocks (pad), track, params.front(), range.start);

    // The templates are copied with just the curves on editable parameters, so one with curves on
    // an editable and a held parameter keeps the first alone. The position in motions later
    // becomes the menu id, so the list must not change while the menu is open.
    const auto all = loadMotionList (&service);
    for (const auto& listed : all->templates)
    {
        motion::Template t (listed.name, listed.group, listed.bars, {});
        for (const auto& c : listed.curves)
            if (std::find (editableParams.begin(), editableParams.end(), c.lane) != editableParams.end())
                t.curves.push_back (c);
        if (! t.curves.empty())
            motions.push_back (std::move (t));
    }
}

// The count is the selected parameters that canEditLock refused at opening: three selected with
// one editable reads "(2 held)".
juce::String LockTabMenu::headerCaption() const
{
    auto text = range.headerPrefix() + juce::String (makeTrackDisplayNames()[(size_t) track]) + " " + formatLockParamList (params);
    if (service.isTrackHeld (track))
        text << " (held)";
    else if (editableParams.size() < params.size())
        text << " (" << (int) (params.size() - editableParams.size()) << " held)";
    return text;
}

// The length comes from the first value list in the clipboard, so 16 values read as "1 bar". The
// suffix appears under the same test that disables the paste entry.
juce::String LockTabMenu::pasteCaption() const
{
    const auto* clip = service.getLockClipboard();
    if (clip == nullptr || clip->params.empty())
        return "Paste";
    const int length = clip->values.empty() ? 0 : (int) clip->values.front().size();
    auto text = "Paste " + formatLockParamList (clip->params) + " (" + formatStepCount (length) + ")";
    if (service.getPastableLockParams (track, params).empty())
        text << ": other params";
    return text;
}

// Checked both when the menu is built and again in apply, so the entry and its action share one
// condition.
bool LockTabMenu::offersSetAll() const
{
    return params.size() == 1 && range.end - range.start == 1 && setAllValue != 0 && ! editableParams.empty() && ! rendered;
}

juce::PopupMenu LockTabMenu::_buildMenu()
{
    const bool someEditable = ! editableParams.empty();
    juce::PopupMenu menu;
    menu.addSectionHeader (headerCaption());
    if (rendered)
        menu.addItem (renderedPadNoticeId, renderedPadNotice, false, false);
    menu.addItem (copyId, "Copy", true, false);
    menu.addItem (pasteId, pasteCaption(), ! service.getPastableLockParams (track, params).empty(), false);
    menu.addItem (clearId, "Clear", someEditable, false);
    menu.addSeparator();
    if (offersSetAll())
        menu.addItem (setAllId, "Set all", true, false);
    menu.addItem (randomizeId, "Randomize", someEditable, false);
    menu.addItem (humanizeId, "Humanize", someEditable, false);
    juce::PopupMenu motionsMenu;
    // Adding 15 rounds up to whole bars of 16 steps: 17 steps give 2 bars, 16 give 1.
    buildMotionsSubmenu (motionsMenu, motions, (range.end - range.start + 15) / stepsPerBar, motionIdBase, someEditable, nullptr, 0);
    menu.addSubMenu ("Apply motion", motionsMenu, someEditable && ! motions.empty());
    return menu;
}

// The callback holds the shared pointer, which keeps the captured state alive until an entry is
// chosen.
MenuModel LockTabMenu::build (std::shared_ptr<LockTabMenu> context, juce::Component& owner)
{
    auto menu = context->_buildMenu();
    return makeMenuModel (std::move (menu), owner, [context] (int id) { context->apply (id); });
}

void LockTabMenu::apply (int id)
{
    switch (id)
    {
        case copyId: service.copyLocks (track, params, range.start, range.end); return;
        case pasteId: service.pasteLocks (track, params, range.pastePosition); return;
        case clearId: service.clearLocks (track, params, range.start, range.end); return;
        case setAllId:
            // The step list is built here from the notes of the whole pad, not from the selected
            // range, so the one selected value reaches every step that has a note on this track.
            if (offersSetAll())
                service.applyLockLaneOperation ("Set all " + noun, buildNoteStepLists (service, pad, track),
                                                makeSetLockOp (params.front(), setAllValue));
            return;
        // Offsetting the seed by the parameter index gives each parameter its own sequence, while
        // the same opening repeats the same result. The sum is unsigned, so it wraps instead of
        // overflowing.
        case randomizeId:
        {
            std::vector<LockLaneOp> chain;
            for (int p : editableParams)
                chain.push_back (makeRandomizeLocksOp (p, (int) (seed + (std::uint32_t) p)));
            if (! chain.empty())
                service.applyLockLaneOperation ("Randomize " + noun, stepLists, makeLockOpChain (std::move (chain)));
            return;
        }
        case humanizeId:
        {
            const auto current = processor.getParameters().trackLockValues (track);
            std::vector<LockLaneOp> chain;
            for (int p : editableParams)
            {
                // Just this track's slot is filled, which suffices because stepLists was built for
                // this track alone.
                float base[numTracks] {};
                base[track] = current[p];
                chain.push_back (makeHumanizeLocksOp (p, humanizeLockAmount, (int) (seed + (std::uint32_t) p), base));
            }
            if (! chain.empty())
                service.applyLockLaneOperation ("Humanize " + noun, stepLists, makeLockOpChain (std::move (chain)));
            return;
        }
        default: break;
    }

    // Id 100 is motions[0]. Ids without an entry, such as 0, fall through and change nothing.
    if (id >= motionIdBase && id - motionIdBase < (int) motions.size())
    {
        const auto& motion = motions[(size_t) (id - motionIdBase)];
        service.applyLockLaneOperation ("Motion: " + juce::String::fromUTF8 (motion.name.c_str()), stepLists,
                                        makeMotionLockOp (motion, loopStartStep, processor));
    }
}
} // namespace grovik
