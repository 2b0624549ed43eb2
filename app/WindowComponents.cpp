/*
 * Builds the window's subsystems from the main window's controls and wires them together. The
 * anonymous helpers pick out of MainWindowControls the subset that each component drives. The
 * constructor then builds the components in member order, passing this object in its adapter roles
 * to the edit session, the markup toolbar and the search panel. Through it they reach the tree
 * box, the catalogue tree, the preview and the view page. The private overrides only forward each
 * call to the catalogue, the document view or the edit session.
 */
#include "app/WindowComponents.h"

#include "app/ApplicationContext.h"
#include "app/MainWindowControls.h"
#include "app/Pictures.h"
#include "catalogue/TreeBox.h"
#include "documents/FindBar.h"
#include "documents/HtmlView.h"

#include <QAction>
#include <QStackedWidget>

namespace {

// Maps the window's controls onto the edit page's fields, which carry the design names.
EditPage editPageOf(const MainWindowControls& c) {
    return {.编辑框_文档名称 = c.nameBox,
            .编辑框_隶属 = c.parentBox,
            .编辑框_关键字 = c.keyBox,
            .超级编辑框 = c.codeBox,
            .选择夹_中 = c.middleTabs,
            .选择夹_右 = c.rightPages,
            .按钮_添加 = c.addButton,
            .按钮_返回 = c.backButton};
}

MarkupControls markupControlsOf(const MainWindowControls& c) {
    return {.超级编辑框 = c.codeBox,
            .选择夹_中 = c.middleTabs,
            .按钮1 = c.underlineButton,
            .按钮2 = c.strikeOutButton,
            .按钮3 = c.boldButton,
            .按钮4 = c.italicButton,
            .按钮_图片 = c.pictureButton,
            .按钮_链接 = c.linkButton,
            .按钮_附件 = c.attachmentButton,
            .组合框1 = c.headingBox,
            .选择框_br = c.autoBreakBox,
            .颜色选择器 = c.colourPicker};
}

SearchControls searchControlsOf(const MainWindowControls& c) {
    return {.searchBox = c.searchBox,
            .titleColumn = c.searchTitles,
            .summaryColumn = c.searchKeys,
            .bodyColumn = c.searchTexts,
            .resultList = c.resultList};
}

} // namespace

// Members are built in their declared order, and the order matters. The document view comes before
// the catalogue and the edit session, which take it. The draft keeper comes last because it takes
// the session. The catalogue's lambda calls m_editSession, which is built after the catalogue, so
// it must not run before construction ends.
WindowComponents::WindowComponents(const MainWindowControls& controls, const MainWindowMenus& menus,
                                   ApplicationContext& context, Prompts& prompts,
                                   StatusView& status, UrlOpener& urlOpener)
    : m_controls(controls), m_linkOpener(urlOpener, status, prompts),
      m_documentView(context.runDirectory(), context.database().primaryRecordSet,
                     *controls.viewBrowser, &status),
      // The widget owns the tree box model; from here on the tree box is
      // driven through it alone.
      m_catalogue(*new TreeBox(*controls.treeBox, treeBoxPictures()), menus.contextMenu,
                  context.database(), status, prompts, m_documentView,
                  [this](EditMode mode) { m_editSession.startFromContextMenu(mode); }),
      m_editSession(editPageOf(controls), context.database(), *this, m_documentView, status,
                    prompts),
      m_markupToolbar(markupControlsOf(controls), context.runDirectory(), prompts, status, *this),
      m_searchPanel(searchControlsOf(controls), context.database(), status, *this),
      m_draftKeeper(m_editSession, *controls.rightPages->window(), context.dataDirectory(), status,
                    prompts) {
    // Links clicked in the view page and in the preview both go through the one link opener owned
    // here.
    controls.viewBrowser->setLinkOpener(&m_linkOpener);
    controls.previewBrowser->setLinkOpener(&m_linkOpener);
    // Owned by their boxes.
    new FindBar(*controls.viewBrowser);
    new FindBar(*controls.codeBox);
    // Passing m_editSession as the context object drops these connections when the session is
    // destroyed. Each menu item starts a session in its own mode.
    QObject::connect(menus.addDocument, &QAction::triggered, &m_editSession,
                     [this] { m_editSession.startFromEditMenu(EditMode::AddDocument); });
    QObject::connect(menus.addDirectory, &QAction::triggered, &m_editSession,
                     [this] { m_editSession.startFromEditMenu(EditMode::AddDirectory); });
}

// The tree box reads go to the tree box model that the constructor handed to the catalogue.
int WindowComponents::currentItem() const {
    return m_catalogue.treeBox().currentItem();
}

QString WindowComponents::itemText(int index) const {
    return m_catalogue.treeBox().itemText(index);
}

int WindowComponents::itemValue(int index) const {
    return m_catalogue.treeBox().itemValue(index);
}

int WindowComponents::parentItem(int index) const {
    return m_catalogue.treeBox().parentItem(index);
}

// Catalogue-building calls go to the catalogue's tree rather than to the tree box model.
void WindowComponents::indexCatalogue() {
    m_catalogue.tree().indexCatalogue();
}

void WindowComponents::loadChildren(int index) {
    m_catalogue.tree().loadChildren(index);
}

// A found item is shown on the view page by the document view, with its keyword passed on.
void WindowComponents::showFoundItem(const QString& id, const QString& keyword) {
    m_documentView.showFoundItem(id, keyword);
}

bool WindowComponents::isEditing() const {
    return m_editSession.isEditing();
}

// Starting from the result list uses the same session as the menus and the context menu; only the
// entry point differs.
void WindowComponents::startModifySession(int id) {
    m_editSession.startFromResultList(id);
}

// The preview is drawn into the edit page's browser, not the view page's, by the same document
// view that shows documents.
void WindowComponents::showPreview(const QString& html) {
    m_documentView.showHtml(*m_controls.previewBrowser, html);
}
