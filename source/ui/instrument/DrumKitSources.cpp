// The kit browser's right-hand column: the twelve track rows with their locks and re-rolls, and
// the sound folder with the sources a generated kit may draw from. Scans, classification and
// the draws themselves belong to the kit-folder service and the processor; the browser decides
// when to ask, and shows what the user needs while they work and after.

#include "ui/instrument/DrumKitView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "model/RegularFiles.h"
#include "model/TrackVocabulary.h"
#include "ui/instrument/SampleFileRules.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
constexpr const char* rerollIconBody =
    R"(<g fill="none" stroke="currentColor" stroke-width="1.75" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M20 11a8 8 0 0 0-14.6-4.5L4 8"/><path d="M4 3v5h5"/><path d="M4 13a8 8 0 0 0 14.6 4.5L20 16"/>)"
    R"(<path d="M20 21v-5h-5"/></g>)";

// Falls back to the whole text when it gives no usable file, so that a status message still names
// something.
juce::String lastPathComponent (const juce::String& path)
{
    const auto file = fileForAbsolutePath (path);
    return file != juce::File() ? file.getFileName() : path;
}
} // namespace

//==============================================================================
DrumKitView::TrackRow::TrackRow (int t)
    : track (juce::jlimit (0, 11, t)), lockButton ("Lock", theme::icons::padlock), rerollButton ("Re-roll", rerollIconBody)
{
    lockButton.iconSize = 13.0f;
    lockButton.setShowsToggleState();
    // A click only reports. The lock itself is flipped in the kit-folder service, and the button
    // shows the result when refreshTrackRows comes back through update().
    lockButton.setClickingTogglesState (false);
    lockButton.setTooltip (tooltipText ("kits.lock"));
    lockButton.onClick = [this] {
        if (onDidToggleLock)
            onDidToggleLock();
    };
    rerollButton.iconSize = 14.0f;
    rerollButton.setTooltip (tooltipText ("kits.reroll"));
    rerollButton.onClick = [this] {
        if (onDidRequestReroll)
            onDidRequestReroll();
    };
    for (auto* button : { &lockButton, &rerollButton })
    {
        // The buttons never take the keyboard, so that Escape still reaches the browser, or the
        // name editor while a kit is being named, after one of them is clicked.
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        addAndMakeVisible (button);
    }
}

// refreshTrackRows calls this for every row after a change anywhere, so a row whose three values
// are the same returns before it touches its tooltip or repaints. The comparison has to come
// before the move, which gives the new name away.
void DrumKitView::TrackRow::update (juce::String name, bool isMissing, bool isLocked)
{
    if (name == sampleName && isMissing == missing && isLocked == locked)
        return;
    sampleName = std::move (name);
    missing = isMissing;
    locked = isLocked;
    lockButton.setToggleState (locked, juce::dontSendNotification);
    lockButton.setTooltip (tooltipText (locked ? "kits.lock.on" : "kits.lock"));
    setTooltip (missing ? sampleName + " not found" : juce::String());
    repaint();
}

// An empty name wins over the missing flag: there is no file to call missing.
juce::String DrumKitView::TrackRow::sampleText() const
{
    if (sampleName.isEmpty())
        return "No sample";
    return missing ? sampleName + " (not found)" : sampleName;
}

void DrumKitView::TrackRow::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    const int w = getWidth(), h = getHeight();
    // The 54 pixels on the right are kept for the two buttons, which take 24 + 4 + 24 = 52. In a
    // row 342 wide the text ends at 288: 62 for the track name and 226 for the sample.
    const int avail = std::max (0, w - 54);
    const int nameWidth = std::min (avail, 62);

    g.setFont (makeRegularFont (12.0f));
    g.setColour (colours::controlText);
    g.drawText (juce::String (makeTrackDisplayNames()[(size_t) track]), juce::Rectangle<int> (0, 0, nameWidth, h), juce::Justification::centredLeft,
                true);

    g.setFont (makeRegularFont (13.0f));
    // The first case that holds decides, so a missing sample keeps its warning colour even when
    // the track is locked.
    g.setColour (sampleName.isEmpty() ? colours::secondaryText
                 : missing            ? colours::warning
                 : locked             ? colours::controlText
                                      : colours::text);
    g.drawText (sampleText(), juce::Rectangle<int> (nameWidth, 0, avail - nameWidth, h), juce::Justification::centredLeft, true);
}

void DrumKitView::TrackRow::resized()
{
    // Laid out from the right edge. At a width of 342 the re-roll button starts at 318 and the
    // lock at 290, just clear of the text painted up to 288. In a narrow row the lock shrinks
    // first, down to nothing.
    const int w = getWidth(), h = std::max (0, getHeight() - 2);
    const int rerollWidth = std::min (w, 24);
    rerollButton.setBounds (w - rerollWidth, 1, rerollWidth, h);
    const int rest = std::max (0, w - rerollWidth - 4);
    const int lockWidth = std::min (24, rest);
    lockButton.setBounds (rest - lockWidth, 1, lockWidth, h);
}

//==============================================================================
void DrumKitView::refreshTrackRows()
{
    const auto& store = processor.getSampleStore();
    auto& folder = processor.getKitFolderService();
    for (int t = 0; t < (int) trackRows.size(); ++t)
    {
        const auto i = (size_t) t;
        const int option = store.sampleOption[i];
        juce::String name;
        bool missing = false;
        if (option >= 1)
        {
            // Options count from 1, so option 1 is the list's entry 0. One beyond the count or the
            // list leaves the name empty, and the row reads "No sample".
            if (option <= store.factoryOptionCount[i] && option <= store.factoryOptions[i].size())
                name = samplefiles::displayName (store.factoryOptions[i][option - 1]);
        }
        else
        {
            // Options below 1 mean the track's own file. An empty path is a track without a
            // sample, not a missing one; only a path that no longer leads to a regular file is
            // marked.
            const auto& path = store.customPath[i];
            name = samplefiles::displayName (path);
            missing = path.isNotEmpty() && ! isRegularFile (fileForAbsolutePath (path));
        }
        trackRows[i]->update (name, missing, folder.isLocked (t));
    }
}

