#include "Menu.h"

#include "Application.h"
#include "Handles.h"

void TMenuItem::Click() {
    if (OnClick)
        OnClick(this);
}

TMenuItem& TPopupMenu::Add(std::string caption) {
    return *items_.emplace_back(std::make_unique<TMenuItem>(std::move(caption)));
}

void TPopupMenu::Popup(int x, int y) {
    // Made afresh each time, so it always shows the items as they are now.
    UniqueMenu menu(CreatePopupMenu());
    if (!menu)
        return;
    // Command 0 means nothing was chosen, so item i has command i + 1.
    for (std::size_t i = 0; i < items_.size(); ++i)
        AppendMenuA(menu.get(), MF_STRING, i + 1, items_[i]->Caption().c_str());

    HWND owner = Application().Handle();
    const auto chosen = static_cast<std::size_t>(
        TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr));
    // The owner must see a message after the menu has gone, or the next time the
    // menu is shown from the notification area it may close at once.
    PostMessageA(owner, WM_NULL, 0, 0);

    if (chosen >= 1 && chosen <= items_.size())
        items_[chosen - 1]->Click();
}
