// TPopupMenu and TMenuItem: a menu shown at a point of the screen, such as
// the cursor.
#pragma once

#include "NotifyEvent.h"

#include <memory>
#include <string>
#include <vector>

class TMenuItem {
public:
    explicit TMenuItem(std::string caption) : caption_(std::move(caption)) {}

    const std::string& Caption() const noexcept { return caption_; }

    // Called with this item as the sender when it is chosen.
    TNotifyEvent OnClick;

    // Does what choosing the item does.
    void Click();

private:
    std::string caption_;
};

class TPopupMenu {
public:
    // Appends an item, which the menu keeps.
    TMenuItem& Add(std::string caption);
    std::size_t Count() const noexcept { return items_.size(); }
    TMenuItem& Item(std::size_t index) const { return *items_.at(index); }

    // Shows the menu at a point of the screen, owned by the application window,
    // and returns when it has closed, after the chosen item's OnClick has run.
    // The owner should be the foreground window, or a click elsewhere will
    // not close the menu.
    void Popup(int x, int y);

private:
    std::vector<std::unique_ptr<TMenuItem>> items_;
};
