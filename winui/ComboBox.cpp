#include "ComboBox.h"

#include "Dpi.h"

#include <commctrl.h>

namespace {

// Items the open list shows before it scrolls.
constexpr int DropDownCount = 8;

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

// The arrow button is as wide as a vertical scroll bar, and the frame an edge
// on each side: the system's own measure of the room a list's items leave
// (the documentation's example for CB_SETDROPPEDWIDTH), which Wine's lists
// have too.
int TComboBox::ChromeAt(int dpi) {
    return SystemMetricForDpi(SM_CXVSCROLL, dpi) + 2 * SystemMetricForDpi(SM_CXEDGE, dpi);
}

TLayoutItem TComboBox::LayoutItem() const {
    return ListItem(TComboBoxLayout{Bounds(), TabOrder()}, Items());
}

// The window of a drop-down list also holds the open list, which the place
// leaves out: as tall as its items in the font the window now has.
RECT TComboBox::WindowRectFor(const TPlace& place) const {
    RECT rect = TControl::WindowRectFor(place);
    const LRESULT itemHeight = SendMessageA(Handle(), CB_GETITEMHEIGHT, 0, 0);
    if (itemHeight > 0)
        rect.bottom += static_cast<LONG>(itemHeight) * DropDownCount + 2;
    return rect;
}
