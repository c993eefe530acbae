#include "Icon.h"

bool TIcon::Assign(const TIcon& source) {
    if (&source == this)
        return true;
    if (source.Empty()) {
        handle_.reset();
        return true;
    }
    HICON copy = CopyIcon(source.Handle());
    if (!copy)
        return false;
    handle_.reset(copy);
    return true;
}

bool TIcon::LoadFromResource(HINSTANCE module, WORD id, int size) {
    HICON loaded =
        static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
    if (!loaded)
        return false;
    handle_.reset(loaded);
    return true;
}
