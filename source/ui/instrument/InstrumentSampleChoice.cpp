// The instrument screen's sample row: stepping through a track's samples with a delayed apply,
// the label and the waveform's status text, the sample browser and the import.

#include "engine/GrovikAudioProcessor.h"
#include "model/RegularFiles.h"
#include "ui/instrument/InstrumentContainerView.h"
#include "ui/instrument/SampleFileRules.h"

namespace grovik
{
// Option 0 stands for the track's own file and is offered only while that file can be read; 1 up
// to the factory count are the factory samples, listed without a look at their files. With a
// readable own file and three factory samples the list is 0, 1, 2, 3; with neither it is empty.
std::vector<int> InstrumentContainerView::sampleChoices (int track) const
{
    std::vector<int> choices;
    const auto t = (size_t) juce::jlimit (0, 11, track);
    if (samplefiles::readableSampleFile (sampleStore.customPath[t]) != juce::File())
        choices.push_back (0);
    for (int n = 1; n <= sampleStore.factoryOptionCount[t]; ++n)
        choices.push_back (n);
    return choices;
}

// A pending step counts only for the track it was made on, so after a track change the stored
// option shows even while the timer still runs.
int InstrumentContainerView::shownSampleOption() const
{
    if (pendingSample.track == currentTrack && pendingSample.option >= 0)
        return pendingSample.option;
    return sampleStore.sampleOption[(size_t) currentTrack];
}

void InstrumentContainerView::stepSampleOption (int delta)
{
    const auto choices = sampleChoices (currentTrack);
    if (choices.empty())
        return;
    const int n = (int) choices.size();
    const auto found = std::find (choices.begin(), choices.end(), shownSampleOption());
    // An option that is not in the list, such as 0 once the own file has gone, counts as position
    // 0, so a step forward from it lands on the second entry.
    const int i = found != choices.end() ? (int) (found - choices.begin()) : 0;
    // In C++ the inner remainder can be negative; adding n before the second one brings the index
    // into 0 to n - 1. With n = 4, i = 0 and delta = -1 it gives 3.
    const int next = choices[(size_t) (((n + i + delta) % n + n) % n)];

    // The label shows the choice at once; the sound follows when the stepping pauses.
    pendingSample = { currentTrack, next };
    updateSampleLabel();
    setSampleArrowsEnabled (false);
    // Starting the timer again restarts its count, so a call made before it ends replaces the
    // pending choice, and the replaced one is never applied.
    startTimer (sampleApplyDelayMs);
}

void InstrumentContainerView::timerCallback()
{
    // A juce::Timer repeats until it is stopped; stopping it here makes this a single delayed
    // apply.
    stopTimer();
    setSampleArrowsEnabled (true);
    // The step is copied and cleared before the apply, because refreshSample updates the label
    // through shownSampleOption, which prefers a pending step to the stored option.
    const auto pending = pendingSample;
    pendingSample = {};
    if (pending.track >= 0 && pending.option >= 0)
    {
        applySampleOption (pending.track, pending.option);
        refreshSample();
    }
}

void InstrumentContainerView::cancelPendingSample()
{
    stopTimer();
    setSampleArrowsEnabled (true);
    pendingSample = {};
    // This has to follow the clearing above, or the label would still show the dropped choice.
    updateSampleLabel();
}

void InstrumentContainerView::setSampleArrowsEnabled (bool enabled)
{
    for (auto* arrow : { &previousSampleButton, &nextSampleButton })
    {
        arrow->setEnabled (enabled);
        arrow->setAlpha (enabled ? 1.0f : 0.5f);
    }
}

// Takes the track as an argument because a delayed step belongs to the track it was made on, which
// need not be the current one. A negative option changes nothing.
void InstrumentContainerView::applySampleOption (int track, int option)
{
    if (option >= 1)
        processor.selectTrackSampleOption (track, option);
    else if (option == 0)
        processor.setTrackCustomSample (track, sampleStore.customPath[(size_t) track]);
}

//==============================================================================
void InstrumentContainerView::updateSampleLabel()
{
    const int o = shownSampleOption();
    const auto t = (size_t) currentTrack;
    juce::String text;
    if (o == 0)
        text = sampleStore.customPath[t].isNotEmpty() ? samplefiles::displayName (sampleStore.customPath[t]) : juce::String ("Custom (empty)");
    else if (o >= 1 && o <= sampleStore.factoryOptionCount[t])
        text = samplefiles::displayName (sampleStore.factoryOptions[t][o - 1]);
    else
        text = "Option " + juce::String (o);
    sampleLabel.setText (text, juce::dontSendNotification);
}

// Reads the stored option and not the pending one, so the waveform and its status stay with the
// applied sample while the label may already show the next. Factory options count from 1 and their
// array from 0, so option 3 reads entry 2. An option outside the list gives an empty path.
juce::String InstrumentContainerView::currentSamplePath() const
{
    const auto t = (size_t) currentTrack;
    const int o = sampleStore.sampleOption[t];
    if (o == 0)
        return sampleStore.customPath[t];
    if (o >= 1 && o <= sampleStore.factoryOptionCount[t])
        return sampleStore.factoryOptions[t][o - 1];
    return {};
}

juce::String InstrumentContainerView::sampleStatusText() const
{
    const auto path = currentSamplePath();
    if (path.isEmpty())
        return "No sample loaded";
    if (samplefiles::readableSampleFile (path) != juce::File())
        return {};
    const auto file = fileForAbsolutePath (path);
    // When the path gives no File, the name is the text after its last slash, or the whole path if
    // it has none.
    const auto name = file != juce::File() ? file.getFileName() : path.fromLastOccurrenceOf ("/", false, false);
    return name + " not found";
}

void InstrumentContainerView::refreshSample()
{
    updateSampleLabel();
    auto& waveform = editView.waveform;
    // The file is set before hasWaveform is asked below, since that answer has to be about this
    // file and not the previous one.
    waveform.setSampleFile (samplefiles::readableSampleFile (currentSamplePath()));
    auto status = sampleStatusText();
    // A file that is there but is no sample the loader plays (its header claims thousands of
    // channels, or minutes): the view draws nothing of it and says so.
    if (status.isEmpty() && ! waveform.hasWaveform())
        status = samplefiles::displayName (currentSamplePath()) + " is not a sample that can be played";
    if (status != waveform.statusText)
    {
        waveform.statusText = status;
        waveform.repaint();
    }
}

//==============================================================================
void InstrumentContainerView::showSampleBrowser()
{
    const auto t = (size_t) currentTrack;
    const bool ownFileExists = samplefiles::readableSampleFile (sampleStore.customPath[t]) != juce::File();
    if (sampleBrowser != nullptr || (sampleStore.factoryOptionCount[t] <= 0 && ! ownFileExists))
        return;

    auto* host = overlayHost != nullptr ? overlayHost : getTopLevelComponent();
    if (host == nullptr)
        return;

    const int rows = sampleStore.factoryOptionCount[t] + (ownFileExists ? 1 : 0);
    const int wanted = rows * SampleBrowserView::rowHeight + 20;
    const auto label = sampleLabel.getBounds();
    const int w = getWidth(), h = getHeight();
    const int bw = std::max (160, label.getWidth());
    int x = label.getX();
    if (x + bw > w - 4)
        x = w - bw - 4;
    // The card takes the height it wants, limited to the room under the label but never below 39.
    // With h = 400 and a label 24 high at y = 300 the room is 400 - 24 - 300 - 8 = 68, so a wanted
    // 120 becomes 68.
    const int height = wanted < 39 ? 39 : std::min (wanted, std::max (39, h - label.getHeight() - label.getY() - 8));
    const juce::Rectangle<int> card (x, label.getBottom() + 4, bw, height);
    const auto cardInHost = host->getLocalArea (this, card);

    // A pick applies at once and drops a step still waiting for its apply.
    sampleBrowser = std::make_unique<SampleBrowserContainerView> (
        sampleStore, currentTrack, cardInHost,
        [this, track = currentTrack] (int option) {
            // The waiting step is dropped even when the track has changed since the browser
            // opened; the pick itself is then ignored, because its option number belongs to the
            // other track's list.
            cancelPendingSample();
            if (track != currentTrack)
                return;
            applySampleOption (track, option);
            refreshSample();
        },
        [safe = juce::WeakReference<InstrumentContainerView> (this)] {
            // Closing destroys the browser, so it is posted as a message instead of being done
            // inside the browser's own callback. The weak reference covers this view being deleted
            // before the message runs.
            juce::MessageManager::callAsync ([safe] {
                if (safe != nullptr)
                    safe->closeSampleBrowser();
            });
        });
    sampleBrowser->setVisible (true);
    host->addChildComponent (*sampleBrowser);
    sampleBrowser->setBounds (host->getLocalBounds());
}

void InstrumentContainerView::closeSampleBrowser()
{
    if (sampleBrowser == nullptr)
        return;
    if (auto* parent = sampleBrowser->getParentComponent())
        parent->removeChildComponent (sampleBrowser.get());
    sampleBrowser.reset();
}

//==============================================================================
void InstrumentContainerView::importSampleFile (const juce::FileChooser& chooser)
{
    const auto results = chooser.getResults();
    if (results.isEmpty())
        return;
    takeSampleFile (results.getReference (0));
}

// A refused file leaves the track's sample and any waiting step as they were.
bool InstrumentContainerView::takeSampleFile (const juce::File& file)
{
    if (! samplefiles::isAcceptableSampleFile (formatManager, file))
    {
        if (onDidRejectSample)
            onDidRejectSample();
        return false;
    }
    // Without this, a step still waiting would replace the imported sample when its timer fired.
    cancelPendingSample();
    processor.setTrackCustomSample (currentTrack, file.getFullPathName());
    refreshSample();
    return true;
}
} // namespace grovik
