#include "Control.h"

#include "Form.h"

#include <vector>

TControl::TControl(TForm& parent, const char* className, const char* text, DWORD style,
                   TBounds bounds, int tabOrder)
    : parent_(parent), bounds_(bounds), tabOrder_(tabOrder), id_(parent.AddControl(*this)) {
    try {
        // Made without a size: the form places its controls once they all exist.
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

// The edges are scaled, not the sizes, so that controls whose edges line up
// in the layout still line up after rounding.
RECT TControl::PlacedRect() const {
    return RECT{parent_.Scale(bounds_.Left) + parent_.shift_, parent_.Scale(bounds_.Top),
                parent_.Scale(bounds_.Left + bounds_.Width) + parent_.shift_,
                parent_.Scale(bounds_.Top + bounds_.Height)};
}

std::string TControl::WindowText() const {
    std::vector<char> text(static_cast<std::size_t>(GetWindowTextLengthA(Handle())) + 1);
    const int length = GetWindowTextA(Handle(), text.data(), static_cast<int>(text.size()));
    return std::string(text.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

void TControl::TextsChanged() {
    parent_.PlaceControls();
}

void TControl::FocusReceived() {
    parent_.FocusChanged(*this);
}

void TControl::Place() {
    SendMessageA(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(parent_.Font()), TRUE);
    const RECT rect = PlacedRect();
    SetWindowPos(Handle(), nullptr, rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    placedDpi_ = parent_.Dpi();
}