//==============================================================================
std::function<void (int)> DrumKitView::makeRequestDone()
{
    // The scan may end after the browser closed: then nothing is left to tell.
    return [safe = juce::Component::SafePointer<DrumKitView> (this)] (int soundsFound) {
        if (auto* view = safe.getComponent())
            view->handleKitRequestDone (soundsFound);
    };
}

// Common path of generateKit and rerollTrack. `request` gets the callback to hand on to the
// processor, which may call it before returning or after a scan.
void DrumKitView::runKitRequest (const std::function<void (std::function<void (int)>)>& request)
{
    // The sources guard: without a source that can give a sample, nothing is asked.
    if (const auto warning = processor.getSampleSourcesWarning(); warning.isNotEmpty())
    {
        showWarning (warning);
        return;
    }

    // A request that had to wait for a scan (or met one under way) reports back later; the note
    // goes up only then, and a scan that ended before this line still leaves it to be cleared by
    // its report.
    auto answeredAtOnce = std::make_shared<bool> (false);
    auto done = makeRequestDone();
    // The flag is held by a shared pointer because the callback can run after this function has
    // returned, when a local variable would be gone.
    request ([answeredAtOnce, done] (int soundsFound) {
        *answeredAtOnce = true;
        done (soundsFound);
    });
    // After an answer at once, handleKitRequestDone has already set the status line, and a scan
    // note written now would cover it and stay there.
    if (! *answeredAtOnce)
        showScanStatus();
}

void DrumKitView::generateKit()
{
    runKitRequest ([this] (std::function<void (int)> onDone) { processor.generateKit (std::move (onDone)); });
}

void DrumKitView::rerollTrack (int track)
{
    // Checked before the request, so a track out of range causes neither a scan nor a warning.
    if (track < 0 || track >= (int) trackRows.size())
        return;
    runKitRequest ([this, track] (std::function<void (int)> onDone) { processor.rerollTrackSample (track, std::move (onDone)); });
}

void DrumKitView::showScanStatus()
{
    showNote ("Scanning " + lastPathComponent (processor.getKitFolderService().getFolder()) + "...");
}

// Finding nothing comes before the processor's own problem text. Only a count of exactly 0 means
// that; with any other count the problem is shown if there is one, and otherwise the scan note is
// cleared.
void DrumKitView::handleKitRequestDone (int soundsFound)
{
    const auto problem = processor.getLastKitRequestProblem();
    if (soundsFound == 0)
        showWarning ("No drum sounds found in " + lastPathComponent (processor.getKitFolderService().getFolder())
                     + ". Loops and files over 8 s are skipped.");
    else if (problem.isNotEmpty())
        showWarning (problem);
    else
        clearStatus();
    // Runs after all three outcomes and leaves the status line alone, so a warning set above
    // survives it.
    refreshAll();
}

//==============================================================================
void DrumKitView::toggleSource (bool factory)
{
    // Switching off the last source is refused; refreshAll puts the toggle back on.
    auto& folder = processor.getKitFolderService();
    // The toggle has already flipped when its click handler runs, so its state is what the user
    // asks for. With factory on and external off, a click on factory reads false here and is
    // turned back to true.
    bool wanted = (factory ? factoryToggle : externalToggle).getToggleState();
    if (! wanted && ! (factory ? folder.useExternal : folder.useFactory).load())
        wanted = true;
    // Compared before the setters run, since afterwards the two would match. A refused switch-off
    // counts as no change, and the project is not reported as changed.
    const bool changed = wanted != (factory ? folder.useFactory : folder.useExternal).load();
    if (factory)
        folder.setUseFactory (wanted);
    else
        folder.setUseExternal (wanted);
    if (changed)
        processor.reportProjectChange();
    clearStatus();
    refreshAll();
}

void DrumKitView::toggleFactory() { toggleSource (true); }

void DrumKitView::toggleExternal() { toggleSource (false); }

void DrumKitView::toggleOnePack()
{
    processor.getKitFolderService().setOnePack (onePackToggle.getToggleState());
    processor.reportProjectChange();
    clearStatus();
}

void DrumKitView::chooseSoundFolder()
{
    const auto current = processor.getKitFolderService().getFolder();
    const auto folder = fileForAbsolutePath (current);
    const auto start = folder.isDirectory() ? folder : juce::File();
    // The chooser is a member because the dialog runs on after this function returns and the
    // object must live as long as it does. A stored folder that no longer exists gives an empty
    // start location.
    folderChooser = std::make_unique<juce::FileChooser> ("Choose a folder of drum sounds", start, juce::String(), true);
    folderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                [safe = juce::Component::SafePointer<DrumKitView> (this)] (const juce::FileChooser& chooser) {
                                    if (auto* view = safe.getComponent())
                                        view->useSoundFolder (chooser.getResult());
                                });
}

void DrumKitView::useSoundFolder (const juce::File& chosen)
{
    // A cancelled dialog gives no folder and changes nothing.
    if (chosen == juce::File() || ! chosen.isDirectory())
        return;
    auto& folder = processor.getKitFolderService();
    folder.setFolder (chosen.getFullPathName());
    // Choosing a folder also switches its source on. refreshAll then ticks that toggle and enables
    // the one-pack toggle, which needs both.
    folder.setUseExternal (true);
    processor.reportProjectChange();
    refreshAll();
}
} // namespace grovik
