#pragma once

// A popup menu as text, one line per entry, so tests compare a whole menu or look up an entry:
//   "# header", "---" for a separator, "<id> text" for an item, "> text" for a submenu whose
//   entries follow indented by two spaces; " [off]" marks a disabled entry, " [x]" a ticked one.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <string>
#include <vector>

namespace brindlex::test
{
inline void outlineMenu (const juce::PopupMenu& menu, std::vector<std::string>& lines, const std::string& indent = {})
{
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        const std::string marks = std::string (item.isEnabled ? "" : " [off]") + (item.isTicked ? " [x]" : "");
        if (item.isSectionHeader)
            lines.push_back (indent + "# " + item.text.toStdString());
        else if (item.isSeparator)
            lines.push_back (indent + "---");
        else if (item.subMenu != nullptr)
        {
            lines.push_back (indent + "> " + item.text.toStdString() + marks);
            outlineMenu (*item.subMenu, lines, indent + "  ");
        }
        else
            lines.push_back (indent + std::to_string (item.itemID) + " " + item.text.toStdString() + marks);
    }
}

inline std::vector<std::string> outlineMenu (const juce::PopupMenu& menu)
{
    std::vector<std::string> lines;
    outlineMenu (menu, lines);
    return lines;
}

// The top level of a menu only, without its submenus' entries.
inline std::vector<std::string> outlineTopLevel (const juce::PopupMenu& menu)
{
    std::vector<std::string> top;
    for (const auto& line : outlineMenu (menu))
        if (line.rfind ("  ", 0) != 0)
            top.push_back (line);
    return top;
}

// The entries of the submenu opened by `submenuLine` (as outlineMenu writes it, indent
// included), each still indented; empty when there is no such submenu.
inline std::vector<std::string> submenuLines (const std::vector<std::string>& lines, const std::string& submenuLine)
{
    std::vector<std::string> out;
    const auto indent = submenuLine.find_first_not_of (' ') + 2;
    for (auto it = lines.begin(); it != lines.end(); ++it)
    {
        if (*it != submenuLine)
            continue;
        for (++it; it != lines.end() && it->find_first_not_of (' ') >= indent; ++it)
            out.push_back (*it);
        break;
    }
    return out;
}

// The line of the entry whose text (after the id, or after "> ") is `text`, trimmed of its
// indent; empty when there is none.
inline std::string findEntry (const std::vector<std::string>& lines, const std::string& text)
{
    for (auto line : lines)
    {
        line.erase (0, line.find_first_not_of (' '));
        auto rest = line.rfind ("> ", 0) == 0 ? line.substr (2) : line.substr (line.find (' ') + 1);
        for (const char* mark : { " [x]", " [off]" })
            if (rest.size() >= std::strlen (mark) && rest.compare (rest.size() - std::strlen (mark), std::string::npos, mark) == 0)
                rest.erase (rest.size() - std::strlen (mark));
        if (rest == text)
            return line;
    }
    return {};
}
} // namespace brindlex::test
