// Draws the program's icon and writes it as a Windows icon file holding one
// 32-bit picture with transparency per size:
//
//     icon_gen OUTPUT.ico
//
// The picture is a green arrow pointing right into grey curved lines like
// sound waves. At 16 x 16, the size of the notification area, it is the pixel
// map below, drawn by hand so that every line is sharp. The larger sizes are
// drawn from the same shapes on a 16 x 16 grid, scaled, each pixel the
// average of 8 x 8 samples so that edges are smooth.
//
// Runs on the build machine, so it uses nothing but the standard library.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

namespace {

constexpr int Sizes[] = {16, 20, 24, 32, 40, 48, 64};

// The 16 x 16 picture. '.' transparent, 'o' the arrow's outline, 'L' 'G' 'D'
// its light, middle and deep green, 'w' the grey of the waves.
constexpr int MapSize = 16;
// clang-format off
constexpr const char* PixelMap[MapSize] = {
    "................",
    "...o.......w....",
    "...oo.......w...",
    "...oLo...w...w..",
    "...oLLo...w..w..",
    "ooooLLLo..w...w.",
    "oLLLLLLLo..w..w.",
    "oGGGGGGGGo.w..w.",
    "oGGGGGGGGo.w..w.",
    "oDDDDDDDo..w..w.",
    "ooooDDDo..w...w.",
    "...oDDo...w..w..",
    "...oDo...w...w..",
    "...oo.......w...",
    "...o.......w....",
    "................",
};
// clang-format on
constexpr double Grid = 16.0;
constexpr int Samples = 8;
constexpr double Pi = 3.14159265358979323846;

struct Point {
    double x, y;
};

struct Colour {
    double r, g, b, a; // straight (not premultiplied), 0..1
};

// Signed distance to a closed polygon: negative inside.
double PolygonDistance(const std::vector<Point>& polygon, Point p) {
    double best = 1e9;
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point a = polygon[j], b = polygon[i];
        const double ex = b.x - a.x, ey = b.y - a.y;
        const double t =
            std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * ex, p.y - a.y - t * ey));
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * ex / ey)
            inside = !inside;
    }
    return inside ? -best : best;
}

// Signed distance to an arc of a circle, drawn as a line of the given width
// with round ends; the arc spans `half` radians either side of pointing right.
double ArcDistance(Point centre, double radius, double half, double width, Point p) {
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    const double angle = std::atan2(dy, dx);
    double d;
    if (std::abs(angle) <= half) {
        d = std::abs(std::hypot(dx, dy) - radius);
    } else {
        const double end = angle > 0 ? half : -half;
        d = std::hypot(dx - radius * std::cos(end), dy - radius * std::sin(end));
    }
    return d - width / 2;
}

// The arrow inside its outline: a shaft and a head, its point on the middle line.
const std::vector<Point> Arrow = {
    {0.6, 5.8}, {4, 5.8}, {4, 2.0}, {9.6, 8}, {4, 14.0}, {4, 10.2}, {0.6, 10.2},
};

struct Wave {
    double radius;
    double half; // radians
};
const Point WaveCentre{4.5, 8};
const Wave Waves[] = {{7.0, 0.22 * Pi}, {10.0, 0.225 * Pi}};
constexpr double WaveWidth = 1.3;

const Colour Outline{0.106, 0.369, 0.125, 1};
const Colour ArrowTop{0.549, 0.859, 0.400, 1};
const Colour ArrowMiddle{0.298, 0.722, 0.282, 1};
const Colour ArrowBottom{0.157, 0.588, 0.173, 1};
const Colour WaveEdge{0.36, 0.37, 0.39, 1};
const Colour WaveFill{0.588, 0.596, 0.612, 1};

// Paints `top` over `under`.
Colour Over(Colour top, Colour under) {
    const double a = top.a + under.a * (1 - top.a);
    if (a <= 0)
        return {0, 0, 0, 0};
    auto mix = [&](double t, double u) { return (t * top.a + u * under.a * (1 - top.a)) / a; };
    return {mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b), a};
}

Colour Blend(Colour from, Colour to, double t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, 1};
}

std::uint8_t Byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

