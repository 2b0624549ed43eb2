/*
 * Builds the main window by hand at fixed design positions: the menus, the controls on their tab
 * controls and pages, a four-part status bar and the tab order. onCreated then hands the controls
 * to WindowComponents, KeptChangesCommands and ExchangeCommands. The window serves as the
 * StatusView for those parts and for KnowledgeBaseLife, whose knowledgeBaseChanged signal updates
 * the status bar, the catalogue and the draft keeper, in that order. The knowledge base is opened
 * once, at the first activation or just after the first show, whichever comes first. A close is
 * refused while editing; otherwise it stops background work, closes the connection and saves the
 * placement.
 */
#include "app/MainWindow.h"

#include "app/AboutPageFile.h"
#include "app/ApplicationContext.h"
#include "app/EditingRefusal.h"
#include "app/ExchangeCommands.h"
#include "app/KeptChangesCommands.h"
#include "app/Pictures.h"
#include "app/WindowComponents.h"
#include "app/WindowLayout.h"
#include "app/WindowPlacement.h"
#include "documents/HtmlView.h"
#include "look/DesignColours.h"
#include "resources/WebAddresses.h"
#include "resources/WelcomePage.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The client area the window is created with, centred on the screen.
constexpr QSize designClientArea(840, 478);
constexpr int statusBarHeight = 22;

// A tab control whose pages' controls are placed in the tab control's own
// coordinates, the tab strip included, as the design gives them.
class TabControl : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

    // Where the area of the pages begins inside the tab control.
    QPoint pageOrigin() const {
        // The style is asked where the tab contents begin. So the offset follows the strip's real
        // height under whatever style is in use.
        QStyleOptionTabWidgetFrame option;
        initStyleOption(&option);
        return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).topLeft();
    }

    QWidget* addPage(const QString& caption) {
        auto* page = new QWidget;
        addTab(page, caption);
        return page;
    }

    // Design positions are given in the tab control's coordinates, strip included, so the page
    // origin is subtracted. For example, if pages begin at (2, 24), the tree box's (8, 32) lands
    // at (6, 8) on its page.
    QRect onPage(int left, int top, int width, int height) const {
        return QRect(QPoint(left, top) - pageOrigin(), QSize(width, height));
    }
};

// Every control made here carries its design name as its object name and gets its design geometry.
// resizeEvent later passes the controls to applyLayout.
template <class Control>
Control* addControl(QWidget* parent, const char* name, const QRect& place) {
    auto* control = new Control(parent);
    control->setObjectName(QString::fromUtf8(name));
    control->setGeometry(place);
    return control;
}

// Screen readers and GUI drivers find the boxes by their design names; a
// label keeps its text as its name and carries the design name as its
// description instead.
void nameForAccessibility(QWidget* control) {
    control->setAccessibleName(control->objectName());
}

QLabel* addLabel(QWidget* parent, const char* name, const QRect& place, const char* text) {
    auto* label = addControl<QLabel>(parent, name, place);
    label->setText(QString::fromUtf8(text));
    label->setAccessibleDescription(label->objectName());
    return label;
}

QCheckBox* addCheckedBox(QWidget* parent, const char* name, const QRect& place, const char* text) {
    auto* box = addControl<QCheckBox>(parent, name, place);
    box->setText(QString::fromUtf8(text));
    // Each check box made through this helper starts checked, like the three search boxes and the
    // automatic <br/> box.
    box->setChecked(true);
    return box;
}

QPushButton* addButton(QWidget* parent, const char* name, const QRect& place, const char* text) {
    auto* button = addControl<QPushButton>(parent, name, place);
    button->setText(QString::fromUtf8(text));
    return button;
}

// The markup buttons show their caption in the style they insert, in a
// 12-pixel font of the default family.
QPushButton* addStyledButton(QWidget* parent, const char* name, const QRect& place,
                             const char* text, void (QFont::*style)(bool)) {
    auto* button = addButton(parent, name, place, text);
    QFont font = button->font();
    font.setPixelSize(12);
    (font.*style)(true);
    button->setFont(font);
    return button;
}

