// The program's resources as a program sees them: the icon at each size with
// its transparency, the version, and the manifest's common controls.
#include "WinApi.h"
#include "resource.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// Reads the icon, version strings and manifest's effect back from the running test executable,
// using the same Win32 calls a program would. The icon test runs once for each size and judges the
// picture by counting its pixels. The version lookup returns a marker text when something is
// absent, so a failed comparison shows what was wrong. The tests share no state and can run in any
// order.
struct TPixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

TPixels IconPixels(int size) {
    TPixels pixels;
    auto icon = static_cast<HICON>(LoadImageA(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_OSTRELLE), IMAGE_ICON, size, size, 0));
    // A failed load returns a 0 by 0 picture, which the size checks in the test then reject.
    if (!icon)
        return pixels;
    ICONINFO info{};
    GetIconInfo(icon, &info);
    BITMAPINFO header{};
    header.bmiHeader.biSize = sizeof header.bmiHeader;
    HDC screen = GetDC(nullptr);
    // With no buffer and a bit count of zero, this call only fills in the header with the bitmap's
    // dimensions; the second call copies the pixels.
    GetDIBits(screen, info.hbmColor, 0, 0, nullptr, &header, DIB_RGB_COLORS);
    pixels.width = header.bmiHeader.biWidth;
    // A negative height marks rows stored from the top down, so the row count is its magnitude.
    pixels.height = std::abs(header.bmiHeader.biHeight);
    // At 32 bits a pixel rows need no padding, so width times height values are exactly enough:
    // 256 for the 16-pixel icon.
    header.bmiHeader.biBitCount = 32;
    header.bmiHeader.biCompression = BI_RGB;
    pixels.argb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
    GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(pixels.height), pixels.argb.data(),
              &header, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
    return pixels;
}

class IconSizes : public ::testing::TestWithParam<int> {};

TEST_P(IconSizes, ThePictureHasItsOwnSizeAndRealTransparency) {
    const int size = GetParam();
    const TPixels pixels = IconPixels(size);
    ASSERT_EQ(pixels.width, size);
    ASSERT_EQ(pixels.height, size);
    std::size_t clear = 0, opaque = 0, green = 0;
    for (std::uint32_t p : pixels.argb) {
        // For example, 0xFF20A030 splits into alpha 255, red 32, green 160 and blue 48, and counts
        // as green because 160 is above both 72 and 88.
        const unsigned a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // Each comparison adds 0 or 1. Partly transparent pixels, as on smooth edges, count as
        // neither clear nor opaque.
        clear += a == 0;
        opaque += a == 255;
        green += a == 255 && g > r + 40 && g > b + 40;
    }
    // Transparent around the picture, an opaque picture, and mostly the arrow.
    EXPECT_GT(clear, pixels.argb.size() / 4);
    EXPECT_GT(opaque, pixels.argb.size() / 4);
    EXPECT_GT(green, opaque / 3);
}

INSTANTIATE_TEST_SUITE_P(Program, IconSizes, ::testing::Values(16, 20, 24, 32, 48, 64));

std::string VersionString(const char* name) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // The size is 0 if the file has no version resource, which leaves the block empty.
    std::vector<char> block(GetFileVersionInfoSizeA(path, &ignored));
    if (block.empty() ||
        !GetFileVersionInfoA(path, 0, static_cast<DWORD>(block.size()), block.data()))
        return "(no version resource)";
    char* value = nullptr;
    UINT length = 0;
    const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length))
        return "(missing)";
    // The value points into the block, so it is copied into the returned string before the block
    // is freed.
    return value;
}

TEST(Version, NamesTheProductAndItsVersion) {
    EXPECT_EQ(VersionString("ProductName"), "Ostrelle");
    EXPECT_EQ(VersionString("FileDescription"), "Ostrelle");
    EXPECT_EQ(VersionString("ProductVersion"), OSTRELLE_TEST_VERSION);
}

TEST(Manifest, BringsTheCommonControlsOfVersion6) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    // This only looks up a module that is already loaded and adds no reference, so there is
    // nothing to release.
    HMODULE comctl = GetModuleHandleA("comctl32.dll");
    ASSERT_NE(comctl, nullptr);
    // Version 6 lives in the side-by-side store, under the assembly's name;
    // without the manifest the one in the system folder is loaded.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(comctl, path, MAX_PATH);
    // The case of the path can vary, so it is lowered before the search.
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_NE(lower.find("microsoft.windows.common-controls_6595b64144ccf1df_6."),
              std::string::npos)
        << path;
}

} // namespace
