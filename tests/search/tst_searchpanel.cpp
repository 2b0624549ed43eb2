/*
 * Drives SearchPanel through real widgets the way a user does: clicks into the search box, typed
 * keys, Enter, clicks on result entries and focus changes. What the panel reports is recorded
 * through RecordingStatus and RecordingActions. For each test, init builds a new temporary
 * directory, database objects, page, recorders and panel, then gives the focus to another box;
 * cleanup destroys the panel before the page and database it was built on. Tests that search first
 * open a knowledge base file, add documents whose IDs count up from 1, choose columns and call
 * search(). search() also checks that every status message arrives while the status is marked
 * busy. Results are read back as the shown text plus the ID stored under entryValueRole.
 */
#include "search/SearchPanel.h"
#include "store/DatabaseObjects.h"
#include "store/ItemRecords.h"
#include "store/Statements.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/TestKnowledgeBases.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// Records each call the panel makes for a found entry, in order, so tests can compare whole lists;
// tests set editing to make isEditing report an edit in progress.
class RecordingActions : public SearchResultActions {
public:
    void showFoundItem(const QString& id, const QString& keyword) override {
        shownItems.append(id);
        shownKeywords.append(keyword);
    }
    bool isEditing() const override { return editing; }
    void startModifySession(int id) override { modifySessions.append(id); }

    QStringList shownItems;
    QStringList shownKeywords; // the keyword each was found by
    QList<int> modifySessions;
    bool editing = false;
};

// One result row: the shown text and the value under entryValueRole read as an int, where -1 marks
// the no-result entry.
struct Entry {
    QString text;
    int value;
    bool operator==(const Entry&) const = default;
};

// The search page as the window lays it out, with something else to take the
// focus from the search box.
struct SearchPage {
    QWidget window;
    QLineEdit* otherBox = new QLineEdit(&window);
    // The box starts with the placeholder, leading space included; the panel shows and clears it
    // as the focus moves.
    QLineEdit* searchBox = new QLineEdit(QStringLiteral(" 搜索..."), &window);
    QCheckBox* titleColumn = new QCheckBox(QStringLiteral("文档名称"), &window);
    QCheckBox* summaryColumn = new QCheckBox(QStringLiteral("摘要"), &window);
    QCheckBox* bodyColumn = new QCheckBox(QStringLiteral("文档内容"), &window);
    QListWidget* resultList = new QListWidget(&window);

    SearchPage() {
        auto* layout = new QVBoxLayout(&window);
        // otherBox is there so tests can move the focus away from the search box and back again.
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 otherBox, searchBox, titleColumn, summaryColumn, bodyColumn, resultList})
            layout->addWidget(widget);
        // All three columns start chosen, so tests that never call chooseColumns search all of
        // them.
        for (QCheckBox* column : {titleColumn, summaryColumn, bodyColumn})
            column->setChecked(true);
        // A fixed size keeps the entries inside the viewport, so clicks at their centres land on
        // them.
        window.resize(240, 440);
    }

    SearchControls controls() const {
        return {searchBox, titleColumn, summaryColumn, bodyColumn, resultList};
    }

    void chooseColumns(bool title, bool summary, bool body) {
        titleColumn->setChecked(title);
        summaryColumn->setChecked(summary);
        bodyColumn->setChecked(body);
    }

    // Reads the list in display order; toInt turns the stored ID into the number the tests
    // compare.
    QList<Entry> entries() const {
        QList<Entry> result;
        for (int row = 0; row < resultList->count(); ++row) {
            const QListWidgetItem* item = resultList->item(row);
            result.append({item->text(), item->data(SearchPanel::entryValueRole).toInt()});
        }
        return result;
    }

    // Centre of the entry's rectangle in viewport coordinates, which is where clickEntry sends the
    // mouse.
    QPoint entryCentre(int row) const {
        return resultList->visualItemRect(resultList->item(row)).center();
    }
    void clickEntry(int row, Qt::MouseButton button) {
        QTest::mouseClick(resultList->viewport(), button, {}, entryCentre(row));
    }
};

