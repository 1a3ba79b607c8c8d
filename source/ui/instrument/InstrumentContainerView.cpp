#include "ui/instrument/InstrumentContainerView.h"

#include "ui/theme/DrawingHelpers.h"

namespace grovik
{
InstrumentContainerView::InstrumentContainerView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                                  CustomLookAndFeel& l, std::function<void()> reject)
    : GrovikComponent (p, s, u), onDidRejectSample (std::move (reject)), look (l)
{
}

void InstrumentContainerView::paint (juce::Graphics& g) { theme::drawPanel (g, getLocalBounds(), 12.0f); }

FXPresetEditorView::FXPresetEditorView (ProjectStateService& s) : projectService (s) {}

void FXPresetEditorView::paint (juce::Graphics& g) { theme::drawPanel (g, getLocalBounds(), 12.0f); }
} // namespace grovik
