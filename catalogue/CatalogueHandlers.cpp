/*
 * Reacts to the tree box's signals. Opening an item gives it open-book pictures and loads its
 * children on the first opening. Closing gives it closed-book pictures again. A selection goes to
 * the item display, or to the adjust handler while the adjust mode is on.
 */
#include "catalogue/CatalogueHandlers.h"

#include "catalogue/AdjustState.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/ItemKinds.h"
#include "catalogue/TreeBox.h"
#include "catalogue/TreeBoxHelper.h"
#include "interfaces/ItemDisplay.h"

CatalogueHandlers::CatalogueHandlers(TreeBoxHelper& helper, CatalogueTree& catalogue,
                                     AdjustState& adjust, ItemDisplay& display)
    : m_helper(helper), m_catalogue(catalogue), m_adjust(adjust), m_display(display) {
    TreeBox& box = m_helper.treeBox();
    // The box is the context object, so these connections end when the box is destroyed.
    QObject::connect(&box, &TreeBox::itemExpanding, &box,
                     [this](int index) { itemExpanding(index); });
    QObject::connect(&box, &TreeBox::itemCollapsing, &box,
                     [this](int index) { itemCollapsing(index); });
    QObject::connect(&box, &TreeBox::selectionChanged, &box, [this] { selectionChanged(); });
}

void CatalogueHandlers::setAdjustHandler(std::function<void()> handler) {
    m_adjustHandler = std::move(handler);
}

void CatalogueHandlers::itemExpanding(int index) {
    TreeBox& box = m_helper.treeBox();
    box.setItemImage(index, OpenDirectory);
    box.setSelectedImage(index, OpenDirectory);
    // The first child follows its parent at index + 1. It is the placeholder only if its value is
    // 0 and its text matches. Once it has been replaced by real children, later openings find a
    // real child and load nothing.
    if (box.itemValue(index + 1) == 0 && box.itemText(index + 1) == loadingPlaceholderText)
        m_catalogue.loadChildren(index);
}

void CatalogueHandlers::itemCollapsing(int index) {
    TreeBox& box = m_helper.treeBox();
    box.setItemImage(index, ClosedDirectory);
    box.setSelectedImage(index, ClosedDirectory);
}

void CatalogueHandlers::selectionChanged() {
    const TreeBox& box = m_helper.treeBox();
    const int current = box.currentItem();
    if (m_adjust.active) {
        // Only the user chooses a target: not the tree box while it is being
        // rebuilt, and not a cleared tree without a current item.
        if (current != -1 && !m_catalogue.isRebuilding() && m_adjustHandler)
            m_adjustHandler();
        return;
    }
    // The current item's ID is passed to the display as text.
    m_display.showItem(QString::number(box.itemValue(current)));
}
