// Writes the embedded images into a folder: every PNG drawn with JUCE graphics and every SVG
// as text. With a second argument it also writes a preview sheet of all of them.

#include "ImageCatalogue.h"

#include <iostream>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    // A JUCE file stream opens an existing file at its end, so without the delete the new image
    // would be appended to the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

juce::Image render (const imagegen::PngImage& png)
{
    // Cleared to transparent first, so the pixels outside a rounded tile stay see-through.
    juce::Image image (juce::Image::ARGB, png.width, png.height, true);
    juce::Graphics g (image);
    png.draw (g, (float) png.width, (float) png.height);
    return image;
}

void writePreview (const juce::File& file)
{
    const auto pngs = imagegen::pngImages();
    const int cell = 280, columns = 5;
    // The 8 stands for the SVG entries and has to follow that list, or later cells could fall off
    // the sheet. With 29 PNGs: (29 + 8 + 4) / 5 = 8 rows.
    const int rows = ((int) pngs.size() + 8 + columns - 1) / columns;
    juce::Image sheet (juce::Image::ARGB, cell * columns, cell * rows * 2 / 2, true);
    juce::Graphics g (sheet);
    int index = 0;
    auto place = [&] (const juce::Image& image, const juce::String& name) {
        auto area = juce::Rectangle<int> ((index % columns) * cell, (index / columns) * cell, cell, cell);
        // Left half of each cell on the dark window colour, right half on the light one.
        g.setColour (juce::Colour (0xff111318));
        g.fillRect (area.withWidth (cell / 2));
        g.setColour (juce::Colour (0xffcdd2da));
        g.fillRect (area.withTrimmedLeft (cell / 2));
        // Fits the image into 260 x 230, enlarging small ones, and leaves the bottom free for the
        // name.
        g.drawImageWithin (image, area.getX() + 10, area.getY() + 10, cell - 20, cell - 50, juce::RectanglePlacement::centred);
        g.setColour (juce::Colours::grey);
        g.drawText (name, area.removeFromBottom (30), juce::Justification::centred);
        ++index;
    };
    for (const auto& png : pngs)
        place (render (png), png.file);
    for (const auto& svg : imagegen::svgImages())
    {
        // There is no surrounding text colour here, so the accent colour stands in for
        // currentColor.
        auto xml = juce::parseXML (svg.text.replace ("currentColor", "#2bd2bf"));
        juce::Image image (juce::Image::ARGB, 240, 120, true);
        // If parsing or building the drawable fails, the cell stays empty but still shows its
        // name.
        if (xml != nullptr)
            if (auto drawable = juce::Drawable::createFromSVG (*xml))
            {
                juce::Graphics ig (image);
                drawable->drawWithin (ig, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
            }
        place (image, svg.file);
    }
    writePng (sheet, file);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: brindlex_imagegen <images folder> [preview.png]\n";
        return 2;
    }
    // Has to live until main returns, as the fonts and graphics used below rely on it.
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    // Also succeeds when the folder already exists.
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Stops at the first failure; images already written stay in the folder.
    for (const auto& png : imagegen::pngImages())
        if (! writePng (render (png), folder.getChildFile (png.file)))
        {
            std::cerr << "cannot write " << png.file << "\n";
            return 1;
        }
    // Writes UTF-8 with fixed line endings, so the files are the same on every platform.
    for (const auto& svg : imagegen::svgImages())
        if (! folder.getChildFile (svg.file).replaceWithText (svg.text, false, false, "\n"))
        {
            std::cerr << "cannot write " << svg.file << "\n";
            return 1;
        }

    if (argc > 2)
        writePreview (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    std::cout << "wrote " << imagegen::pngImages().size() << " PNG and " << imagegen::svgImages().size() << " SVG images\n";
    return 0;
}