// Types text key by key; QTest::keyClicks takes Latin-1 only.
void typeText(QWidget* widget, const QString& text) {
    // Each character goes as its own key event with no key code, so the box receives CJK text the
    // way typed input arrives.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

// Text colours the panel gives the box: black for a keyword, middle grey for the placeholder.
const QColor black(0, 0, 0);
const QColor middleGrey(128, 128, 128);

} // namespace

class SearchPanelTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noColumnChosenRunsNoStatement();
    void titleOnlyListsEveryReturnedRow();
    void bodyOnlyDropsKeywordsInsideTags();
    void contentFilterFoldsCapitals();
    void emptyKeyword_data();
    void emptyKeyword();
    void patternCharactersAndApostrophes_data();
    void patternCharactersAndApostrophes();
    void searchWithoutKnowledgeBase();
    void sameNamesOpenTheirOwnItems();
    void rightButtonActsOnTheSelectedEntry();
    void rightButtonWhileEditingIsRefused();
    void entriesThatShowNothing();
    void refillingRaisesNoSelection();
    void everyClickShowsItsEntry();
    void focusChangesDiscardTheKeyword();
    void onlyTheUsersFocusClearsThePlaceholder_data();
    void onlyTheUsersFocusClearsThePlaceholder();
    void firstInputClearsThePlaceholder_data();
    void firstInputClearsThePlaceholder();
    void enterSearchesTheShownPlaceholder();

private:
    void openKnowledgeBase();
    void addDocument(const QString& name, const QString& summary, const QString& body);
    void search(const QString& keyword);

    std::unique_ptr<QTemporaryDir> m_directory;
    std::unique_ptr<DatabaseObjects> m_database;
    std::unique_ptr<SearchPage> m_page;
    std::unique_ptr<RecordingStatus> m_status;
    std::unique_ptr<RecordingActions> m_actions;
    std::unique_ptr<SearchPanel> m_panel;
};

// Everything is made new for each test, so recorded calls, messages and documents never carry over
// between tests.
void SearchPanelTest::init() {
    m_directory = std::make_unique<QTemporaryDir>();
    QVERIFY(m_directory->isValid());
    m_database = std::make_unique<DatabaseObjects>();
    m_page = std::make_unique<SearchPage>();
    m_status = std::make_unique<RecordingStatus>();
    m_actions = std::make_unique<RecordingActions>();
    m_panel = std::make_unique<SearchPanel>(m_page->controls(), *m_database, *m_status, *m_actions);
    m_page->window.show();
    m_page->window.activateWindow();
    // Clicks and focus changes in the tests only reach the widgets once the window is active;
    // after that the focus starts away from the search box.
    QVERIFY(QTest::qWaitForWindowActive(&m_page->window));
    m_page->otherBox->setFocus();
}

void SearchPanelTest::cleanup() {
    // The panel is reset first, before the page and the database objects it was built on.
    m_panel.reset();
    m_page.reset();
    m_database.reset();
    m_directory.reset();
}

void SearchPanelTest::openKnowledgeBase() {
    // The file name holds a space and non-ASCII characters.
    const QString path = m_directory->filePath(QStringLiteral("搜索 知识库.db"));
    QVERIFY(createKnowledgeBaseFile(path));
    QVERIFY(m_database->connection.open(path, QString()));
}

void SearchPanelTest::addDocument(const QString& name, const QString& summary,
                                  const QString& body) {
    // The leading :: calls the free addDocument from the store headers rather than this member.
    QVERIFY(::addDocument(*m_database, QStringLiteral("0"), name, summary, body));
}

