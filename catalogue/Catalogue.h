#pragma once

#include "catalogue/AdjustState.h"
#include "catalogue/CatalogueHandlers.h"
#include "catalogue/CatalogueTree.h"
#include "catalogue/Reorganisation.h"
#include "catalogue/TreeBoxHelper.h"

class ItemDisplay;

// The catalogue on one tree box: the helper bound to it, the adjust mode,
// the tree filled from the knowledge base, the tree box's handlers (the
// chosen item goes to display) and the reorganisation through the context
// menu, wired together as the window uses them. It lives no longer than the
// tree box.
class Catalogue {
public:
    Catalogue(TreeBox& treeBox, const ContextMenu& menu, DatabaseObjects& database,
              StatusView& status, Prompts& prompts, ItemDisplay& display,
              Reorganisation::StartEdit startEdit);
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    TreeBox& treeBox() const { return m_helper.treeBox(); }
    AdjustState& adjustState() { return m_adjust; }
    CatalogueTree& tree() { return m_tree; }
    Reorganisation& reorganisation() { return m_reorganisation; }

    // Another knowledge base has been opened or created, or an attempt left
    // none open: the adjust mode ends, since the marked ID belonged to the
    // previous one; with a knowledge base open, the catalogue is indexed
    // from the top level.
    void knowledgeBaseChanged(bool opened);

private:
    TreeBoxHelper m_helper;
    AdjustState m_adjust;
    CatalogueTree m_tree;
    CatalogueHandlers m_handlers;
    Reorganisation m_reorganisation;
};
