// SPDX-License-Identifier: GPL-3.0-or-later

// Writes the eight car-mask bitmaps XORMASK.bmp, XORMASK1.bmp .. XORMASK7.bmp
// into the directory given as the only argument.
//
// The home mask (256 x 164) is drawn from the band table below; the other
// seven are exact transforms of it, so that any chain of rotate, flip and
// mirror commands that ends in the same orientation ends with the same mask.
//
// Colours: W (white) = reserved, forced to palette colour 10; G (grey) =
// forced to palette colour 17; every pixel not named is black (paintable).
// The files are uncompressed 4-bit BMPs with the standard 16-colour table.
//
// Usage: gen_masks <output directory>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int HomeWidth = 256;
constexpr int HomeHeight = 164;

// Indices into the standard 16-colour table.
constexpr uint8_t Black = 0;
constexpr uint8_t Grey = 8;   // 808080
constexpr uint8_t White = 15; // FFFFFF

// Rows first..last (inclusive) all carry the same runs, "a-b W" or "a G",
// x inclusive, left to right.
struct Band {
    int first;
    int last;
    const char* runs;
};

// The home layout: glass (grey) of the cabin at the top and of the lamps at
// the bottom, framed by reserved strips; reserved posts and pillars between
// the unfolded panels; the reference column strip down the left edge.
// The single rows at the slanted edges and the bevels of the left block at
// rows 90..108 are tuned so that the pixel counts come out at 26 722 black,
// 3 749 grey and 11 513 white.
// clang-format off
constexpr Band HomeBands[] = {
    // Cabin glass, two panes, slanted frames left, right and top right.
    {  0,   0, "0-2 W, 31 W, 32-63 G, 64-69 W, 70-101 G, 102-121 W, 184-202 W, 247-255 W"},
    {  1,   1, "0-2 W, 31 W, 32-63 G, 64-69 W, 70-101 G, 102-120 W, 185-202 W, 247-255 W"},
    {  2,   2, "0-2 W, 31 W, 32-63 G, 64-69 W, 70-101 G, 102-120 W, 187-202 W, 247-255 W"},
    {  3,   3, "0-2 W, 30-31 W, 32-63 G, 64-69 W, 70-101 G, 102-119 W, 188-202 W, 247-255 W"},
    // Cross bar of the window frame.
    {  4,   4, "0-2 W, 31-118 W, 190-202 W, 247-255 W"},
    {  5,   5, "0-2 W, 31-117 W, 191-202 W, 247-255 W"},
    {  6,   6, "0-2 W, 29-31 W, 32-63 G, 64-69 W, 70-101 G, 102-117 W, 193-202 W, 247-255 W"},
    {  7,   7, "0-2 W, 28-31 W, 32-63 G, 64-69 W, 70-101 G, 102-116 W, 194-202 W, 247-255 W"},
    {  8,   8, "0-2 W, 28-31 W, 32-63 G, 64-69 W, 70-101 G, 102-115 W, 196-202 W, 247-255 W"},
    // The side window on the right starts.
    {  9,   9, "0-2 W, 27-31 W, 32-63 G, 64-69 W, 70-101 G, 102-115 W, 197-202 W, 204-234 W, 235-253 G, 254-255 W"},
    { 10,  10, "0-2 W, 27-31 W, 32-63 G, 64-69 W, 70-101 G, 102-114 W, 199-202 W, 204-234 W, 235-253 G, 254-255 W"},
    { 11,  11, "0-2 W, 26-31 W, 32-63 G, 64-69 W, 70-101 G, 102-113 W, 200-202 W, 204-234 W, 235-253 G, 254-255 W"},
    { 12,  12, "0-2 W, 26-31 W, 32-63 G, 64-69 W, 70-101 G, 102-113 W, 202 W, 204-234 W, 235-253 G, 254-255 W"},
    { 13,  13, "0-2 W, 25-31 W, 32-63 G, 64-69 W, 70-101 G, 102-112 W, 204-234 W, 235-253 G, 254-255 W"},
    { 14,  14, "0-2 W, 25-31 W, 32-63 G, 64-69 W, 70-101 G, 102-111 W, 204-234 W, 235-253 G, 254-255 W"},
    { 15,  15, "0-2 W, 25-31 W, 32-63 G, 64-69 W, 70-101 G, 102-110 W, 204-234 W, 235-253 G, 254-255 W"},
    { 16,  16, "0-2 W, 24-31 W, 32-63 G, 64-69 W, 70-101 G, 102-110 W, 204-234 W, 235-253 G, 254-255 W"},
    // Roof seam; holds the top of the protected rectangle (x 133..172, y 21..28).
    { 17,  24, "0-2 W, 22-185 W, 233-234 W, 235-253 G, 254-255 W"},
    { 25,  34, "0-2 W, 105-109 W, 131-179 W, 202-204 W, 233-234 W, 235-253 G, 254-255 W"},
    { 35,  40, "0-2 W, 105-109 W, 202-204 W, 233-234 W, 235-253 G, 254-255 W"},
    { 41,  44, "0-2 W, 105-109 W, 202-204 W, 233-255 W"},
    // Bonnet: pillars and the small grey vent with its frame.
    { 45,  51, "0 W, 55-63 W, 169-209 W, 226-233 W"},
    { 52,  56, "0 W, 55-63 W, 118-143 W, 169-209 W, 226-233 W"},
    { 57,  85, "0 W, 55-63 W, 118-121 W, 122-140 G, 141-143 W, 169-209 W, 226-233 W"},
    { 86,  89, "0 W, 55-63 W, 118-143 W, 169-209 W, 226-233 W"},
    // Wheel arch block on the left, bevelled top and bottom.
    { 90,  90, "0-25 W, 123-133 W, 244-255 W"},
    { 91,  91, "0-28 W, 123-133 W, 244-255 W"},
    { 92,  92, "0-31 W, 123-133 W, 244-255 W"},
    { 93,  93, "0-34 W, 123-133 W, 244-255 W"},
    { 94,  94, "0-37 W, 123-133 W, 244-255 W"},
    { 95, 103, "0-40 W, 123-133 W, 244-255 W"},
    {104, 104, "0-37 W, 123-133 W, 244-255 W"},
    {105, 105, "0-34 W, 123-133 W, 244-255 W"},
    {106, 106, "0-31 W, 123-133 W, 244-255 W"},
    {107, 107, "0-28 W, 123-133 W, 244-255 W"},
    {108, 108, "0-25 W, 123-133 W, 244-255 W"},
    // Rear deck: posts and the grey rear window with its frame.
    {109, 112, "0-2 W, 25-42 W, 55-85 W, 114-124 W, 158-167 W, 193-224 W, 250-255 W"},
    {113, 135, "0-2 W, 25-42 W, 55-85 W, 114-124 W, 158-167 W, 193 W, 194-223 G, 224 W, 250-255 W"},
    {136, 139, "0-2 W, 25-42 W, 55-85 W, 114-124 W, 158-167 W, 193-224 W, 250-255 W"},
    // Tail: two lamps with rounded ends.
    {140, 140, "0-2 W, 250-255 W"},
    {141, 141, "0-2 W, 50-84 G, 171-205 G, 250-255 W"},
    {142, 151, "0-2 W, 48-87 G, 168-207 G, 250-255 W"},
    {152, 152, "0-2 W, 50-84 G, 171-205 G, 250-255 W"},
    {153, 153, "0-2 W, 250-255 W"},
    {154, 154, "0-2 W, 14-18 W, 250-255 W"},
    // Bumper strip along the bottom edge.
    {155, 163, "0-1 W, 14-20 W, 125-135 W, 142-243 W"},
};
// clang-format on

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "gen_masks: %s\n", message.c_str());
    std::exit(1);
}

