// Whether every text of a form can be read whole: each label's and button's
// caption and each item of each drop-down list fits its control in the font
// the control really draws with, and every control lies inside the form's
// client area. Measured here with the plain text-extent call, not with the
// layer's own measuring, so a fault there shows. Captions are measured as
// drawn, an '&' marking the next letter; list items as they are, every '&'
// included.
#pragma once

#include "ClientRect.h"
#include "DrawnCaption.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace texts_fit {

// The class name in lower case, as the system may spell it either way.
inline std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    CharLowerA(name);
    return name;
}

inline LONG WidthIn(HWND control, const std::string& text) {
    HDC dc = GetDC(control);
    HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, previous);
    ReleaseDC(control, dc);
    return size.cx;
}

// A list draws its text this far in from the left edge of its text field,
// at 96 pixels per inch (the highlight of the selected item, and the text a
// pixel inside it): an item that fills the field exactly loses its last
// letter.
inline constexpr int ListTextInset = 2;

// A push button's caption stays clear of its 3-D frame and of the focus
// rectangle drawn one pixel inside it, on both sides.
inline int ButtonFrameRoom() {
    return 2 * (GetSystemMetrics(SM_CXEDGE) + 1);
}

inline int DpiOf(HWND window) {
    HDC dc = GetDC(window);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(window, dc);
    return dpi;
}

inline std::vector<std::string> ItemsOf(HWND list) {
    std::vector<std::string> items;
    const auto count = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        std::string text(static_cast<std::size_t>(SendMessageA(list, CB_GETLBTEXTLEN, i, 0)) + 1,
                         '\0');
        text.resize(static_cast<std::size_t>(
            SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
        items.push_back(text);
    }
    return items;
}

} // namespace texts_fit

// and that no two controls overlap. Counts the texts it checked, so a caller can tell that it saw
// them.
inline int ExpectTextsFit(HWND form) {
    using namespace texts_fit;
    RECT client{};
    GetClientRect(form, &client);
    int checked = 0;
    for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const RECT rect = ClientRectOf(child);
        const std::string kind = ClassOf(child);
        SCOPED_TRACE(kind);
        EXPECT_GE(rect.left, 0);
        EXPECT_LE(rect.right, client.right);
        for (HWND other = GetWindow(child, GW_HWNDNEXT); other;
             other = GetWindow(other, GW_HWNDNEXT)) {
            const RECT otherRect = ClientRectOf(other);
            RECT overlap{};
            EXPECT_FALSE(IntersectRect(&overlap, &rect, &otherRect))
                << "overlaps a " << ClassOf(other);
        }
        if (kind == "static" || kind == "button") {
            char caption[256] = {};
            GetWindowTextA(child, caption, sizeof caption);
            SCOPED_TRACE(caption);
            RECT inside{};
            GetClientRect(child, &inside);
            const int room = kind == "button" ? ButtonFrameRoom() : 0;
            EXPECT_GE(inside.right - room, WidthIn(child, AsDrawn(caption)))
                << "the caption is cut";
            ++checked;
        } else if (kind == "combobox") {
            COMBOBOXINFO info{};
            info.cbSize = sizeof info;
            EXPECT_TRUE(GetComboBoxInfo(child, &info));
            const int inset = MulDiv(ListTextInset, DpiOf(form), 96);
            for (const std::string& item : ItemsOf(child)) {
                SCOPED_TRACE(item);
                EXPECT_GE(info.rcItem.right - info.rcItem.left - inset, WidthIn(child, item))
                    << "the item is cut in the list's text field";
                ++checked;
            }
        }
    }
    return checked;
}
