#include "ui/instrument/FXPresetEditorView.h"

#include "ui/theme/DrawingHelpers.h"

namespace grovik
{
FXPresetEditorView::FXPresetEditorView (ProjectStateService& s) : projectService (s) {}

void FXPresetEditorView::paint (juce::Graphics& g) { theme::drawPanel (g, getLocalBounds(), 12.0f); }
} // namespace grovik
