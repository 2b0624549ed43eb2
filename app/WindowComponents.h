#pragma once

#include "catalogue/Catalogue.h"
#include "documents/DocumentView.h"
#include "documents/DraftKeeper.h"
#include "documents/EditSession.h"
#include "documents/LinkOpener.h"
#include "documents/MarkupToolbar.h"
#include "search/SearchPanel.h"

class ApplicationContext;
class Prompts;
class UrlOpener;
struct MainWindowControls;
struct MainWindowMenus;

// The subsystems' components bound to the main window's controls: the
// document view, the catalogue, the edit session with its markup toolbar,
// and the search panel. It also carries the small adapters through which
// they reach each other, so that no subsystem depends on the window.
class WindowComponents : private EditCatalogue,
                         private PreviewDisplay,
                         private SearchResultActions {
public:
    WindowComponents(const MainWindowControls& controls, const MainWindowMenus& menus,
                     ApplicationContext& context, Prompts& prompts, StatusView& status,
                     UrlOpener& urlOpener);
    WindowComponents(const WindowComponents&) = delete;
    WindowComponents& operator=(const WindowComponents&) = delete;

    DocumentView& documentView() { return m_documentView; }
    EditSession& editSession() { return m_editSession; }
    Catalogue& catalogue() { return m_catalogue; }
    DraftKeeper& draftKeeper() { return m_draftKeeper; }

private:
    // EditCatalogue: the tree box and the catalogue tree, for the session.
    int currentItem() const override;
    QString itemText(int index) const override;
    int itemValue(int index) const override;
    int parentItem(int index) const override;
    void indexCatalogue() override;
    void loadChildren(int index) override;
    // SearchResultActions: the view page and the session.
    void showFoundItem(const QString& id, const QString& keyword) override;
    bool isEditing() const override;
    void startModifySession(int id) override;
    // PreviewDisplay: the edit page's preview.
    void showPreview(const QString& html) override;

    const MainWindowControls& m_controls;
    LinkOpener m_linkOpener;
    DocumentView m_documentView;
    Catalogue m_catalogue;
    EditSession m_editSession;
    MarkupToolbar m_markupToolbar;
    SearchPanel m_searchPanel;
    // Ends before the session it keeps the drafts of.
    DraftKeeper m_draftKeeper;
};