// Clicks into the search box, types the keyword and presses Enter, as the
// user does.
void SearchPanelTest::search(const QString& keyword) {
    // Moving the focus away first makes the click a new focus-in, which clears the placeholder
    // before typing.
    m_page->otherBox->setFocus();
    QTest::mouseClick(m_page->searchBox, Qt::LeftButton);
    QVERIFY(m_page->searchBox->hasFocus());
    typeText(m_page->searchBox, keyword);
    // Confirms the box holds exactly the keyword, with no placeholder left in front of it.
    QCOMPARE(m_page->searchBox->text(), keyword);
    *m_status = RecordingStatus();
    QTest::keyClick(m_page->searchBox, Qt::Key_Return);
    // Every busy mark the search raised was lowered again, and each message was shown while at
    // least one was raised.
    QCOMPARE(m_status->busyDepth, 0);
    for (qsizetype i = 0; i < m_status->messages.size(); ++i)
        QVERIFY2(m_status->busyDepthAtMessage[i] > 0, qPrintable(m_status->messages[i]));
}

void SearchPanelTest::noColumnChosenRunsNoStatement() {
    openKnowledgeBase();
    addDocument(QStringLiteral("笔记"), QString(), QStringLiteral("笔记正文"));
    search(QStringLiteral("笔记"));
    QCOMPARE(m_page->entries(), QList<Entry>({{QStringLiteral("笔记"), 1}}));

    m_page->chooseColumns(false, false, false);
    // statementCount counts the statements run on the connection; it must not change when no
    // column is chosen.
    const quint64 statementsBefore = m_database->connection.statementCount();
    search(QStringLiteral("笔记"));
    // Only the starting message and the request to choose a column appear, and the list left by
    // the earlier search is emptied.
    QCOMPARE(m_status->messages, QStringList({"正在搜索...", "请勾选至少一个搜索项"}));
    QVERIFY(m_page->entries().isEmpty());
    QCOMPARE(m_database->connection.statementCount(), statementsBefore);
}

void SearchPanelTest::titleOnlyListsEveryReturnedRow() {
    openKnowledgeBase();
    addDocument(QStringLiteral("图片说明"), QString(), QStringLiteral("<img src=\"a.png\">"));
    addDocument(QStringLiteral("无关"), QString(), QStringLiteral("图片"));
    addDocument(QStringLiteral("图片"), QString(), QString());
    m_page->chooseColumns(true, false, false);
    search(QStringLiteral("图片"));
    // With the title alone, rows are listed as the statement returns them: the second document
    // matches only in its body and is absent, and the first is kept even though its body is a tag.
    QCOMPARE(m_page->entries(),
             QList<Entry>({{QStringLiteral("图片说明"), 1}, {QStringLiteral("图片"), 3}}));
    // The middle message gives the statement's row count and the last one the count left after
    // filtering; here both are 2.
    QCOMPARE(m_status->messages, QStringList({"正在搜索...", "共找到 2 条记录，正在分析重组...",
                                              "搜索完毕，共找到 2 条记录"}));
}

void SearchPanelTest::bodyOnlyDropsKeywordsInsideTags() {
    openKnowledgeBase();
    addDocument(QStringLiteral("甲"), QString(), QStringLiteral("<img src=\"photo.png\">看图"));
    addDocument(QStringLiteral("乙"), QString(), QStringLiteral("<b>photo</b> 说明"));
    addDocument(QStringLiteral("photo 丙"), QStringLiteral("photo"), QStringLiteral("无"));
    addDocument(QStringLiteral("丁 photo"), QString(), QStringLiteral("<a href=\"photo\">x</a>"));
    addDocument(QStringLiteral("戊"), QStringLiteral("photo"), QStringLiteral("<i photo>"));
    m_page->chooseColumns(false, false, true);
    search(QStringLiteral("photo"));
    // The four rows whose body holds the keyword reach the filter, so the third document, with it
    // only in title and summary, never does; of those four, only the first is dropped, as its
    // single match is inside a tag attribute.
    QCOMPARE(m_page->entries(), QList<Entry>({{QStringLiteral("乙"), 2},
                                              {QStringLiteral("丁 photo"), 4},
                                              {QStringLiteral("戊"), 5}}));
    QCOMPARE(m_status->messages, QStringList({"正在搜索...", "共找到 4 条记录，正在分析重组...",
                                              "搜索完毕，共找到 3 条记录"}));
}