// A button that shows only a picture says in its tooltip what it does.
QPushButton* addPictureButton(QWidget* parent, const char* name, const QRect& place,
                              const QIcon& picture, const QString& toolTip) {
    auto* button = addControl<QPushButton>(parent, name, place);
    button->setIcon(picture);
    button->setToolTip(toolTip);
    // A 20-pixel icon inside the 24-pixel buttons placed on the code page.
    button->setIconSize(QSize(20, 20));
    nameForAccessibility(button);
    return button;
}

// Only the program turns the pages of a tab control without strip, and the
// Tab key passes over the strips of the others.
void keepFocusOffStrip(QTabWidget* tabs) {
    // Both the tab control and its bar are kept out of focus. Setting only one would still leave
    // the other in the Tab chain.
    tabs->setFocusPolicy(Qt::NoFocus);
    tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
}

} // namespace

MainWindow::MainWindow(ApplicationContext& context, Prompts& prompts)
    : m_context(context), m_prompts(prompts), m_life(context, prompts, *this) {
    // The window background is set from designColours through followPalette, not assigned only
    // once here.
    followPalette(this, [this] {
        QPalette background = palette();
        background.setColor(QPalette::Window, designColours().windowBackground);
        setPalette(background);
    });

    // Menus and controls come first, because the status bar, the tab order and connectMenus use
    // the pointers they fill in.
    createMenus();
    createControls();
    createStatusBar();
    setTabOrder();
    connectMenus();

    // The menu bar's height is added so that the area below it is designClientArea. The rectangle
    // is then centred on the available area of the window's screen.
    QRect design(QPoint(), designClientArea + QSize(0, menuBar()->sizeHint().height()));
    design.moveCenter(screen()->availableGeometry().center());
    setGeometry(design);

    // Last, because the components need every control, menu and status part in place.
    onCreated();
}

MainWindow::~MainWindow() = default;

void MainWindow::createMenus() {
    MainWindowMenus& m = m_menus;

    // 右键: never on the bar; the tree box opens it as a popup.
    m.contextMenu = createContextMenu(this);

    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    m.openKnowledgeBase = file->addAction(QStringLiteral("打开知识库(&O)"));
    file->addSeparator();
    m.newKnowledgeBase = file->addAction(QStringLiteral("新建知识库(&N)"));
    file->addSeparator();
    // Its text has no shortcut mark, so the item's accessible name is its text.
    m.restoreBackup = file->addAction(QStringLiteral("从备份恢复..."));
    m.restoreBackup->setObjectName(m.restoreBackup->text());
    file->addSeparator();
    m.exportWebsite = file->addAction(QStringLiteral("导出为网页..."));
    m.exportWebsite->setObjectName(m.exportWebsite->text());
    m.exportMarkdown = file->addAction(QStringLiteral("导出为 Markdown..."));
    m.exportMarkdown->setObjectName(m.exportMarkdown->text());
    m.printDocument = file->addAction(QStringLiteral("打印当前文档..."));
    m.printDocument->setObjectName(m.printDocument->text());
    m.importFolder = file->addAction(QStringLiteral("导入文件夹..."));
    m.importFolder->setObjectName(m.importFolder->text());

    QMenu* edit = menuBar()->addMenu(QStringLiteral("编辑(&E)"));
    m.addDocument = edit->addAction(QStringLiteral("添加文档"));
    m.addDirectory = edit->addAction(QStringLiteral("添加目录"));
    edit->addSeparator();
    m.trash = edit->addAction(QStringLiteral("回收站..."));
    m.trash->setObjectName(m.trash->text());
    m.versions = edit->addAction(QStringLiteral("历史版本..."));
    m.versions->setObjectName(m.versions->text());

    QMenu* window = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    m.staysOnTop = window->addAction(QStringLiteral("窗口置顶"));
    m.staysOnTop->setCheckable(true);

    QMenu* about = menuBar()->addMenu(QStringLiteral("关于(&G)"));
    m.aboutProgram = about->addAction(QStringLiteral("关于 岚笺学习机"));
    about->addSeparator();
    m.aboutMaker = about->addAction(QStringLiteral("关于 岚笺工作室"));
}

