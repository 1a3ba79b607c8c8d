#pragma once

// Motion files as a crowded Motions folder holds them, and the process's own file reads.

#include <juce_core/juce_core.h>

#include <fstream>
#include <string>

namespace brindlex::test
{
// A valid one-bar motion named `name` of exactly `bytes` bytes (at least 64): its header, then
// one-point Pan curves while they fit, then one line the reader ignores. Just under the 1 MB file
// cap it holds some 58,000 curves, and the reader keeps every one of them.
inline std::string largeMotionText (const std::string& name, size_t bytes)
{
    std::string text = "RVMOTION 1\nname " + name + "\nbars 1\n";
    const std::string curve = "curve 4 0 1 0:0.5\n";
    while (text.size() + curve.size() + 2 <= bytes)
        text += curve;
    text += "#" + std::string (bytes - text.size() - 2, ' ') + "\n";
    return text;
}

// Writes the text as the file's whole content, in place (the file keeps its inode when it exists).
inline bool writeInPlace (const juce::File& file, const std::string& text)
{
    std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out.good();
}

// The bytes this process has read from files and pipes so far ("rchar" of /proc/self/io); -1
// when the system does not say.
inline juce::int64 bytesReadByProcess()
{
    std::ifstream io ("/proc/self/io");
    std::string key;
    juce::int64 value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}
} // namespace brindlex::test