void SearchPanelTest::contentFilterFoldsCapitals() {
    openKnowledgeBase();
    // The statement finds the row through the tag; the filter must find the
    // capitals in the text.
    addDocument(QStringLiteral("框架"), QString(), QStringLiteral("<img src=\"qt.png\">学习 QT"));
    // This row matches only inside the tag and is dropped once the filter compares the text
    // regardless of case.
    addDocument(QStringLiteral("图标"), QString(), QStringLiteral("<img src=\"qt.png\">"));
    m_page->chooseColumns(false, false, true);
    // A lower-case keyword against the capitals QT in the body.
    search(QStringLiteral("qt"));
    QCOMPARE(m_page->entries(), QList<Entry>({{QStringLiteral("框架"), 1}}));
    QCOMPARE(m_status->messages.last(), QStringLiteral("搜索完毕，共找到 1 条记录"));
}

void SearchPanelTest::emptyKeyword_data() {
    QTest::addColumn<bool>("bodyChosen");
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("finalMessage");
    // With the body chosen, the filter drops a row whose body is only tags, even for an empty
    // keyword.
    QTest::newRow("content filter")
        << true << QList<Entry>({{QStringLiteral("有内容"), 2}}) << "搜索完毕，共找到 1 条记录";
    // Without the body nothing is filtered, so both rows are listed, one of them with an empty
    // name.
    QTest::newRow("no content filter")
        << false << QList<Entry>({{QString(), 1}, {QStringLiteral("有内容"), 2}})
        << "搜索完毕，共找到 2 条记录";
}

void SearchPanelTest::emptyKeyword() {
    QFETCH(bool, bodyChosen);
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, finalMessage);
    openKnowledgeBase();
    // The first document has no name and nothing but tags in its body.
    addDocument(QString(), QString(), QStringLiteral("<br/><hr>"));
    addDocument(QStringLiteral("有内容"), QString(), QString());
    m_page->chooseColumns(true, true, bodyChosen);
    search(QString());
    QCOMPARE(m_page->entries(), entries);
    QCOMPARE(m_status->messages,
             QStringList({"正在搜索...", "共找到 2 条记录，正在分析重组...", finalMessage}));
}

void SearchPanelTest::patternCharactersAndApostrophes_data() {
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<bool>("bodyChosen");
    QTest::addColumn<QList<Entry>>("entries");
    const Entry percent{QStringLiteral("100%纯"), 1};
    const Entry anyPercent{QStringLiteral("100x纯"), 2};
    const Entry underscore{QStringLiteral("a_c"), 3};
    const Entry anyUnderscore{QStringLiteral("abc"), 4};
    const Entry apostrophe{QStringLiteral("it's"), 5};
    // With the body chosen the filter takes % literally, so only the exact name is kept; the
    // statement alone treats it as LIKE's wildcard for any run and also finds the x variant.
    QTest::newRow("% filtered") << "100%纯" << true << QList<Entry>({percent});
    QTest::newRow("% as pattern") << "100%纯" << false << QList<Entry>({percent, anyPercent});
    // The same for _, which LIKE reads as any single character, so abc also matches a_c without
    // the filter.
    QTest::newRow("_ filtered") << "a_c" << true << QList<Entry>({underscore});
    QTest::newRow("_ as pattern") << "a_c" << false << QList<Entry>({underscore, anyUnderscore});
    // The apostrophe has to reach the statement quoted: it matches only it's, never its, with or
    // without the filter.
    QTest::newRow("apostrophe filtered") << "t's" << true << QList<Entry>({apostrophe});
    QTest::newRow("apostrophe") << "t's" << false << QList<Entry>({apostrophe});
}

void SearchPanelTest::patternCharactersAndApostrophes() {
    QFETCH(QString, keyword);
    QFETCH(bool, bodyChosen);
    QFETCH(QList<Entry>, entries);
    openKnowledgeBase();
    // Each document's name is also its body, so title-only and title-plus-body searches look at
    // the same text.
    for (const QString& name : QStringList{"100%纯", "100x纯", "a_c", "abc", "it's", "its"})
        addDocument(name, QString(), name);
    m_page->chooseColumns(true, false, bodyChosen);
    search(keyword);
    QCOMPARE(m_page->entries(), entries);
}

