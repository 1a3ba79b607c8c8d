#include "ui/beats/SelectionMenu.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/beats/MenuCaptions.h"

#include <algorithm>

namespace grovik
{
namespace
{
// Separators of the Steps submenu fall after these entries.
bool separatorAfterStep (int index) { return index == 2 || index == 5 || index == 7 || index == 10; }

bool padHasNotes (const ProjectStateService& service, int pad)
{
    const auto* beat = service.getBeatSlot (pad);
    return beat != nullptr
           && std::any_of (beat->events.begin(), beat->events.end(), [] (const auto& notes) { return ! notes.empty(); });
}
} // namespace

SelectionMenu::SelectionMenu (GrovikAudioProcessor& p, ProjectStateService& s, bool region,
                              std::pair<int, int> selectedRange, std::uint32_t seedToUse)
    : processor (p), service (s)
{
    tracks = service.getSelectedTracks();
    std::sort (tracks.begin(), tracks.end());
    tracks.erase (std::unique (tracks.begin(), tracks.end()), tracks.end());
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [] (int t) { return ! isValidTrack (t); }), tracks.end());

    range = MenuRange::capture (region, selectedRange);
    stepLists = buildTrackStepLists (tracks, range.start, range.end);
    pad = service.getSelectedBeatSlot();
    editable = ! service.hasRenderedBeatFile (pad);
    seed = seedToUse;
    loopStartStep = service.getBeatStartBar (pad) * stepsPerBar;

    motions = loadMotionList (&service);

    const auto held = service.getHeldTracks();
    heldCount = (int) std::count_if (tracks.begin(), tracks.end(), [&] (int t) { return held[(size_t) t]; });
}

juce::String SelectionMenu::headerCaption() const
{
    auto text = range.headerPrefix() + formatTrackList (tracks);
    if (heldCount > 0)
        text << " (" << heldCount << " held)";
    return text;
}

juce::String SelectionMenu::pasteCaption() const
{
    const auto* clip = service.getStepClipboard();
    if (clip == nullptr || clip->tracks.empty())
        return "Paste";

    juce::String text ("Paste " + formatTrackList (clip->tracks));
    const int length = clip->length;
    if (length < numSteps)
    {
        // Beats or steps, never bars: a copied bar reads "4 beats".
        const bool beats = length % stepsPerQuarter == 0;
        const int n = beats ? length / stepsPerQuarter : length;
        text << " (" << n << (beats ? " beat" : " step") << (n == 1 ? ")" : "s)");
    }
    return text;
}

void SelectionMenu::_addItems (juce::PopupMenu& menu, const std::vector<Item>& entries)
{
    for (const auto& entry : entries)
    {
        if (! entry.operation)
        {
            menu.addSeparator();
            continue;
        }
        items.push_back (entry);
        menu.addItem ((int) items.size(), entry.text, editable, false);
    }
}

juce::PopupMenu SelectionMenu::_buildLocksMenu()
{
    // The parameters any target track shows in its lock lanes.
    std::array<bool, numLockParams> marked {};
    std::uint32_t laneMask = 0;
    const auto slots = service.getLockSlots();
    for (int t : tracks)
        for (int param : slots[(size_t) t])
            if (param >= 0 && param < numLockParams)
            {
                marked[(size_t) param] = true;
                laneMask |= 1u << (unsigned) param;
            }

    juce::PopupMenu locksMenu;
    // Motions that write none of the marked parameters would change nothing: they stay disabled.
    juce::PopupMenu motionsMenu;
    buildMotionsSubmenu (motionsMenu, motions->templates, (range.end - range.start + 15) / stepsPerBar, motionIdBase, editable,
                         nullptr, laneMask);
    locksMenu.addSubMenu ("Apply motion", motionsMenu, editable);
    locksMenu.addSeparator();

    const auto bases = [this] {
        std::array<TrackLockValues, numTracks> values;
        for (int t = 0; t < numTracks; ++t)
            values[(size_t) t] = processor.getParameters().trackLockValues (t);
        return values;
    }();

    for (const char* word : { "Randomize", "Humanize", "Clear" })
    {
        juce::PopupMenu sub;
        for (int param : lockLaneFallbackOrder)
        {
            if (! marked[(size_t) param])
                continue;
            const juce::String text = juce::String (word) + " " + juce::String (getLockParamSpec (param).name).toLowerCase();
            LockLaneOp op;
            if (juce::String (word) == "Randomize")
            {
                op = makeRandomizeLocksOp (param, (int) seed);
            }
            else if (juce::String (word) == "Humanize")
            {
                float base[numTracks] {};
                for (int t = 0; t < numTracks; ++t)
                    base[t] = bases[(size_t) t][param];
                op = makeHumanizeLocksOp (param, humanizeLockAmount, (int) seed, base);
            }
            else
            {
                op = makeClearLocksOp (param);
            }
            lockItems.push_back ({ text, std::move (op), juce::String (word) == "Clear" });
            sub.addItem (lockIdBase - 1 + (int) lockItems.size(), text, editable, false);
        }
        locksMenu.addSubMenu (word, sub, editable && sub.getNumItems() > 0);
    }

    locksMenu.addSeparator();
    lockItems.push_back ({ "Clear all locks", makeClearLocksOp (allLockParams), true });
    locksMenu.addItem (lockIdBase - 1 + (int) lockItems.size(), "Clear all locks", editable, false);
    return locksMenu;
}

