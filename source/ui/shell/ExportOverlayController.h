#pragma once

#include "export/AudioExportService.h"
#include "model/TrackVocabulary.h"

#include <array>

namespace grovik
{
class ProjectStateService;
class WaveformExportOverlay;

// Connects the export overlay to the export service for one pad at a time: it prepares the
// overlay when it opens (tiles reset, stems available only for tracks with notes in the pad's
// loop), answers the overlay's render and MIDI requests through the service, and writes the
// service's results for that pad into the overlay. The owner places, shows and hides the overlay
// and drives its export button from its own service listener. The overlay and the service must
// outlive the controller.
class ExportOverlayController : private AudioExportService::Listener
{
public:
    ExportOverlayController (WaveformExportOverlay& overlay, AudioExportService& service, ProjectStateService& project);
    ~ExportOverlayController() override;

    // Tracks of the pad with a note whose bar lies within the pad's loop bars (both included).
    static std::array<bool, numTracks> findAvailableStems (const ProjectStateService& project, int pad);

    // Resets the overlay, marks the available stems, remembers the pad and installs the render
    // callbacks for it; repaints. Placing and showing the overlay is the owner's.
    void prepareFor (int pad);

    // Drops the waiting exports (the one rendering ends without a result), forgets the pad so
    // late answers change nothing, and takes the overlay out of its parent, hidden.
    void close();

    // The pad the overlay shows, -1 when none.
    int getExportedPad() const noexcept { return exportedPad; }

private:
    void onDidFinishExport (int beat, int track, const juce::String& file) override;
    void onDidFailExport (int beat, int track, const juce::String& reason) override;
    void forgetStems();

    WaveformExportOverlay& overlay;
    AudioExportService& service;
    ProjectStateService& project;
    int exportedPad = -1;

    JUCE_DECLARE_NON_COPYABLE (ExportOverlayController)
};
} // namespace grovik