void SearchPanelTest::searchWithoutKnowledgeBase() {
    // No knowledge base is open, so the list gets the single no-result entry with value -1.
    search(QStringLiteral("任何"));
    QCOMPARE(m_page->entries(), QList<Entry>({{SearchPanel::noResultText, -1}}));
    QCOMPARE(m_status->messages, QStringList({"正在搜索...", "搜索完毕，未搜索到相关资料"}));
}

void SearchPanelTest::sameNamesOpenTheirOwnItems() {
    openKnowledgeBase();
    addDocument(QStringLiteral("同名"), QString(), QStringLiteral("一"));
    addDocument(QStringLiteral("同名"), QString(), QStringLiteral("二"));
    search(QStringLiteral("同名"));
    QCOMPARE(m_page->entries(),
             QList<Entry>({{QStringLiteral("同名"), 1}, {QStringLiteral("同名"), 2}}));
    // Entries with equal names are told apart by the ID stored on each, not by their text.
    m_page->clickEntry(1, Qt::LeftButton);
    m_page->clickEntry(0, Qt::LeftButton);
    QCOMPARE(m_actions->shownItems, QStringList({"2", "1"}));
    // The keyword of the search that listed them, also when the box holds
    // another text by now.
    m_page->searchBox->setText(QStringLiteral("别的"));
    // The keyword passed on is the one from the search that filled the list, not the box's current
    // text.
    m_page->clickEntry(1, Qt::LeftButton);
    QCOMPARE(m_actions->shownKeywords, QStringList({"同名", "同名", "同名"}));
}

void SearchPanelTest::rightButtonActsOnTheSelectedEntry() {
    openKnowledgeBase();
    addDocument(QStringLiteral("第一"), QString(), QStringLiteral("文"));
    addDocument(QStringLiteral("第二"), QString(), QStringLiteral("文"));
    search(QStringLiteral("文"));
    // Reaching the list by keyboard gives an entry the focus, not the selection.
    m_page->resultList->setFocus(Qt::TabFocusReason);
    // The list has a current entry but no selection, so the right button does nothing and nothing
    // is shown.
    m_page->clickEntry(0, Qt::RightButton);
    QVERIFY(m_actions->modifySessions.isEmpty());
    QVERIFY(m_actions->shownItems.isEmpty());

    m_page->clickEntry(1, Qt::LeftButton);
    // The right button acts on the selected entry, ID 2, not on the one under the pointer, and the
    // selection stays where it was.
    m_page->clickEntry(0, Qt::RightButton);
    QCOMPARE(m_actions->modifySessions, QList<int>({2}));
    QCOMPARE(m_page->resultList->selectedItems(), {m_page->resultList->item(1)});
}

void SearchPanelTest::rightButtonWhileEditingIsRefused() {
    openKnowledgeBase();
    addDocument(QStringLiteral("正在编辑"), QString(), QStringLiteral("文"));
    search(QStringLiteral("文"));
    m_page->clickEntry(0, Qt::LeftButton);
    // isEditing now returns true, so the panel refuses the modify session and reports it on the
    // status instead.
    m_actions->editing = true;
    m_status->messages.clear();
    m_page->clickEntry(0, Qt::RightButton);
    QVERIFY(m_actions->modifySessions.isEmpty());
    QCOMPARE(m_status->messages, QStringList({"你目前正处于编辑模式，请先保存或退出"}));
}

