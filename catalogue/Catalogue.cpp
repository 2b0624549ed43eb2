/*
 * Assembles the catalogue's parts on one tree box and resets the adjust mode when the knowledge
 * base changes. Each member is built from members declared before it, so their order in the class
 * must stay.
 */
#include "catalogue/Catalogue.h"

#include "catalogue/TreeBox.h"

Catalogue::Catalogue(TreeBox& treeBox, const ContextMenu& menu, DatabaseObjects& database,
                     StatusView& status, Prompts& prompts, ItemDisplay& display,
                     Reorganisation::StartEdit startEdit)
    : m_helper(treeBox), m_tree(m_helper, database, status),
      m_handlers(m_helper, m_tree, m_adjust, display),
      m_reorganisation(menu, m_helper, m_tree, m_adjust, database, status, prompts,
                       std::move(startEdit)) {
    // Called only after every member exists, because it takes the finished handlers.
    m_reorganisation.attach(m_handlers);
    // The lambda keeps this; Catalogue cannot be copied, so the pointer does not move.
    treeBox.setToolTips([this](int index) { return m_tree.itemToolTip(index); });
}

void Catalogue::knowledgeBaseChanged(bool opened) {
    // The adjust mode is turned off even when no knowledge base was opened.
    m_adjust.active = false;
    if (opened)
        m_tree.indexCatalogue();
}
