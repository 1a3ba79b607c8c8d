#include "ui/beats/BeatThumbnailContainerView.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/theme/DrawingHelpers.h"

namespace grovik
{
BeatThumbnailContainerView::BeatThumbnailContainerView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                                        BeatThumbnailContainerViewDelegate* d, AudioExportService* e)
    : GrovikComponent (p, s, u), delegate (d), exportService (e)
{
    for (auto& pad : padViews)
    {
        pad.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (pad);
    }
    if (exportService != nullptr)
        exportService->addListener (this);
}

BeatThumbnailContainerView::~BeatThumbnailContainerView()
{
    if (exportService != nullptr)
        exportService->removeListener (this);
}

std::vector<juce::Component*> BeatThumbnailContainerView::getPadViews()
{
    std::vector<juce::Component*> views;
    for (auto& pad : padViews)
        views.push_back (&pad);
    return views;
}

void BeatThumbnailContainerView::onDidSelectPad (int pad)
{
    if (pad >= 0 && pad < (int) padViews.size())
        projectService.setSelectedBeatSlot (pad);
}

void BeatThumbnailContainerView::onDidClearRenderedBeat (int pad)
{
    if (pad < 0 || pad >= GrovikAudioProcessor::numPads)
        return;
    EngineCommand command;
    command.type = EngineCommandType::SetSlotBuffer;
    command.pad = pad;
    processor.queueEngineCommand (command);
}

void BeatThumbnailContainerView::paint (juce::Graphics& g)
{
    theme::drawPanel (g, getLocalBounds(), 12.0f);
}

void BeatThumbnailContainerView::resized()
{
    // A four-by-four grid over the pad area.
    const int cellW = getWidth() / 4, cellH = getPadAreaHeight() / 4;
    for (int i = 0; i < (int) padViews.size(); ++i)
        padViews[(size_t) i].setBounds ((i % 4) * cellW, (i / 4) * cellH, cellW, cellH);
}
} // namespace grovik
