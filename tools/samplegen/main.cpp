// Writes the factory drum samples: one folder per track, named by the track's file-name form,
// inside the given "Samples" folder.
//
// Usage: brindlex_samplegen <samples folder>
//
// Only the generator's own file names are written. Files of other names in the track folders
// (a user's own samples) are never touched, and a file whose content is already what the
// generator makes is left as it is, so running it again changes nothing.

#include "Catalogue.h"
#include "Finishing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes renderSound (const samplegen::FactorySound& sound)
{
    samplegen::Random rng (samplegen::seedFor (sound.fileName));
    auto sample = sound.render (rng);
    samplegen::finishSample (sample, sound.fadeOutSeconds);
    return samplegen::encodeWav24 (sample);
}

// Renders every sound on a few threads; each result depends only on its own recipe and seed.
std::vector<Bytes> renderAll (const std::vector<samplegen::FactorySound>& sounds)
{
    std::vector<Bytes> results (sounds.size());
    std::atomic<std::size_t> nextIndex { 0 };
    auto work = [&] {
        for (auto i = nextIndex++; i < sounds.size(); i = nextIndex++)
            results[i] = renderSound (sounds[i]);
    };
    const unsigned threads = std::clamp (std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back (work);
    work();
    for (auto& t : pool)
        t.join();
    return results;
}

bool fileHolds (const fs::path& path, const Bytes& content)
{
    std::error_code ec;
    if (! fs::is_regular_file (path, ec) || fs::file_size (path, ec) != content.size() || ec)
        return false;
    std::ifstream in (path, std::ios::binary);
    if (! in)
        return false;
    // A read that stops early gives fewer bytes, so the file is then written again.
    const Bytes existing ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    return existing == content;
}

// Writes next to the target first and renames, so a reader never sees half a file.
bool writeFile (const fs::path& path, const Bytes& content)
{
    const fs::path partial = path.parent_path() / ("." + path.filename().string() + ".partial");
    {
        std::ofstream out (partial, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (content.data()), static_cast<std::streamsize> (content.size()));
        out.close();
        if (! out)
        {
            std::error_code ignored;
            fs::remove (partial, ignored);
            return false;
        }
    }
    std::error_code ec;
    fs::rename (partial, path, ec);
    if (ec)
    {
        std::error_code ignored;
        fs::remove (partial, ignored);
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 || argv[1][0] == '\0')
    {
        std::fprintf (stderr, "usage: brindlex_samplegen <samples folder>\n");
        return 2;
    }

    const fs::path root (argv[1]);
    std::error_code ec;
    if (fs::exists (root, ec) && ! fs::is_directory (root, ec))
    {
        std::fprintf (stderr, "brindlex_samplegen: %s exists and is not a folder\n", root.c_str());
        return 1;
    }

    const auto sounds = samplegen::factorySounds();
    const auto images = renderAll (sounds);

    std::array<bool, samplegen::kTrackFolders.size()> folderReady {};
    for (std::size_t t = 0; t < folderReady.size(); ++t)
    {
        const fs::path folder = root / samplegen::kTrackFolders[t];
        fs::create_directories (folder, ec);
        folderReady[t] = fs::is_directory (folder, ec);
        if (! folderReady[t])
            std::fprintf (stderr, "brindlex_samplegen: cannot create the folder %s\n", folder.c_str());
    }

    int written = 0, unchanged = 0, failed = 0;
    for (std::size_t i = 0; i < sounds.size(); ++i)
    {
        const auto track = static_cast<std::size_t> (sounds[i].track);
        if (! folderReady[track])
        {
            ++failed;
            continue;
        }

        const fs::path target = root / samplegen::kTrackFolders[track] / sounds[i].fileName;
        if (fs::exists (target, ec) && ! fs::is_regular_file (target, ec))
        {
            std::fprintf (stderr, "brindlex_samplegen: %s is in the way (not a file); left alone\n", target.c_str());
            ++failed;
        }
        else if (fileHolds (target, images[i]))
        {
            ++unchanged;
        }
        else if (writeFile (target, images[i]))
        {
            ++written;
        }
        else
        {
            std::fprintf (stderr, "brindlex_samplegen: cannot write %s\n", target.c_str());
            ++failed;
        }
    }

    std::printf ("brindlex_samplegen: %zu samples in %s (%d written, %d unchanged, %d failed)\n",
                 sounds.size(), root.c_str(), written, unchanged, failed);
    return failed == 0 ? 0 : 1;
}
