#pragma once

// The factory sample set: every sound, the track folder it belongs in and its file name.

#include "Dsp.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace samplegen
{
// The tracks' file-name forms, in track order; each names the folder of that track's samples.
extern const std::array<const char*, 12> kTrackFolders;

struct FactorySound
{
    int track = 0;
    std::string fileName;   // "<folder>_<NN>_<character>.wav"
    double fadeOutSeconds = 0.02;
    std::function<Stereo (Random&)> render;
};

// The whole set, grouped by track in track order. Within a track the first sound is the
// all-rounder a fresh project starts with (the scan sorts names, so "_01_" comes first).
std::vector<FactorySound> factorySounds();

// Seed of a sound's noise: a hash of its file name, so every sound is reproducible on its own.
std::uint64_t seedFor (const std::string& fileName);
} // namespace samplegen
