#include "ComboBox.h"

#include "Form.h"
#include "TextWidth.h"

#include <algorithm>

#include <commctrl.h>

namespace {

// Items the open list shows before it scrolls.
constexpr int DropDownCount = 8;

// Room for the inset at which the list draws its text, at 96 pixels per inch.
constexpr int DrawingInset = 4;

} // namespace

TComboBox::TComboBox(TForm& parent, const TComboBoxLayout& layout)
    : TControl(parent, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL, layout.Bounds,
               layout.TabOrder) {
    SendMessageA(Handle(), CB_SETMINVISIBLE, DropDownCount, 0);
}

void TComboBox::AddItem(const std::string& text) {
    SendMessageA(Handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    TextsChanged();
}

void TComboBox::Clear() {
    SendMessageA(Handle(), CB_RESETCONTENT, 0, 0);
}

int TComboBox::ItemCount() const {
    const LRESULT count = SendMessageA(Handle(), CB_GETCOUNT, 0, 0);
    return count > 0 ? static_cast<int>(count) : 0;
}

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> items;
    for (int i = 0, count = ItemCount(); i < count; ++i)
        items.push_back(Item(i));
    return items;
}

int TComboBox::ItemIndex() const {
    return static_cast<int>(SendMessageA(Handle(), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
    if (index < 0 || index >= ItemCount())
        index = -1;
    SendMessageA(Handle(), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string TComboBox::Text() const {
    return Item(ItemIndex());
}

int TComboBox::FindExact(const std::string& text) const {
    // Searching from -1 covers the whole list, starting with the first item.
    const LRESULT found = SendMessageA(Handle(), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text.c_str()));
    return found == CB_ERR ? -1 : static_cast<int>(found);
}

std::string TComboBox::Item(int index) const {
    const LRESULT length = SendMessageA(Handle(), CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (index < 0 || length == CB_ERR)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied = SendMessageA(Handle(), CB_GETLBTEXT, static_cast<WPARAM>(index),
                                        reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

void TComboBox::Notify(WORD code) {
    if (code == CBN_SETFOCUS)
        FocusReceived();
}

// The window of a drop-down list also holds the open list, which the stored
// height leaves out. A list too narrow for an item in the form's font grows
// to the right until its text field, the window less the frame and the arrow
// button (measured on the window, which has them at the form's density),
// holds the widest item, and a little more: the list draws its text a pixel
// or two in from the field's edge, which would clip the last letter of an
// item that fills the field exactly. Items are measured as they are: a list
// draws an '&' as itself. A list whose stored width suffices is left as
// stored. Asked at another density than the one it was placed at (the form
// working out its size there), the frame and button measured now are scaled
// to it.
RECT TComboBox::PlacedRect() const {
    RECT rect = TControl::PlacedRect();
    RECT window{};
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    if (GetWindowRect(Handle(), &window) && GetComboBoxInfo(Handle(), &info)) {
        LONG chrome = (window.right - window.left) - (info.rcItem.right - info.rcItem.left);
        if (PlacedDpi() > 0 && PlacedDpi() != Parent().Dpi())
            chrome = MulDiv(chrome, Parent().Dpi(), PlacedDpi());
        int widest = 0;
        for (const std::string& item : Items())
            widest = std::max(widest, LiteralTextWidth(Parent().Font(), item));
        const LONG needed = widest + chrome;
        if (widest > 0 && needed > rect.right - rect.left)
            rect.right = rect.left + needed + Parent().Scale(DrawingInset);
    }
    const LRESULT itemHeight = SendMessageA(Handle(), CB_GETITEMHEIGHT, 0, 0);
    if (itemHeight > 0)
        rect.bottom += static_cast<LONG>(itemHeight) * DropDownCount + 2;
    return rect;
}
