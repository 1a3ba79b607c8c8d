#pragma once

#include "generation/PatternPipeline.h"

#include <random>
#include <vector>

namespace grovik
{
// Rim, tom and cabasa for the genres that use templates: per category a pattern template, hits
// borrowed from another genre's entry, the library's own hits, or silence.
void applyTemplates (EntryPicker& picker, GeneratedTracks& tracks, const GenerationOptions& options, std::mt19937& rng);

bool pickPatternTemplate (EntryPicker& picker, int category, const GenerationOptions& options, std::mt19937& rng,
                          std::vector<LibraryHit>& twoBarHits);
bool borrowCategoryHits (EntryPicker& picker, int category, const GenerationOptions& options, std::mt19937& rng,
                         std::vector<LibraryHit>& twoBarHits);
void writeTemplate (EntryPicker& picker, GeneratedTracks& tracks, int category, std::vector<LibraryHit> twoBarHits,
                    const GenerationOptions& options, std::mt19937& rng);
void applyFillTemplate (std::vector<LibraryBar>& bars, std::vector<const LibraryTemplate*> fills, std::mt19937& rng, int barIndex);
} // namespace grovik
