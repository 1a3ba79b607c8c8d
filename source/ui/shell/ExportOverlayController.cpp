/*
 * Passes the overlay's requests to the export service and copies the service's answers into the
 * overlay's fields. prepareFor chooses the pad, and exportedPad then filters the answers: those
 * for another pad, or arriving after close has set it to -1, are dropped. A negative track stands
 * for the mix, and 0 to numTracks - 1 for a stem.
 */
#include "ui/shell/ExportOverlayController.h"

#include "model/ProjectStateService.h"
#include "ui/shell/WaveformExportOverlay.h"

namespace grovik
{
ExportOverlayController::ExportOverlayController (WaveformExportOverlay& o, AudioExportService& s, ProjectStateService& p)
    : overlay (o), service (s), project (p)
{
    service.addListener (this);
    overlay.onStemSendsChanged = [this] { forgetStems(); };
}

ExportOverlayController::~ExportOverlayController()
{
    service.removeListener (this);
    // The overlay outlives this controller and its callbacks capture this, so they must not stay
    // installed.
    overlay.onRenderMix = nullptr;
    overlay.onRenderStem = nullptr;
    overlay.onRequestMidiFile = nullptr;
    overlay.onStemSendsChanged = nullptr;
}

std::array<bool, numTracks> ExportOverlayController::findAvailableStems (const ProjectStateService& project, int pad)
{
    std::array<bool, numTracks> available {};
    const auto* slot = project.getBeatSlot (pad);
    if (slot == nullptr)
        return available;

    // The same loop bars the service checks, so a tile offered here is one it will render.
    const auto [first, last] = project.getLoopBars (pad);
    for (int t = 0; t < numTracks; ++t)
        for (const auto& note : slot->events[(size_t) t])
        {
            // Integer division gives the bar counted from 0: with 16 steps to a bar, step 35 would
            // lie in bar 2.
            const int bar = note.step / stepsPerBar;
            if (bar >= first && bar <= last)
            {
                available[(size_t) t] = true;
                break;
            }
        }
    return available;
}

void ExportOverlayController::prepareFor (int pad)
{
    // Comes first, so that the reset cannot undo the availability set next.
    overlay.reset();
    overlay.stemAvailable = findAvailableStems (project, pad);
    overlay.repaint();

    exportedPad = pad;
    overlay.onRenderMix = [this, pad] { service.requestAudioExport (pad, -1, true); };
    overlay.onRenderStem = [this, pad] (int track)
    {
        // The toggle is read when a stem is requested, not when the overlay is prepared.
        service.requestAudioExport (pad, track, overlay.sendsOnStemsToggle.getToggleState());
    };
    overlay.onRequestMidiFile = [this, pad] { return service.exportMidi (pad); };
}

void ExportOverlayController::close()
{
    service.cancelPendingExports();
    exportedPad = -1;
    if (auto* parent = overlay.getParentComponent())
        parent->removeChildComponent (&overlay);
    overlay.setVisible (false);
}

void ExportOverlayController::forgetStems()
{
    // The stems were requested with the old toggle value, so their files no longer match it. The
    // mix stays, as it is always requested with true.
    for (int t = 0; t < numTracks; ++t)
    {
        overlay.stemFiles[(size_t) t] = juce::File();
        overlay.stemBusy[(size_t) t] = false;
        overlay.stemStatus[(size_t) t].clear();
    }
    overlay.repaint();
}

void ExportOverlayController::onDidFinishExport (int beat, int track, const juce::String& file)
{
    if (exportedPad < 0 || beat != exportedPad)
        return;
    if (track < 0)
    {
        overlay.mixFile = file;
        overlay.mixState = exportTileReady;
    }
    else if (track < numTracks)
    {
        // juce::File expects an absolute path; any other string leaves the stem without a file.
        overlay.stemFiles[(size_t) track] = juce::File::isAbsolutePath (file) ? juce::File (file) : juce::File();
        overlay.stemBusy[(size_t) track] = false;
    }
    overlay.repaint();
}

void ExportOverlayController::onDidFailExport (int beat, int track, const juce::String& reason)
{
    if (exportedPad < 0 || beat != exportedPad)
        return;
    if (track < 0)
    {
        overlay.mixStatus = reason;
        overlay.mixState = exportTileFailed;
    }
    else if (track < numTracks)
    {
        overlay.stemStatus[(size_t) track] = reason;
        overlay.stemBusy[(size_t) track] = false;
    }
    overlay.repaint();
}
} // namespace grovik