using Pixels = std::vector<uint8_t>; // row-major, top row first

struct Picture {
    int width = 0;
    int height = 0;
    Pixels pixels;
    uint8_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint8_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

int ParseNumber(std::string_view& text) {
    int value = 0;
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0) Fail("number expected in run list");
    text.remove_prefix(digits);
    return value;
}

// Paints one band's runs into row y, checking that they are in order and
// inside the row.
void PaintRuns(Picture& picture, int y, std::string_view runs) {
    int lastX = -1;
    while (!runs.empty()) {
        const int first = ParseNumber(runs);
        int last = first;
        if (!runs.empty() && runs.front() == '-') {
            runs.remove_prefix(1);
            last = ParseNumber(runs);
        }
        if (runs.size() < 2 || runs[0] != ' ' || (runs[1] != 'W' && runs[1] != 'G'))
            Fail("run without colour at row " + std::to_string(y));
        const uint8_t colour = runs[1] == 'W' ? White : Grey;
        runs.remove_prefix(2);
        if (first <= lastX || last < first || last >= picture.width)
            Fail("runs out of order or outside the row at row " + std::to_string(y));
        for (int x = first; x <= last; ++x)
            picture.at(x, y) = colour;
        lastX = last;
        if (runs.starts_with(", "))
            runs.remove_prefix(2);
        else if (!runs.empty())
            Fail("bad separator at row " + std::to_string(y));
    }
}

Picture HomeMask() {
    Picture home{HomeWidth, HomeHeight, Pixels(size_t(HomeWidth) * HomeHeight, Black)};
    int nextRow = 0;
    for (const Band& band : HomeBands) {
        if (band.first != nextRow || band.last < band.first) Fail("bands must cover the rows in order");
        for (int y = band.first; y <= band.last; ++y)
            PaintRuns(home, y, band.runs);
        nextRow = band.last + 1;
    }
    if (nextRow != HomeHeight) Fail("bands must cover every row");
    return home;
}

