// TComboBox: a drop-down list to choose from; no typing.
#pragma once

#include "Control.h"

#include <string>
#include <vector>

class TComboBox : public TControl {
public:
    TComboBox(TForm& parent, const TComboBoxLayout& layout);

    void AddItem(const std::string& text);
    void Clear();
    std::vector<std::string> Items() const;
    int ItemCount() const;

    // The selected item's position, -1 when none is.
    int ItemIndex() const;
    // Selects an item; any position outside the list selects none.
    void SetItemIndex(int index);

    // The selected item's text; empty when none is selected.
    std::string Text() const;

    // The position of the first item equal to the text, ignoring letter case;
    // -1 when there is none.
    int FindExact(const std::string& text) const;

    // What a drop-down list has beside its text field at the density: its
    // frame on both sides and its arrow button.
    static int ChromeAt(int dpi);

protected:
    void Notify(WORD code) override;
    TLayoutItem LayoutItem() const override;
    RECT WindowRectFor(const TPlace& place) const override;

private:
    std::string Item(int index) const;
};
