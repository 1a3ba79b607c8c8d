#pragma once

#include "model/TrackVocabulary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace grovik
{
enum ExportTileState
{
    exportTileIdle = 0,
    exportTileRendering = 1,
    exportTileReady = 2,
    exportTileFailed = 3
};

// The EXPORT strip across the top of the editor, over a dimmed backdrop: the pad's mix, its
// MIDI file and one stem per track. A click renders a tile's file (or asks for it); once the file
// exists, dragging the tile hands the file to the host. The overlay knows no export service: its
// owner installs the callbacks, writes the results into the open state below and repaints.
class WaveformExportOverlay : public juce::Component, public juce::TooltipClient
{
public:
    static constexpr int panelHeight = 128;
    // A press that moves this far (truncated) is a drag, not a click.
    static constexpr int dragThreshold = 5;

    WaveformExportOverlay();
    ~WaveformExportOverlay() override;

    // Every tile back to idle, files, busy flags and texts forgotten, no press pending. The
    // toggle and the stem availability keep their values.
    void reset();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    juce::String getTooltip() override;

    // The tooltip for a point in the overlay's coordinates.
    juce::String tooltipAt (juce::Point<int> position) const;

    // Geometry for the overlay's current width.
    juce::Rectangle<int> mixTileBounds() const;
    juce::Rectangle<int> midiTileBounds() const;
    juce::Rectangle<int> toggleBounds() const;
    juce::Rectangle<int> stemAreaBounds() const;
    juce::Rectangle<int> stemTileBounds (int track) const;
    // The stem tile under a point, -1 for none.
    int stemTileAt (juce::Point<int> position) const;

    ExportTileState mixState = exportTileIdle;
    ExportTileState midiState = exportTileIdle;
    juce::String mixFile, midiFile;
    juce::String mixStatus, midiStatus;
    std::array<bool, numTracks> stemAvailable {};
    std::array<juce::File, numTracks> stemFiles;
    std::array<bool, numTracks> stemBusy {};
    std::array<juce::String, numTracks> stemStatus;

    juce::Point<int> mouseDownPosition;
    bool mixPressed = false;
    bool midiPressed = false;
    int pressedStem = -1;

    juce::ToggleButton sendsOnStemsToggle { "Sends on stems" };

    std::function<void()> onDismiss;
    std::function<void()> onRenderMix;
    std::function<void (int track)> onRenderStem;
    // Exports the MIDI file and returns its full path, empty on failure.
    std::function<juce::String()> onRequestMidiFile;
    std::function<void()> onStemSendsChanged;

    // Starts the operating system's drag of one file; the file is never moved. Replaceable so a
    // test can watch the drags without starting one.
    std::function<void (const juce::String& path)> dragFile;

private:
    void drawTile (juce::Graphics&, juce::Rectangle<int> area, const juce::String& label, ExportTileState state,
                   const juce::String& status) const;
    void drawStemTiles (juce::Graphics&) const;
    int pressDistance (const juce::MouseEvent&) const;

    std::array<std::string, numTracks> trackNames;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformExportOverlay)
};
} // namespace grovik