void SearchPanelTest::entriesThatShowNothing() {
    // With no knowledge base the only entry is the no-result one, and clicking it shows nothing.
    search(QStringLiteral("无"));
    m_page->clickEntry(0, Qt::LeftButton);
    QVERIFY(m_actions->shownItems.isEmpty());

    openKnowledgeBase();
    // A real document named like the no-result text, with value 1, and another with an empty name.
    addDocument(SearchPanel::noResultText, QString(), QStringLiteral("同一个词"));
    addDocument(QString(), QString(), QStringLiteral("同一个词"));
    search(QStringLiteral("同一个词"));
    QCOMPARE(m_page->entries(), QList<Entry>({{SearchPanel::noResultText, 1}, {QString(), 2}}));
    m_page->clickEntry(0, Qt::LeftButton);
    m_page->clickEntry(1, Qt::LeftButton);
    // Left clicks on either show nothing: an entry whose text is the no-result text or empty opens
    // no item, whatever its ID.
    QVERIFY(m_actions->shownItems.isEmpty());
    m_page->clickEntry(1, Qt::RightButton);
    // The right button still starts a modify session for the empty-named row, which the left click
    // selected.
    QCOMPARE(m_actions->modifySessions, QList<int>({2}));
}

void SearchPanelTest::refillingRaisesNoSelection() {
    openKnowledgeBase();
    addDocument(QStringLiteral("条目"), QString(), QStringLiteral("文"));
    search(QStringLiteral("条目"));
    m_page->clickEntry(0, Qt::LeftButton);
    QCOMPARE(m_actions->shownItems, QStringList({"1"}));

    // From here on the repeated search must refill the list without any selection signal, so no
    // item is shown again.
    QSignalSpy selectionChanges(m_page->resultList, &QListWidget::itemSelectionChanged);
    search(QStringLiteral("条目"));
    QCOMPARE(selectionChanges.count(), 0);
    QCOMPARE(m_actions->shownItems, QStringList({"1"}));
    QVERIFY(m_page->resultList->selectedItems().isEmpty());
    // Nothing is selected after the refill, so the right button has no entry to act on.
    m_page->clickEntry(0, Qt::RightButton);
    QVERIFY(m_actions->modifySessions.isEmpty());
}

// The selection is taken on every click, also of the entry already
// selected; a keyboard move shows the new entry. Each shows once.
void SearchPanelTest::everyClickShowsItsEntry() {
    openKnowledgeBase();
    addDocument(QStringLiteral("第一"), QString(), QStringLiteral("文"));
    addDocument(QStringLiteral("第二"), QString(), QStringLiteral("文"));
    search(QStringLiteral("文"));
    m_page->clickEntry(0, Qt::LeftButton);
    // Clicking the entry that is already selected shows it again.
    m_page->clickEntry(0, Qt::LeftButton);
    QCOMPARE(m_actions->shownItems, QStringList({"1", "1"}));
    // Down moves the current entry and the selection together, and the new entry is shown once.
    QTest::keyClick(m_page->resultList, Qt::Key_Down);
    QCOMPARE(m_actions->shownItems, QStringList({"1", "1", "2"}));
    m_page->clickEntry(0, Qt::LeftButton);
    QCOMPARE(m_actions->shownItems, QStringList({"1", "1", "2", "1"}));
}

void SearchPanelTest::focusChangesDiscardTheKeyword() {
    QLineEdit* box = m_page->searchBox;
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->text(), QString());
    QCOMPARE(box->palette().color(QPalette::Text), black);
    typeText(box, QStringLiteral("关键词"));
    // The box's own context menu takes the focus for a moment only.
    QFocusEvent toPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(box, &toPopup);
    QCOMPARE(box->text(), QStringLiteral("关键词"));

    // Losing the focus to another widget throws the keyword away and brings back the grey
    // placeholder.
    m_page->otherBox->setFocus();
    QCOMPARE(box->text(), QStringLiteral(" 搜索..."));
    QCOMPARE(box->palette().color(QPalette::Text), middleGrey);

    // Clicking back in clears the placeholder again, with black text ready for typing.
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->text(), QString());
    QCOMPARE(box->palette().color(QPalette::Text), black);
}

void SearchPanelTest::onlyTheUsersFocusClearsThePlaceholder_data() {
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("mouse") << Qt::MouseFocusReason << true;
    QTest::newRow("tab") << Qt::TabFocusReason << true;
    QTest::newRow("backtab") << Qt::BacktabFocusReason << true;
    QTest::newRow("shortcut") << Qt::ShortcutFocusReason << true;
    // Focus set by the program or by window activation leaves the placeholder in place.
    QTest::newRow("page turned") << Qt::OtherFocusReason << false;
    QTest::newRow("window activated") << Qt::ActiveWindowFocusReason << false;
}

