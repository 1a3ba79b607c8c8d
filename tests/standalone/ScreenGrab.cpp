// Writes a PNG of one X window's contents (the Standalone app's window under the virtual display),
// so the scenario scripts leave a picture of every screen they open in the build folder.
//
//   brindlex_screen_grab <window id> <file.png>

#include <juce_graphics/juce_graphics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <iostream>

// Returns 1 for wrong usage and 2 when the display, the window or the file fails.
int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: brindlex_screen_grab <window id> <file.png>\n";
        return 1;
    }
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::cerr << "no X display\n";
        return 2;
    }
    // Base 0 accepts hexadecimal and decimal alike: 0x1e00007 and 31457287 name the same window.
    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0 || attributes.width <= 0 || attributes.height <= 0)
    {
        std::cerr << "no such window: " << argv[1] << "\n";
        XCloseDisplay (display);
        return 2;
    }
    XImage* grabbed = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    if (grabbed == nullptr)
    {
        std::cerr << "the window could not be read\n";
        XCloseDisplay (display);
        return 2;
    }

    // Left uncleared, as the loop writes every pixel.
    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            const auto pixel = XGetPixel (grabbed, x, y);
            // The fixed shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
            // 0x336699 becomes 51, 102, 153.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel & grabbed->red_mask) >> 16),
                                                  (juce::uint8) ((pixel & grabbed->green_mask) >> 8),
                                                  (juce::uint8) (pixel & grabbed->blue_mask)));
        }
    XDestroyImage (grabbed);
    XCloseDisplay (display);

    // A relative path is resolved against the working directory; an absolute one is used as it is.
    juce::File file (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[2])));
    // FileOutputStream appends to an existing file, so without this the new PNG would follow the
    // old bytes.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    // The stream is checked first, so nothing is encoded into a file that did not open.
    if (! out.openedOk() || ! png.writeImageToStream (image, out))
    {
        std::cerr << "could not write " << file.getFullPathName() << "\n";
        return 2;
    }
    return 0;
}
