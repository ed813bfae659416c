// A tool window with a card view beside its grid (the address book). Commands that change
// what the card shows (the options window) first send it back to the grid through
// btnBackClick().
#pragma once

namespace tessarin
{

class CardViewForm
{
public:
    virtual ~CardViewForm() = default;
    // Leaves the card view for the grid, as the window's Back button does.
    virtual void btnBackClick() = 0;
};

} // namespace tessarin
