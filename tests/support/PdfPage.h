#pragma once
// Reads a page of a PDF file back as pixels through poppler's pdftoppm: the
// page at a resolution, optionally only a rectangle of it (in pixels of that
// resolution). Tests skip themselves when pdftoppm is not installed.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

struct PdfPage
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    static bool ToolPresent() { return ::access("/usr/bin/pdftoppm", X_OK) == 0; }

    struct Rgb
    {
        int r, g, b;
        bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    };
    Rgb At(int x, int y) const
    {
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
    bool Near(int x, int y, Rgb want, int tolerance = 8) const
    {
        const Rgb c = At(x, y);
        return std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
               std::abs(c.b - want.b) <= tolerance;
    }

    // Page `page` (1-based) of pdf at dpi (which may have a fraction); a crop of w x h at
    // (x, y) when w > 0. Empty (width 0) when the file cannot be read.
    static PdfPage Read(const std::string& pdf, double dpi, int x = 0, int y = 0, int w = 0, int h = 0,
                        int page = 1)
    {
        PdfPage out;
        const std::string ppm = pdf + ".read.ppm";
        std::string cmd = "/usr/bin/pdftoppm -q -singlefile -f " + std::to_string(page) + " -l " +
                          std::to_string(page) + " -r " + std::to_string(dpi);
        if (w > 0)
            cmd += " -x " + std::to_string(x) + " -y " + std::to_string(y) + " -W " + std::to_string(w) + " -H " +
                   std::to_string(h);
        cmd += " '" + pdf + "' '" + ppm.substr(0, ppm.size() - 4) + "'";
        if (std::system(cmd.c_str()) != 0)
            return out;
        std::ifstream in(ppm, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> out.width >> out.height >> maxValue;
        in.get();
        if (magic != "P6" || maxValue != 255 || out.width <= 0 || out.height <= 0)
        {
            out.width = out.height = 0;
            return out;
        }
        out.rgb.resize(size_t(out.width) * size_t(out.height) * 3);
        in.read(reinterpret_cast<char*>(out.rgb.data()), static_cast<std::streamsize>(out.rgb.size()));
        std::remove(ppm.c_str());
        if (!in)
            out.width = out.height = 0;
        return out;
    }
};