// Focus that the program or the window system moves into the box leaves the
// placeholder; a later click into the box clears it.
void SearchPanelTest::onlyTheUsersFocusClearsThePlaceholder() {
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, cleared);
    QLineEdit* box = m_page->searchBox;
    // setFocus with an explicit reason hands that reason to the panel's focus handling.
    box->setFocus(reason);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->text(), cleared ? QString() : QStringLiteral(" 搜索..."));
    // Whatever the reason was, a click afterwards always ends with an empty box and black text.
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(box->text(), QString());
    QCOMPARE(box->palette().color(QPalette::Text), black);
}

void SearchPanelTest::firstInputClearsThePlaceholder_data() {
    QTest::addColumn<std::function<void(QLineEdit*)>>("input");
    QTest::addColumn<QString>("text");
    const auto key = [](Qt::Key code) {
        return std::function<void(QLineEdit*)>(
            [code](QLineEdit* box) { QTest::keyClick(box, code); });
    };
    // Sends one input method event with the given preedit and commit strings, as an input method
    // does while composing.
    const auto inputMethod = [](const QString& preedit, const QString& commit) {
        return std::function<void(QLineEdit*)>([preedit, commit](QLineEdit* box) {
            QInputMethodEvent event(preedit, {});
            event.setCommitString(commit);
            QApplication::sendEvent(box, &event);
        });
    };
    QTest::newRow("typed") << std::function<void(QLineEdit*)>([](QLineEdit* box) {
        typeText(box, "词");
    }) << "词";
    // Backspace and Delete remove the whole placeholder and leave an empty box, not the
    // placeholder minus one character.
    QTest::newRow("backspace") << key(Qt::Key_Backspace) << "";
    QTest::newRow("delete") << key(Qt::Key_Delete) << "";
    QTest::newRow("input method commit") << inputMethod({}, "矩阵") << "矩阵";
    // A preedit with nothing committed already removes the placeholder; the text being composed is
    // not part of text().
    QTest::newRow("input method preedit") << inputMethod("ju", {}) << "";
    // Cursor movement changes no text, so the placeholder and its grey colour stay.
    QTest::newRow("moving leaves it") << key(Qt::Key_Left) << " 搜索...";
}

// In a box that holds the focus with the placeholder showing, the first
// input that changes the text replaces the placeholder.
void SearchPanelTest::firstInputClearsThePlaceholder() {
    QFETCH(std::function<void(QLineEdit*)>, input);
    QFETCH(QString, text);
    QLineEdit* box = m_page->searchBox;
    // OtherFocusReason gives the box the focus but keeps the placeholder, so the input below is
    // the first change to it.
    box->setFocus(Qt::OtherFocusReason);
    input(box);
    QCOMPARE(box->text(), text);
    // The colour is checked only where the placeholder is gone.
    if (text != QStringLiteral(" 搜索..."))
        QCOMPARE(box->palette().color(QPalette::Text), black);
}

// Enter searches what the box holds, the placeholder too.
void SearchPanelTest::enterSearchesTheShownPlaceholder() {
    openKnowledgeBase();
    // Name and body both contain the placeholder text, so this document matches it.
    addDocument(QStringLiteral(" 搜索... 的用法"), QString(), QStringLiteral(" 搜索... 的用法"));
    // This one holds only part of the placeholder, without the leading space and the dots, so it
    // must not be listed.
    addDocument(QStringLiteral("搜索"), QString(), QStringLiteral("搜索"));
    m_page->searchBox->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(m_page->searchBox, Qt::Key_Return);
    QCOMPARE(m_page->entries(), QList<Entry>({{QStringLiteral(" 搜索... 的用法"), 1}}));
    // Searching leaves the placeholder in the box.
    QCOMPARE(m_page->searchBox->text(), QStringLiteral(" 搜索..."));
}

QTEST_MAIN(SearchPanelTest)
#include "tst_searchpanel.moc"
