#pragma once

#include <QString>

// Shows a stored item (its ID as decimal text) on the view page.
class ItemDisplay {
public:
    virtual ~ItemDisplay() = default;
    virtual void showItem(const QString& id) = 0;
};
