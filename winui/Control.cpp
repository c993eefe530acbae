#include "Control.h"

#include "Form.h"

#include <vector>

TControl::TControl(TForm& parent, const char* className, const char* text, DWORD style,
                   TBounds bounds, int tabOrder)
    : parent_(parent), bounds_(bounds), tabOrder_(tabOrder), id_(parent.AddControl(*this)) {
    try {
        // Made without a size: the form lays its controls out once they all exist.
        AttachHandle(CreateWindowExA(
            0, className, text, WS_CHILD | WS_VISIBLE | (tabOrder >= 0 ? WS_TABSTOP : 0) | style, 0,
            0, 0, 0, parent.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)),
            GetModuleHandleA(nullptr), nullptr));
    } catch (...) {
        parent_.RemoveControl(*this);
        throw;
    }
}

TControl::~TControl() {
    parent_.RemoveControl(*this);
}

RECT TControl::WindowRectFor(const TPlace& place) const {
    return RECT{place.Left, place.Top, place.Right, place.Bottom};
}

std::string TControl::WindowText() const {
    std::vector<char> text(static_cast<std::size_t>(GetWindowTextLengthA(Handle())) + 1);
    const int length = GetWindowTextA(Handle(), text.data(), static_cast<int>(text.size()));
    return std::string(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

void TControl::TextsChanged() {
    parent_.Relayout();
}

void TControl::FocusReceived() {
    parent_.FocusChanged(*this);
}

void TControl::Place(const TPlace& place, HFONT font) {
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    const RECT rect = WindowRectFor(place);
    SetWindowPos(Handle(), nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
