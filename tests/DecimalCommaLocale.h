#pragma once

// Puts the process in a decimal-comma locale for as long as it lives, as a host or another
// plug-in in the host's process may: the C++ global locale always (a comma for the point and a
// dot between groups of three digits), the C locale too where the system has a German one.

#include <clocale>
#include <locale>
#include <string>

namespace brindlex::test
{
struct DecimalCommaLocale
{
    struct Comma : std::numpunct<char>
    {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
        char do_thousands_sep() const override { return '.'; }
    };

    DecimalCommaLocale()
    {
        std::locale::global (std::locale (std::locale::classic(), new Comma));
        cLocaleToo = std::setlocale (LC_ALL, "de_DE.UTF-8") != nullptr || std::setlocale (LC_ALL, "de_DE.utf8") != nullptr;
    }
    ~DecimalCommaLocale()
    {
        std::locale::global (previous);
        std::setlocale (LC_ALL, previousC.c_str());
    }

    DecimalCommaLocale (const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator= (const DecimalCommaLocale&) = delete;

    std::string previousC = std::setlocale (LC_ALL, nullptr);
    std::locale previous = std::locale();
    bool cLocaleToo = false;
};
} // namespace brindlex::test
