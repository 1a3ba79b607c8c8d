#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
class ProjectStateService;

// The FX preset editor's place over the pad area. Until the effects screens are built this keeps
// the row and preset it is asked to show and draws an empty panel.
class FXPresetEditorView : public juce::Component
{
public:
    explicit FXPresetEditorView (ProjectStateService&);

    void setRow (int r) { row = r; }
    void setPreset (int p) { preset = p; }
    int getRow() const noexcept { return row; }
    int getPreset() const noexcept { return preset; }
    void refresh() { repaint(); }

    void paint (juce::Graphics&) override;

    std::function<void (int row, int preset)> onDidSelectPreset;
    std::function<void (int pad)> onDidSelectPad;

private:
    ProjectStateService& projectService;
    int row = 0, preset = 0;
};
} // namespace grovik