void MainWindow::createControls() {
    MainWindowControls& c = m_controls;
    auto* client = new QWidget;
    setCentralWidget(client);

    // 选择夹_左: the catalogue and the search.
    auto* leftTabs = addControl<TabControl>(client, "选择夹_左", QRect(8, 8, 232, 440));
    c.leftTabs = leftTabs;
    // The catalogue page comes first and the search page second, in the order their captions
    // appear on the strip.
    QWidget* cataloguePage = leftTabs->addPage(QStringLiteral("目录"));
    QWidget* searchPage = leftTabs->addPage(QStringLiteral("搜索"));
    keepFocusOffStrip(leftTabs);

    c.treeBox = addControl<QTreeWidget>(cataloguePage, "树型框", leftTabs->onPage(8, 32, 216, 352));
    c.treeBox->setHeaderHidden(true);

    c.searchBox =
        addControl<QLineEdit>(searchPage, "编辑框_搜索", leftTabs->onPage(8, 32, 216, 20));
    // The hint is the box's actual text, with a leading space, not a placeholder.
    c.searchBox->setText(QStringLiteral(" 搜索..."));
    c.searchTitles =
        addCheckedBox(searchPage, "选择框1", leftTabs->onPage(8, 56, 80, 24), "文档名称");
    c.searchKeys = addCheckedBox(searchPage, "选择框2", leftTabs->onPage(87, 56, 64, 24), "摘要");
    c.searchTexts =
        addCheckedBox(searchPage, "选择框3", leftTabs->onPage(152, 56, 72, 24), "文档内容");
    c.resultList = addControl<QListWidget>(searchPage, "列表框", leftTabs->onPage(8, 80, 216, 320));

    // 选择夹_右: a plain page container without strip or frame.
    c.rightPages = addControl<QStackedWidget>(client, "选择夹_右", QRect(246, 8, 592, 448));
    auto* viewPage = new QWidget;
    auto* editPage = new QWidget;
    c.rightPages->addWidget(viewPage);
    c.rightPages->addWidget(editPage);

    // Only a starting geometry; the browser sits on the view page at index 0 of rightPages.
    c.viewBrowser = addControl<HtmlView>(viewPage, "超文本浏览框", QRect(2, 1, 208, 192));

    c.nameLabel = addLabel(editPage, "标签1", QRect(1, 0, 80, 24), "文档名称:");
    c.nameBox = addControl<QLineEdit>(editPage, "编辑框_文档名称", QRect(nameBoxLeft, 2, 320, 20));
    c.parentLabel = addLabel(editPage, "标签2", QRect(384, 0, 80, 24), "隶属:");
    c.parentBox = addControl<QLineEdit>(editPage, "编辑框_隶属", QRect(416, 2, 120, 20));
    // Disabled, so the user cannot type into the parent box.
    c.parentBox->setEnabled(false);
    c.keyLabel = addLabel(editPage, "标签3", QRect(1, 24, 80, 24), "摘要:");
    c.keyBox = addControl<QLineEdit>(editPage, "编辑框_关键字", QRect(56, 26, 480, 20));
    auto* middleTabs =
        addControl<TabControl>(editPage, "选择夹_中", QRect(1, middleTabsTop, 584, 320));
    c.middleTabs = middleTabs;
    c.backButton = addButton(editPage, "按钮_返回", QRect(0, 381, 96, 40), "<< 返回");
    c.addButton = addButton(editPage, "按钮_添加", QRect(439, 381, 96, 40), "添加文档");

    // 选择夹_中: the markup toolbar with the code editor, and the preview.
    QWidget* codePage = middleTabs->addPage(QStringLiteral("代码"));
    QWidget* previewPage = middleTabs->addPage(QStringLiteral("预览"));
    keepFocusOffStrip(middleTabs);

    c.colourLabel = addLabel(codePage, "透明标签1", middleTabs->onPage(8, 32, 56, 16), "文本颜色:");
    c.colourPicker =
        addControl<QToolButton>(codePage, "颜色选择器", middleTabs->onPage(64, 27, 48, 24));
    nameForAccessibility(c.colourPicker);
    c.pictureButton = addPictureButton(codePage, "按钮_图片", middleTabs->onPage(120, 27, 24, 24),
                                       insertPicturePicture(), QStringLiteral("插入图片"));
    c.linkButton = addPictureButton(codePage, "按钮_链接", middleTabs->onPage(144, 27, 24, 24),
                                    insertLinkPicture(), QStringLiteral("插入链接"));
    c.attachmentButton =
        addPictureButton(codePage, "按钮_附件", middleTabs->onPage(168, 27, 24, 24),
                         insertAttachmentPicture(), QStringLiteral("插入附件"));
    c.headingBox = addControl<QComboBox>(codePage, "组合框1", middleTabs->onPage(200, 29, 72, 20));
    c.headingBox->addItems({QStringLiteral("字体大小"), QStringLiteral("h1"), QStringLiteral("h2"),
                            QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
                            QStringLiteral("h6")});
    // Index 0 is the "字体大小" caption entry, not one of the six heading levels after it.
    c.headingBox->setCurrentIndex(0);
    c.headingBox->view()->setMinimumHeight(160);
    c.underlineButton = addStyledButton(codePage, "按钮1", middleTabs->onPage(280, 27, 56, 24),
                                        "下划线", &QFont::setUnderline);
    c.strikeOutButton = addStyledButton(codePage, "按钮2", middleTabs->onPage(336, 27, 56, 24),
                                        "删除线", &QFont::setStrikeOut);
    c.boldButton = addStyledButton(codePage, "按钮3", middleTabs->onPage(392, 27, 40, 24), "加粗",
                                   &QFont::setBold);
    c.italicButton = addStyledButton(codePage, "按钮4", middleTabs->onPage(432, 27, 40, 24), "倾斜",
                                     &QFont::setItalic);
    c.autoBreakBox =
        addCheckedBox(codePage, "选择框_br", middleTabs->onPage(480, 28, 104, 24), "自动添加<br/>");
    c.codeBox =
        addControl<QPlainTextEdit>(codePage, "超级编辑框", middleTabs->onPage(7, 56, 536, 256));
    c.codeBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    c.codeBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab moves focus on instead of inserting a tab, so the chain in setTabOrder passes through
    // the code box.
    c.codeBox->setTabChangesFocus(true);

    c.previewBrowser =
        addControl<HtmlView>(previewPage, "超文本浏览框_预览", middleTabs->onPage(1, 21, 511, 259));

    // The labels are left out, since they keep their text as their accessible name.
    for (QWidget* box : std::initializer_list<QWidget*>{
             c.leftTabs, c.rightPages, c.middleTabs, c.treeBox, c.resultList, c.searchBox,
             c.nameBox, c.parentBox, c.keyBox, c.codeBox, c.viewBrowser, c.previewBrowser})
        nameForAccessibility(box);
}

