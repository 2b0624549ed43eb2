#pragma once

#include <QString>

class TreeBox;

// The helper bound to one tree box for its whole life. It keeps no items:
// every operation reads the tree box afresh.
class TreeBoxHelper {
public:
    explicit TreeBoxHelper(TreeBox& treeBox) : m_treeBox(treeBox) {}

    TreeBox& treeBox() const { return m_treeBox; }

    // The text of the current item; empty when there is none.
    QString currentItemText() const;
    // Removes every child of the item at index, each with its subtree.
    void removeChildren(int index);

private:
    TreeBox& m_treeBox;
};
