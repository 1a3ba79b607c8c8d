// Reads a screen dump in X window dump format (xwd -root, 24 or 32 bits a pixel) and tells how
// much is drawn inside one rectangle: "marked N", the number of its pixels that differ clearly
// from the rectangle's most common colour (its background). A countdown digit in an otherwise
// plain pad gives a hundred or more; a plain pad gives 0, whatever its fill. With a PNG path it
// also writes the whole screen there, for a person to look at. With --changed it compares two
// dumps instead: "changed N", the number of pixels of the rectangle that differ clearly between
// them (an overlay that opened over it, or one that left something behind when it closed). With
// --lit it counts the pixels that differ faintly too: a hover light, such as a menu item's, may
// be a shade off its background.
//
//   brindlex_screen_probe <dump.xwd> <x> <y> <w> <h> [screen.png]
//   brindlex_screen_probe --changed|--lit <before.xwd> <after.xwd> <x> <y> <w> <h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <iostream>
#include <map>

namespace
{
std::uint32_t readWord (const juce::MemoryBlock& data, size_t offset)
{
    const auto* b = static_cast<const std::uint8_t*> (data.getData()) + offset;
    return (std::uint32_t) b[0] << 24 | (std::uint32_t) b[1] << 16 | (std::uint32_t) b[2] << 8 | (std::uint32_t) b[3];
}

int distance (juce::Colour a, juce::Colour b)
{
    return std::abs ((int) a.getRed() - (int) b.getRed()) + std::abs ((int) a.getGreen() - (int) b.getGreen())
           + std::abs ((int) a.getBlue() - (int) b.getBlue());
}

// The dump as an image; an invalid image when the file is not a dump this reader knows.
juce::Image readDump (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() < 100)
        return {};
    // The header: 25 big-endian words, the window name, then the colour map (12 bytes an entry).
    const auto headerSize = readWord (data, 0), format = readWord (data, 8);
    const auto width = (int) readWord (data, 16), height = (int) readWord (data, 20);
    const auto byteOrder = readWord (data, 28), bitsPerPixel = readWord (data, 44), bytesPerLine = readWord (data, 48);
    const auto colourMapEntries = readWord (data, 76);
    constexpr std::uint32_t zPixmap = 2;
    if (format != zPixmap || (bitsPerPixel != 32 && bitsPerPixel != 24) || width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return {};
    const size_t pixels = (size_t) headerSize + (size_t) colourMapEntries * 12;
    if (data.getSize() < pixels + (size_t) bytesPerLine * (size_t) height)
        return {};

    juce::Image image (juce::Image::RGB, width, height, false);
    juce::Image::BitmapData out (image, juce::Image::BitmapData::writeOnly);
    const auto* base = static_cast<const std::uint8_t*> (data.getData()) + pixels;
    const int bytes = (int) bitsPerPixel / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto* p = base + (size_t) y * bytesPerLine + (size_t) x * (size_t) bytes;
            std::uint32_t v = 0;
            for (int i = 0; i < bytes; ++i)
                v |= (std::uint32_t) p[i] << (byteOrder == 0 ? 8 * i : 8 * (bytes - 1 - i));
            out.setPixelColour (x, y, juce::Colour ((std::uint8_t) (v >> 16), (std::uint8_t) (v >> 8), (std::uint8_t) v));
        }
    return image;
}

// Well beyond the rounding of a plain fill, well below the contrast of text on it.
constexpr int clearDifference = 60;
// Beyond the rounding of a plain fill, below the faintest hover light (a menu item's is 41 off
// the menu's background).
constexpr int faintDifference = 20;

juce::Rectangle<int> areaFrom (char** at, const juce::Image& image)
{
    return juce::Rectangle<int> (std::atoi (at[0]), std::atoi (at[1]), std::atoi (at[2]), std::atoi (at[3]))
        .getIntersection (image.getBounds());
}

int compareDumps (char** argv, int least)
{
    const auto before = readDump (juce::File (juce::String (argv[0])));
    const auto after = readDump (juce::File (juce::String (argv[1])));
    if (! before.isValid() || ! after.isValid() || before.getBounds() != after.getBounds())
    {
        std::cerr << "not two screen dumps of one size: " << argv[0] << ", " << argv[1] << "\n";
        return 2;
    }
    const auto area = areaFrom (argv + 2, before);
    int changed = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            changed += distance (before.getPixelAt (x, y), after.getPixelAt (x, y)) > least ? 1 : 0;
    std::cout << "changed " << changed << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc == 8 && juce::String (argv[1]) == "--changed")
        return compareDumps (argv + 2, clearDifference);
    if (argc == 8 && juce::String (argv[1]) == "--lit")
        return compareDumps (argv + 2, faintDifference);
    if (argc != 6 && argc != 7)
    {
        std::cerr << "usage: brindlex_screen_probe <dump.xwd> <x> <y> <w> <h> [screen.png]\n"
                     "       brindlex_screen_probe --changed|--lit <before.xwd> <after.xwd> <x> <y> <w> <h>\n";
        return 1;
    }
    const auto image = readDump (juce::File (juce::String (argv[1])));
    if (! image.isValid())
    {
        std::cerr << "not a screen dump this probe reads: " << argv[1] << "\n";
        return 2;
    }
    if (argc == 7)
    {
        const juce::File png { juce::String (argv[6]) };
        png.deleteFile();
        juce::FileOutputStream stream (png);
        juce::PNGImageFormat format;
        if (! stream.openedOk() || ! format.writeImageToStream (image, stream))
        {
            std::cerr << "cannot write " << argv[6] << "\n";
            return 2;
        }
    }

    const auto area = areaFrom (argv + 2, image);
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt (x, y).getARGB()];
    juce::uint32 background = 0;
    int most = 0;
    for (const auto& [argb, n] : counts)
        if (n > most)
            most = n, background = argb;

    int marked = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            marked += distance (image.getPixelAt (x, y), juce::Colour (background)) > clearDifference ? 1 : 0;
    std::cout << "marked " << marked << "\n";
    return 0;
}