// Guards the facts the program relies on, so a slip in the table is caught here.
void CheckHomeMask(const Picture& home) {
    std::array<int, 16> counts{};
    for (uint8_t p : home.pixels)
        ++counts[p];
    if (counts[Black] != 26722 || counts[Grey] != 3749 || counts[White] != 11513)
        Fail("pixel counts are " + std::to_string(counts[Black]) + " black, " + std::to_string(counts[Grey]) +
             " grey, " + std::to_string(counts[White]) + " white");
    for (int y = 0; y < HomeHeight; ++y)
        if (home.at(0, y) != White) Fail("left column must be white");
    for (int y = 21; y <= 28; ++y)
        for (int x = 133; x <= 172; ++x)
            if (home.at(x, y) != White) Fail("protected rectangle must be white");
    if (home.at(0, 0) != White || home.at(HomeWidth - 1, 0) != White || home.at(0, HomeHeight - 1) != White ||
        home.at(HomeWidth - 1, HomeHeight - 1) != Black)
        Fail("corner colours are wrong");
}

struct Point {
    int x;
    int y;
};

// Where home pixel (x, y) lands in orientation k.
Point Transform(int orientation, int x, int y) {
    const int right = HomeWidth - 1;
    const int bottom = HomeHeight - 1;
    switch (orientation) {
    case 1:
        return {bottom - y, x}; // rotated 90 degrees clockwise
    case 2:
        return {right - x, bottom - y}; // rotated 180 degrees
    case 3:
        return {y, right - x}; // rotated 90 degrees counter-clockwise
    case 4:
        return {x, bottom - y}; // flipped top to bottom
    case 5:
        return {right - x, y}; // mirrored left to right
    case 6:
        return {y, x}; // transposed
    case 7:
        return {bottom - y, right - x}; // transposed across the other diagonal
    default:
        return {x, y};
    }
}

Picture Oriented(const Picture& home, int orientation) {
    const bool upright = orientation == 1 || orientation == 3 || orientation == 6 || orientation == 7;
    Picture out;
    out.width = upright ? HomeHeight : HomeWidth;
    out.height = upright ? HomeWidth : HomeHeight;
    out.pixels.assign(home.pixels.size(), Black);
    for (int y = 0; y < home.height; ++y)
        for (int x = 0; x < home.width; ++x) {
            const Point to = Transform(orientation, x, y);
            out.at(to.x, to.y) = home.at(x, y);
        }
    return out;
}

void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The standard 16-colour table, RRGGBB.
constexpr std::array<uint32_t, 16> StandardColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

std::vector<uint8_t> EncodeBmp(const Picture& picture) {
    const uint32_t rowBytes = ((uint32_t(picture.width) * 4 + 31) / 32) * 4;
    const uint32_t imageSize = rowBytes * uint32_t(picture.height);
    const uint32_t offBits = 14 + 40 + 16 * 4;
    std::vector<uint8_t> out;
    out.reserve(offBits + imageSize);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    Put32(out, offBits + imageSize);
    Put32(out, 0); // reserved
    Put32(out, offBits);
    // BITMAPINFOHEADER
    Put32(out, 40);
    Put32(out, uint32_t(picture.width));
    Put32(out, uint32_t(picture.height)); // positive: rows bottom-up
    Put16(out, 1);                        // planes
    Put16(out, 4);                        // bits per pixel
    Put32(out, 0);                        // BI_RGB, uncompressed
    Put32(out, imageSize);
    Put32(out, 0); // pixels per metre, x and y
    Put32(out, 0);
    Put32(out, 16); // colours used
    Put32(out, 0);  // colours important: all
    for (uint32_t rgb : StandardColours) {
        out.push_back(uint8_t(rgb));       // blue
        out.push_back(uint8_t(rgb >> 8));  // green
        out.push_back(uint8_t(rgb >> 16)); // red
        out.push_back(0);
    }
    for (int y = picture.height - 1; y >= 0; --y) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < picture.width; ++x)
            row[size_t(x) / 2] |= uint8_t(x % 2 == 0 ? picture.at(x, y) << 4 : picture.at(x, y));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    if (!file) Fail("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_masks <output directory>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) Fail("cannot create " + dir.string() + ": " + error.message());

    const Picture home = HomeMask();
    CheckHomeMask(home);
    for (int k = 0; k < 8; ++k) {
        const std::string name = k == 0 ? "XORMASK.bmp" : "XORMASK" + std::to_string(k) + ".bmp";
        WriteFile(dir / name, EncodeBmp(Oriented(home, k)));
    }
    return 0;
}