juce::PopupMenu SelectionMenu::_buildMenu()
{
    items.clear();
    lockItems.clear();
    juce::PopupMenu steps;
    const auto stepOperations = stepops::makeSelectionMenuOperations();
    for (size_t i = 0; i < stepOperations.size(); ++i)
    {
        _addItems (steps, { { stepOperations[i].label, stepOperations[i].op } });
        if (separatorAfterStep ((int) i))
            steps.addSeparator();
    }

    juce::PopupMenu velocity, timing, ratchet;
    _addItems (velocity, velocityMenuOperations (seed, false));
    _addItems (timing, timingMenuOperations (seed, "Quantize (offsets to 0)"));
    _addItems (ratchet, ratchetMenuOperations());
    jassert (items.size() == 30); // the ids of these entries are fixed

    auto locksMenu = _buildLocksMenu();

    juce::PopupMenu menu;
    menu.addSectionHeader (headerCaption());
    if (! editable)
        menu.addItem (renderedPadNoticeId, renderedPadNotice, false, false);

    const bool canPaste = ! service.mapClipboardTracks (tracks).empty();
    menu.addItem (copyId, "Copy", true, false);
    menu.addItem (pasteId, pasteCaption(), editable && canPaste, false);
    menu.addItem (pasteToAllPadsId, "Paste to all pads", canPaste, false);
    menu.addItem (clearId, "Clear", editable && heldCount < (int) tracks.size(), false);
    menu.addSeparator();

    const bool hasNotes = padHasNotes (service, pad);
    juce::PopupMenu vary;
    vary.addItem (subtleId, "Subtle", hasNotes, false);
    vary.addItem (mediumId, "Medium", hasNotes, false);
    vary.addItem (strongId, "Strong", hasNotes, false);
    menu.addSubMenu ("Vary", vary, hasNotes && editable);
    menu.addSeparator();

    menu.addSubMenu ("Steps", steps, editable);
    menu.addSubMenu ("Velocity", velocity, editable);
    menu.addSubMenu ("Timing", timing, editable);
    menu.addSubMenu ("Ratchet", ratchet, editable);
    menu.addSubMenu ("Locks", locksMenu, editable);
    return menu;
}

MenuModel SelectionMenu::build (std::shared_ptr<SelectionMenu> context, juce::Component& owner)
{
    auto menu = context->_buildMenu();
    return makeMenuModel (std::move (menu), owner, [context] (int id) { context->applySelectionMenuItem (id); });
}

void SelectionMenu::applySelectionMenuItem (int id)
{
    switch (id)
    {
        case copyId: service.copySteps (tracks, range.start, range.end); return;
        case pasteId: service.pasteSteps (tracks, range.pastePosition); return;
        case pasteToAllPadsId: service.pasteStepsToAllPads (tracks, range.pastePosition); return;
        case clearId: service.clearSteps (tracks, range.start, range.end); return;
        case subtleId:
        case mediumId:
        case strongId: processor.varyStepRange (id - clearId, range.start, range.end); return;
        default: break;
    }

    if (id >= 1 && id <= (int) items.size())
    {
        const auto& item = items[(size_t) id - 1];
        service.applyStepOperation ("Region: " + item.text, stepLists, item.operation, true, pad);
    }
    else if (id >= lockIdBase && id < motionIdBase && id - lockIdBase < (int) lockItems.size())
    {
        const auto& item = lockItems[(size_t) (id - lockIdBase)];
        // A locked pad keeps its locks through a clear, as through the menu's own Clear.
        if (item.clears && service.refuseLockedPad (service.getSelectedBeatSlot(), "Clear"))
            return;
        service.applyLockLaneOperation ("Region: " + item.text, stepLists, item.operation);
    }
    else if (id >= motionIdBase && id - motionIdBase < (int) motions->templates.size())
    {
        // The motion's phase runs from the loop's start, whatever the range.
        const auto& motion = motions->templates[(size_t) (id - motionIdBase)];
        service.applyLockLaneOperation ("Region: motion " + juce::String::fromUTF8 (motion.name.c_str()), stepLists,
                                        makeMotionLockOp (motion, loopStartStep, processor));
    }
}
} // namespace grovik