std::vector<std::uint8_t> FromPixelMap() {
    std::vector<std::uint8_t> pixels;
    for (const char* row : PixelMap) {
        for (int x = 0; x < MapSize; ++x) {
            Colour c{0, 0, 0, 0};
            switch (row[x]) {
            case 'o':
                c = Outline;
                break;
            case 'L':
                c = ArrowTop;
                break;
            case 'G':
                c = ArrowMiddle;
                break;
            case 'D':
                c = ArrowBottom;
                break;
            case 'w':
                c = WaveFill;
                break;
            }
            pixels.insert(pixels.end(), {Byte(c.b), Byte(c.g), Byte(c.r), Byte(c.a)});
        }
    }
    return pixels;
}

// The colour of one sample point, in grid units.
Colour Sample(Point p, double pixel) {
    // Edges are about one pixel wide at small sizes and grow slowly after.
    const double edge = std::max(0.9 * pixel, 0.55);
    Colour c{0, 0, 0, 0};

    for (const Wave& wave : Waves) {
        const double d = ArcDistance(WaveCentre, wave.radius, wave.half, WaveWidth, p);
        // Below 32 pixels a line is too thin for an edge of its own.
        if (d <= 0)
            c = Over(pixel < 0.5 && d > -0.45 * edge ? WaveEdge : WaveFill, c);
    }

    const double d = PolygonDistance(Arrow, p);
    if (d <= edge) {
        // Shaded from light at the top to deeper green at the bottom.
        const double t = std::clamp((p.y - 4) / 8.0, 0.0, 1.0);
        const Colour fill = t < 0.5 ? Blend(ArrowTop, ArrowMiddle, t * 2)
                                    : Blend(ArrowMiddle, ArrowBottom, t * 2 - 1);
        c = Over(d > 0 ? Outline : fill, c);
    }
    return c;
}

// Straight BGRA, top row first.
std::vector<std::uint8_t> Render(int size) {
    if (size == MapSize)
        return FromPixelMap();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * size * 4);
    const double pixel = Grid / size;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < Samples; ++sy) {
                for (int sx = 0; sx < Samples; ++sx) {
                    const Point p{(x + (sx + 0.5) / Samples) * pixel,
                                  (y + (sy + 0.5) / Samples) * pixel};
                    const Colour c = Sample(p, pixel);
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            std::uint8_t* out = &pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            out[0] = a > 0 ? Byte(b / a) : 0;
            out[1] = a > 0 ? Byte(g / a) : 0;
            out[2] = a > 0 ? Byte(r / a) : 0;
            out[3] = Byte(a / (Samples * Samples));
        }
    }
    return pixels;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One picture as an icon file stores it: a bitmap header giving twice the
// height (colour rows, then mask rows), the colour rows bottom up, and a
// 1-bit mask, each mask row padded to 32 bits, set where fully transparent.
std::vector<std::uint8_t> IconImage(int size, const std::vector<std::uint8_t>& bgra) {
    std::vector<std::uint8_t> out;
    const int maskStride = ((size + 31) / 32) * 4;
    Put32(out, 40);
    Put32(out, static_cast<std::uint32_t>(size));
    Put32(out, static_cast<std::uint32_t>(size * 2));
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0); // uncompressed
    Put32(out, static_cast<std::uint32_t>(size * size * 4 + maskStride * size));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    for (int y = size - 1; y >= 0; --y) {
        const auto row = bgra.begin() + static_cast<std::ptrdiff_t>(y) * size * 4;
        out.insert(out.end(), row, row + size * 4);
    }
    for (int y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> mask(static_cast<std::size_t>(maskStride), 0);
        for (int x = 0; x < size; ++x) {
            if (bgra[(static_cast<std::size_t>(y) * size + x) * 4 + 3] == 0)
                mask[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        out.insert(out.end(), mask.begin(), mask.end());
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: icon_gen OUTPUT.ico\n";
        return 2;
    }
    std::vector<std::vector<std::uint8_t>> images;
    for (int size : Sizes)
        images.push_back(IconImage(size, Render(size)));

    std::vector<std::uint8_t> file;
    const std::size_t count = images.size();
    Put16(file, 0);
    Put16(file, 1); // icon
    Put16(file, static_cast<unsigned>(count));
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * count);
    for (std::size_t i = 0; i < count; ++i) {
        file.push_back(static_cast<std::uint8_t>(Sizes[i])); // 256 would be 0
        file.push_back(static_cast<std::uint8_t>(Sizes[i]));
        file.push_back(0); // no palette
        file.push_back(0);
        Put16(file, 1);  // planes
        Put16(file, 32); // bits per pixel
        Put32(file, static_cast<std::uint32_t>(images[i].size()));
        Put32(file, offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());

    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    if (!out) {
        std::cerr << "icon_gen: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