void MainWindow::createStatusBar() {
    MainWindowControls& c = m_controls;
    auto* bar = new PartedStatusBar;
    setStatusBar(bar);
    c.statusBar = bar;
    c.statusBar->setObjectName(QStringLiteral("状态条"));
    c.statusBar->setSizeGripEnabled(false);
    c.statusBar->setFixedHeight(statusBarHeight);
    // Parts 0 and 2 are fixed captions. Part 1 holds the knowledge base name, written by
    // showKnowledgeBaseName, and part 3 holds messages, written by showStatus.
    const char* texts[] = {"当前知识库:", "", "当前状态:", ""};
    for (int part = 0; part < 4; ++part) {
        auto* label = new QLabel(QString::fromUtf8(texts[part]));
        label->setObjectName(QStringLiteral("状态条_%1").arg(part));
        label->setAccessibleDescription(label->objectName());
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        c.statusParts[part] = label;
    }
    bar->setParts(c.statusParts);
}

void MainWindow::setTabOrder() {
    const MainWindowControls& c = m_controls;
    QWidget* const order[] = {
        c.treeBox,         c.searchBox,       c.searchTitles, c.searchKeys,       c.searchTexts,
        c.resultList,      c.viewBrowser,     c.nameBox,      c.parentBox,        c.keyBox,
        c.colourPicker,    c.pictureButton,   c.linkButton,   c.attachmentButton, c.headingBox,
        c.underlineButton, c.strikeOutButton, c.boldButton,   c.italicButton,     c.autoBreakBox,
        c.codeBox,         c.previewBrowser,  c.backButton,   c.addButton};
    // Links each control to the next, starting at 1 so the pairs are (0,1), (1,2) and so on. The
    // 24 controls give 23 links, from the tree box to the 添加文档 button.
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainWindow::connectMenus() {
    // Connected before any open can happen; the first open waits for onFirstActivation.
    connect(&m_life, &KnowledgeBaseLife::knowledgeBaseChanged, this,
            &MainWindow::onKnowledgeBaseChanged);
    connect(m_menus.openKnowledgeBase, &QAction::triggered, this, &MainWindow::onOpenKnowledgeBase);
    connect(m_menus.newKnowledgeBase, &QAction::triggered, this, &MainWindow::onNewKnowledgeBase);
    connect(m_menus.restoreBackup, &QAction::triggered, this, &MainWindow::onRestoreBackup);
    // These lambdas dereference m_components, m_exchange and m_keptChanges. Those are made in
    // onCreated, which the constructor runs before any menu can be chosen.
    connect(m_menus.printDocument, &QAction::triggered, this,
            [this] { m_components->documentView().printShownDocument(m_prompts, *this); });
    connect(m_menus.exportWebsite, &QAction::triggered, this,
            [this] { m_exchange->exportWebsite(isEditing()); });
    connect(m_menus.exportMarkdown, &QAction::triggered, this,
            [this] { m_exchange->exportMarkdown(isEditing()); });
    connect(m_menus.importFolder, &QAction::triggered, this,
            [this] { m_exchange->importFolder(isEditing()); });
    connect(m_menus.trash, &QAction::triggered, this,
            [this] { m_keptChanges->openTrash(isEditing()); });
    connect(m_menus.versions, &QAction::triggered, this,
            [this] { m_keptChanges->openVersions(isEditing()); });
    connect(m_menus.staysOnTop, &QAction::triggered, this, &MainWindow::onStaysOnTop);
    connect(m_menus.aboutProgram, &QAction::triggered, this, &MainWindow::onAboutProgram);
    connect(m_menus.aboutMaker, &QAction::triggered, this, &MainWindow::onAboutMaker);
}

bool MainWindow::isEditing() const {
    return m_components->editSession().isEditing();
}

TreeBox& MainWindow::treeBox() const {
    return m_components->catalogue().treeBox();
}

QSize MainWindow::clientArea() const {
    return QSize(width(), height() - menuBar()->height());
}

void MainWindow::showStatus(const QString& text) {
    QLabel* messages = m_controls.statusParts[3];
    messages->setText(text);
    // Repainted at once so that a message shows even when a long operation follows without
    // returning to the event loop.
    messages->repaint();
}

void MainWindow::setBusy(bool busy) {
    // Qt stacks override cursors and each restore removes one, so every setBusy(true) needs its
    // own setBusy(false).
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void MainWindow::showKnowledgeBaseName(const QString& fileName) {
    m_controls.statusParts[1]->setText(fileName);
}

bool MainWindow::event(QEvent* event) {
    // Every activation calls onFirstActivation; m_activated lets only the first one open a
    // knowledge base.
    if (event->type() == QEvent::WindowActivate)
        onFirstActivation();
    return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window that is not activated when it appears (no window manager,
    // focus stealing prevention) opens its knowledge base all the same, as
    // soon as it is up.
    QTimer::singleShot(0, this, &MainWindow::onFirstActivation);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Each resize recomputes the layout from the area below the menu bar and applies it to every
    // control.
    applyLayout(m_controls, computeLayout(clientArea()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A refused close keeps both the window and the database open.
    if (refuseWhileEditing(isEditing(), *this)) {
        event->ignore();
        return;
    }
    // A backup in progress stops at its next step and leaves nothing behind.
    m_life.stopBackgroundWork();
    // The connection is closed only after the background work has stopped, so no job uses it
    // afterwards.
    m_context.database().connection.close();
    savePlacement(*this, m_context.settings());
    event->accept();
}

void MainWindow::onCreated() {
    setWindowTitle(QStringLiteral("岚笺学习机 v1.1"));
    // mkpath creates the data directory with any missing parents, and does nothing when it already
    // exists.
    QDir().mkpath(m_context.dataDirectory());
    // The welcome page's link leads to the about page when the build names
    // no home page.
    writeAboutPage(m_context);
    // The components give every control its behaviour; the view starts on
    // the welcome page.
    m_components = std::make_unique<WindowComponents>(m_controls, m_menus, m_context, m_prompts,
                                                      *this, m_urlOpener);
    // The components are made before the command objects, because those take the catalogue and
    // document view from them.
    m_components->documentView().showHtml(*m_controls.viewBrowser, welcomePage());
    m_keptChanges = std::make_unique<KeptChangesCommands>(m_context.database(), m_prompts, *this,
                                                          m_components->catalogue(),
                                                          m_components->documentView());
    m_exchange =
        std::make_unique<ExchangeCommands>(m_context, m_prompts, *this, m_components->catalogue(),
                                           [this] { return m_life.openPath(); });
    // The saved placement, when there is one, may replace the centred design geometry set in the
    // constructor.
    restorePlacement(*this, m_context.settings());
    // The flag and the checked menu item are restored together, so the menu shows the state the
    // window is in.
    if (m_context.settings().readFlag(staysOnTopKey)) {
        m_menus.staysOnTop->setChecked(true);
        setStaysOnTop(*this, true);
    }
}

void MainWindow::onFirstActivation() {
    if (m_activated)
        return;
    m_activated = true;
    // The window is painted before the knowledge base is opened.
    repaint();
    // A file given to the program takes the place of the one recorded in the settings.
    if (m_givenKnowledgeBase.isEmpty())
        m_life.openLastKnowledgeBase();
    else
        m_life.openGivenKnowledgeBase(m_givenKnowledgeBase);
}

void MainWindow::onKnowledgeBaseChanged(const OpenOutcome& outcome) {
    // After a failed open, the name part of the status bar keeps the previous file name.
    if (outcome.isOpen())
        showKnowledgeBaseName(fileNameOf(outcome.path));
    m_components->catalogue().knowledgeBaseChanged(outcome.isOpen());
    // After the catalogue, so that a resumed session finds it in place.
    m_components->draftKeeper().knowledgeBaseChanged(outcome.isOpen() ? outcome.path : QString());
}

void MainWindow::onOpenKnowledgeBase() {
    m_life.openChosenKnowledgeBase(isEditing());
}

void MainWindow::onNewKnowledgeBase() {
    m_life.newKnowledgeBase(isEditing());
}

void MainWindow::onRestoreBackup() {
    m_life.restoreFromBackup(isEditing());
}

void MainWindow::onStaysOnTop(bool checked) {
    setStaysOnTop(*this, checked);
    m_context.settings().writeFlag(staysOnTopKey, checked);
}

// The about page is written anew each time, so that it tells where the files
// are even when the page was removed meanwhile.
void MainWindow::onAboutProgram() {
    // writeAboutPage gives an empty path when there is no page to open; nothing is opened then.
    const QString page = writeAboutPage(m_context);
    if (!page.isEmpty())
        m_urlOpener.openUrl(QUrl::fromLocalFile(page));
}

void MainWindow::onAboutMaker() {
    // When no home page address is known, the about page is shown in its place.
    const QString home = homePageAddress();
    if (home.isEmpty())
        onAboutProgram();
    else
        m_urlOpener.openUrl(QUrl(home));
}
