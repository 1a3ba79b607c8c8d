#pragma once

// The working state of one lock-generator pass, shared by its phases (motions, throws, fills).
// Internal to the lock generator.

#include "generation/LockGenerator.h"

#include <random>

namespace grovik
{
constexpr int noVariant = -1;

struct LockGenerationPass
{
    LockGenerationPass (const locks::Lane& current, int startStep, int lengthSteps, const TrackLockBases& base,
                        const TrackNoteSteps& noteSteps, std::uint32_t seed, const HeldLockParams& heldParams,
                        float density, float tension, const LockLaneMask& shown);

    locks::Lane W;
    const int startStep, lengthSteps;
    const TrackLockBases& base;
    const HeldLockParams& heldParams;
    const LockLaneMask& shown;
    const int densityLevel, tensionLevel;
    const float amount;
    const bool lowTension;
    const int loopBars;
    bool hipHop = false;
    int variant = noVariant;
    std::mt19937 rng;

    std::array<std::vector<int>, (size_t) numTracks> trackNotes; // each track's note steps inside the range
    std::vector<std::vector<int>> groupNotes;                    // per group: union of its tracks' notes
    std::vector<bool> used;

    // ---- Draws ----
    double u();
    bool chance (double p) { return u() < p; }
    int pick (int count); // uniform index 0..count-1
    // An index drawn in proportion to the weights; -1 (and no draw) when none is positive.
    int weightedPick (const std::vector<double>& weights);

    // ---- The group table and what may be written ----
    static const LockGroup& group (int g);
    static int groupCount();
    int firstTrack (int g) const { return group (g).tracks.front(); }
    bool hasNotes (int g) const { return ! groupNotes[(size_t) g].empty(); }
    bool usable (int g, int param) const;
    std::vector<int> usableSendParams (int g) const; // Send 3, then Send 2
    // The group's notes in from..to (both included).
    std::vector<int> groupNotesIn (int g, int from, int to) const;
    // The first track of the group, in table order, with a note at step; -1 for none.
    int firstTrackWithNote (int g, int step) const;
    void writeLock (int track, int param, int step, float value);
    float baseValue (int track, int param) const { return base[(size_t) track][param]; }

    // Applies a template to every track of the group on a copy of W; keeps it when the group's
    // curve lanes then hold at least two distinct bytes over its notes.
    bool applyTemplateToGroup (int g, const motion::Template& t);
};

// The phases, in the order a pass runs them.
void placeLfoStyleMotions (LockGenerationPass& pass);
void placePatternMotion (LockGenerationPass& pass);
void placeThrows (LockGenerationPass& pass);
void placeFills (LockGenerationPass& pass);

// The value a fill ramp writes at progress 0..1: kinds 0 pitch up, 1 pitch down, 2 filter towards
// high-pass, 3 filter towards low-pass, 4 a send swelling; a = strength, base = the track's value.
float lockFillStepValue (int kind, float a, float base, float progress);

// Track roles the phases ask about.
constexpr bool isRimHatRideOrCabasa (int track) noexcept { return track == 1 || track == 4 || track == 9 || track == 11; }
constexpr bool isKickSnareOrClap (int track) noexcept { return track == 0 || track == 2 || track == 3; }
} // namespace grovik
