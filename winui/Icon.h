// TIcon: owns one icon picture.
#pragma once

#include "Handles.h"

class TIcon {
public:
    TIcon() = default;
    TIcon(const TIcon&) = delete;
    TIcon& operator=(const TIcon&) = delete;

    HICON Handle() const noexcept { return handle_.get(); }
    bool Empty() const noexcept { return !handle_; }

    // Takes ownership of the picture.
    void SetHandle(HICON icon) noexcept { handle_.reset(icon); }

    // Copies the source's picture; an empty source leaves this empty too.
    // Returns false when the copy could not be made.
    bool Assign(const TIcon& source);

    // Loads the picture of an icon resource nearest to the given size in
    // pixels. Returns false, and leaves the icon as it was, if there is none.
    bool LoadFromResource(HINSTANCE module, WORD id, int size);

private:
    UniqueIcon handle_;
};
