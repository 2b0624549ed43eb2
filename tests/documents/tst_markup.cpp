/*
 * Checks the markup toolbar of the edit page and the free helpers it is built on: colour text,
 * Data-relative paths, bare file names, selection wrapping, code text and the HTML highlighter.
 * ToolbarFixture builds the same widgets the main window puts on the code page, fills
 * MarkupControls with them and then hands those controls, the run directory, scripted prompts, a
 * status recorder and a preview recorder to MarkupToolbar. Tests drive the widgets with clicks,
 * signals and key presses and compare the editor text, the questions asked, the status messages
 * and the previews shown. ScriptedPrompts hands out queued answers in order and records every
 * question as its parts joined by '|'.
 */
#include "documents/ColourPicker.h"
#include "documents/HtmlHighlighter.h"
#include "documents/MarkupToolbar.h"
#include "interfaces/Prompts.h"
#include "interfaces/StatusView.h"
#include "tests/support/RecordingViews.h"
#include "tests/support/ScriptedPrompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Records every HTML text the toolbar sends to the preview, in order.
class RecordingPreview : public PreviewDisplay {
public:
    QStringList shown;
    void showPreview(const QString& html) override { shown << html; }
};

// The code page of the edit page as the main window builds it, with the
// toolbar on it.
struct ToolbarFixture {
    // Every file dialog opens in the Data folder under this path, and chosen files inside it are
    // referenced relative to it.
    const QString runDirectory = QStringLiteral("/run/岚笺");
    QWidget window;
    MarkupControls controls;
    ScriptedPrompts prompts;
    RecordingStatus status;
    RecordingPreview preview;
    // Declared last, so it is built after the other members and destroyed before the prompts,
    // recorders and widgets it was given.
    std::unique_ptr<MarkupToolbar> toolbar;

    // All widgets end up owned by window through codePage or the tab widget, so they live as long
    // as the fixture.
    ToolbarFixture() {
        controls.选择夹_中 = new QTabWidget(&window);
        auto* codePage = new QWidget;
        // Tab 0 is the code page and tab 1 the preview; the preview test switches between them by
        // index.
        controls.选择夹_中->addTab(codePage, QStringLiteral("代码"));
        controls.选择夹_中->addTab(new QWidget, QStringLiteral("预览"));
        controls.超级编辑框 = new QPlainTextEdit(codePage);
        controls.按钮1 = new QPushButton(QStringLiteral("下划线"), codePage);
        controls.按钮2 = new QPushButton(QStringLiteral("删除线"), codePage);
        controls.按钮3 = new QPushButton(QStringLiteral("加粗"), codePage);
        controls.按钮4 = new QPushButton(QStringLiteral("倾斜"), codePage);
        controls.按钮_图片 = new QPushButton(codePage);
        controls.按钮_链接 = new QPushButton(codePage);
        controls.按钮_附件 = new QPushButton(codePage);
        controls.组合框1 = new QComboBox(codePage);
        // Index 0 is the caption entry and indices 1 to 6 are h1 to h6, so index 3 means h3.
        controls.组合框1->addItems({QStringLiteral("字体大小"), QStringLiteral("h1"),
                                    QStringLiteral("h2"), QStringLiteral("h3"),
                                    QStringLiteral("h4"), QStringLiteral("h5"),
                                    QStringLiteral("h6")});
        controls.选择框_br = new QCheckBox(QStringLiteral("自动添加<br/>"), codePage);
        // Checked from the start, so Enter adds a <br/> unless a test clears it.
        controls.选择框_br->setChecked(true);
        controls.颜色选择器 = new QToolButton(codePage);
        toolbar = std::make_unique<MarkupToolbar>(controls, runDirectory, prompts, status, preview);
    }

    QPlainTextEdit& box() const { return *controls.超级编辑框; }
    QString text() const { return box().toPlainText(); }

    // The box holds text with [start, end) selected (the caret at end).
    void setText(const QString& text, int start, int end) {
        // setPlainText also clears the undo history, which the undo test relies on.
        box().setPlainText(text);
        QTextCursor cursor(box().document());
        cursor.setPosition(start);
        // The anchor stays at start and the caret moves to end, which selects [start, end).
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        box().setTextCursor(cursor);
    }
    void setText(const QString& text, const QString& selected) {
        // Selects the first occurrence of selected in text.
        const int start = int(text.indexOf(selected));
        setText(text, start, start + int(selected.size()));
    }
};

} // namespace

class MarkupTest : public QObject {
    Q_OBJECT

private slots:
    void colourTextTakesRedGreenBlueFromTheLowBytes_data();
    void colourTextTakesRedGreenBlueFromTheLowBytes();
    void dataRelativePathCutsOnlyTheExactDataDirectory_data();
    void dataRelativePathCutsOnlyTheExactDataDirectory();
    void bareFileNameDropsDirectoryAndExtension_data();
    void bareFileNameDropsDirectoryAndExtension();
    void wrapSelectionWrapsTheSelectionOrInsertsAtTheCaret_data();
    void wrapSelectionWrapsTheSelectionOrInsertsAtTheCaret();
    void codeTextKeepsEveryCharacter();

    void styleButtonsWrapTheSelectionOnly_data();
    void styleButtonsWrapTheSelectionOnly();
    void colourPickerWrapsInAFontTag();
    void colourPickerWithoutSelectionOrChoiceInsertsNothing();
    void headingComboWrapsInTheChosenHeading();
    void linkWrapsOrInsertsAndRefusesIncompleteInput_data();
    void linkWrapsOrInsertsAndRefusesIncompleteInput();
    void pictureIsReferencedRelativeToTheDataDirectory_data();
    void pictureIsReferencedRelativeToTheDataDirectory();
    void attachmentIsNamedByTheUserOrByItsBareName_data();
    void attachmentIsNamedByTheUserOrByItsBareName();
    void enterAddsALineBreakTagWhileChecked_data();
    void enterAddsALineBreakTagWhileChecked();
    void eachInsertionIsOneUndoStep_data();
    void eachInsertionIsOneUndoStep();
    void previewShowsTheUnsavedTextAndKeepsTheSelection();
    void highlighterMarksTagsValuesAndComments();
};

// The value holds red in its low byte, then green, then blue, for example 0x123456 gives red 0x56,
// green 0x34, blue 0x12 and so "#563412".
void MarkupTest::colourTextTakesRedGreenBlueFromTheLowBytes_data() {
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("pure red") << quint32(0x0000FF) << "#ff0000";
    QTest::newRow("red 56 green 34 blue 12") << quint32(0x123456) << "#563412";
    // Each channel is written as two lowercase hex digits, so red 0x0F becomes "0f".
    QTest::newRow("red 0F") << quint32(0x00000F) << "#0f0000";
    QTest::newRow("red 56 green 34 blue 02") << quint32(0x023456) << "#563402";
    QTest::newRow("black") << quint32(0) << "#000000";
    // The transparent value is written as black.
    QTest::newRow("透明") << ColourPicker::transparentValue << "#000000";
}

void MarkupTest::colourTextTakesRedGreenBlueFromTheLowBytes() {
    QFETCH(quint32, value);
    QFETCH(QString, text);
    QCOMPARE(colourText(value), text);
}

// Only a path starting with the exact Data directory, trailing slash included, loses that prefix.
void MarkupTest::dataRelativePathCutsOnlyTheExactDataDirectory_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::newRow("inside Data") << "/run/岚笺/Data/photo.png"
                                 << "photo.png";
    QTest::newRow("in Data/img") << "/run/岚笺/Data/img/photo.png"
                                 << "img/photo.png";
    QTest::newRow("elsewhere") << "/home/user/photo.png"
                               << "/home/user/photo.png";
    // The comparison is case-sensitive, so a lowercase data folder is kept whole.
    QTest::newRow("other letter case") << "/run/岚笺/data/photo.png"
                                       << "/run/岚笺/data/photo.png";
    // Database shares the first characters of Data but not the slash after it, so nothing is cut.
    QTest::newRow("name beginning like Data") << "/run/岚笺/Database/photo.png"
                                              << "/run/岚笺/Database/photo.png";
}

void MarkupTest::dataRelativePathCutsOnlyTheExactDataDirectory() {
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(dataRelativePath(path, QStringLiteral("/run/岚笺/Data/")), result);
}

// The name is what follows the last '/' or '\', with everything from its last dot removed.
void MarkupTest::bareFileNameDropsDirectoryAndExtension_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("last dot only") << "/home/user/report.v2.pdf"
                                   << "report.v2";
    QTest::newRow("no dot") << "/home/user/README"
                            << "README";
    QTest::newRow("no directory") << "报告.pdf"
                                  << "报告";
    QTest::newRow("backslash path") << "C:\\docs\\report.pdf"
                                    << "report";
    QTest::newRow("dot in a directory only") << "/home/u.v/README"
                                             << "README";
    // A name that starts with its only dot keeps it, so .profile stays as it is.
    QTest::newRow("leading dot") << "/home/user/.profile"
                                 << ".profile";
}

void MarkupTest::bareFileNameDropsDirectoryAndExtension() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(bareFileName(path), name);
}

// Rows wrap "[" and "]" around the given span of "ab\ncd"; always decides whether the marks go in
// when nothing is selected.
void MarkupTest::wrapSelectionWrapsTheSelectionOrInsertsAtTheCaret_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("always");
    QTest::addColumn<QString>("result");
    // In "ab\ncd"; positions count characters, the line break being one.
    QTest::newRow("selection") << 1 << 2 << false << "a[b]\ncd";
    // Positions 1 to 4 cover b, the line break and c.
    QTest::newRow("selection over a line break") << 1 << 4 << false << "a[b\nc]d";
    // Without a selection and without always, nothing is inserted.
    QTest::newRow("no selection") << 1 << 1 << false << "ab\ncd";
    // With always and no selection, both marks go in at the caret, here between c and d.
    QTest::newRow("no selection, always") << 4 << 4 << true << "ab\nc[]d";
    QTest::newRow("selection, always") << 0 << 2 << true << "[ab]\ncd";
}

void MarkupTest::wrapSelectionWrapsTheSelectionOrInsertsAtTheCaret() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, always);
    QFETCH(QString, result);
    ToolbarFixture fixture;
    fixture.setText(QStringLiteral("ab\ncd"), start, end);
    wrapSelection(fixture.box(), QStringLiteral("["), QStringLiteral("]"), always);
    QCOMPARE(fixture.text(), result);
}

// Every character stays as typed but the line separator of Shift+Enter,
// which is a line break like any other.
void MarkupTest::codeTextKeepsEveryCharacter() {
    ToolbarFixture fixture;
    // U+2028 is the separator Shift+Enter puts into the box; codeText turns it into the given line
    // ending, "\n" by default, and keeps the no-break space and the tab.
    fixture.box().setPlainText(u"a\u00a0b\nc\td\u2028e"_s);
    QCOMPARE(codeText(fixture.box()), u"a\u00a0b\nc\td\ne"_s);
    QCOMPARE(codeText(fixture.box(), QStringLiteral("\r\n")), u"a\u00a0b\r\nc\td\r\ne"_s);
}

// Rows are named after the controls; the captions are the ones the fixture gives those buttons.
void MarkupTest::styleButtonsWrapTheSelectionOnly_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tag");
    QTest::newRow("按钮3") << "加粗"
                           << "B";
    QTest::newRow("按钮4") << "倾斜"
                           << "I";
    QTest::newRow("按钮1") << "下划线"
                           << "U";
    QTest::newRow("按钮2") << "删除线"
                           << "S";
}

void MarkupTest::styleButtonsWrapTheSelectionOnly() {
    QFETCH(QString, caption);
    QFETCH(QString, tag);
    ToolbarFixture fixture;
    QPushButton* button = nullptr;
    // Buttons are found by caption among all buttons under the window.
    for (QPushButton* candidate : fixture.window.findChildren<QPushButton*>())
        if (candidate->text() == caption)
            button = candidate;
    QVERIFY(button);

    fixture.setText(QStringLiteral("你好 world"), QStringLiteral("world"));
    button->click();
    QCOMPARE(fixture.text(), u"你好 <"_s + tag + u">world</"_s + tag + u">"_s);

    // Position 2 is the caret just after the two Chinese characters, with nothing selected, so the
    // click must leave the text as it was.
    fixture.setText(QStringLiteral("你好 world"), 2, 2);
    button->click();
    QCOMPARE(fixture.text(), QStringLiteral("你好 world"));
}

// A swatch is found by its accessible name, which is its colour text.
void MarkupTest::colourPickerWrapsInAFontTag() {
    ToolbarFixture fixture;
    ColourPicker& picker = fixture.toolbar->colourPicker();
    QMenu& menu = picker.menu();

    // A colour of the palette.
    QToolButton* red = nullptr;
    for (QToolButton* swatch : menu.findChildren<QToolButton*>())
        if (swatch->accessibleName() == u"#ff0000"_s)
            red = swatch;
    QVERIFY(red);
    fixture.setText(QStringLiteral("abc"), QStringLiteral("b"));
    red->click();
    QCOMPARE(fixture.text(), QStringLiteral("a<font color=\"#ff0000\">b</font>c"));
    // The picker keeps the chosen colour with red in the low byte, so red is 0x0000FF.
    QCOMPARE(picker.colourValue(), quint32(0x0000FF));

    // 透明, and a colour from the dialog, which starts at the colour last chosen.
    const auto action = [&menu](const QString& text) {
        for (QAction* candidate : menu.actions())
            if (candidate->text() == text)
                return candidate;
        return static_cast<QAction*>(nullptr);
    };
    fixture.setText(QStringLiteral("abc"), QStringLiteral("b"));
    action(QStringLiteral("透明"))->trigger();
    QCOMPARE(fixture.text(), QStringLiteral("a<font color=\"#000000\">b</font>c"));

    fixture.setText(QStringLiteral("abc"), QStringLiteral("b"));
    // The dialog answer (0x56, 0x34, 0x02) becomes "#563402" in the text and 0x023456 as the
    // stored value.
    fixture.prompts.answerColour(QColor(0x56, 0x34, 0x02));
    action(QStringLiteral("其它颜色..."))->trigger();
    QCOMPARE(fixture.text(), QStringLiteral("a<font color=\"#563402\">b</font>c"));
    // The dialog starts from the last choice, the transparent value, which shows as "#000000".
    QCOMPARE(fixture.prompts.asked().last(), QStringLiteral("#000000"));
    QCOMPARE(picker.colourValue(), quint32(0x023456));
}

void MarkupTest::colourPickerWithoutSelectionOrChoiceInsertsNothing() {
    ToolbarFixture fixture;
    QMenu& menu = fixture.toolbar->colourPicker().menu();
    // Counts colourChosen signals across both steps below.
    QSignalSpy chosen(&fixture.toolbar->colourPicker(), &ColourPicker::colourChosen);

    fixture.setText(QStringLiteral("abc"), 1, 1);
    // With no selection a swatch click inserts nothing, but it still counts as a choice, which is
    // the one signal counted below.
    menu.findChildren<QToolButton*>().first()->click();
    QCOMPARE(fixture.text(), QStringLiteral("abc"));

    // The colour dialog cancelled: no choice, no event.
    fixture.setText(QStringLiteral("abc"), QStringLiteral("b"));
    fixture.prompts.answerColour(std::nullopt);
    // The last menu action opens the colour dialog; a cancelled dialog emits no further signal.
    menu.actions().last()->trigger();
    QCOMPARE(fixture.text(), QStringLiteral("abc"));
    QCOMPARE(chosen.count(), 1);
}

void MarkupTest::headingComboWrapsInTheChosenHeading() {
    ToolbarFixture fixture;
    QComboBox& combo = *fixture.controls.组合框1;
    fixture.setText(QStringLiteral("标题"), QStringLiteral("标题"));
    // setCurrentIndex does not emit activated, so the test emits it itself as a user choice would.
    combo.setCurrentIndex(3);
    emit combo.activated(3);
    QCOMPARE(fixture.text(), QStringLiteral("<h3>标题</h3>"));
    // The combo stays on the chosen heading after inserting.
    QCOMPARE(combo.currentText(), QStringLiteral("h3"));

    fixture.setText(QStringLiteral("标题"), QStringLiteral("标题"));
    // Index 0 is the caption entry and inserts nothing.
    combo.setCurrentIndex(0);
    emit combo.activated(0);
    QCOMPARE(fixture.text(), QStringLiteral("标题"));
}

// With a selection only the address is asked for; without one the link text is asked first, then
// the address, and the answers are used in that order.
void MarkupTest::linkWrapsOrInsertsAndRefusesIncompleteInput_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("result");
    QTest::addColumn<bool>("refused");
    const QString link = QStringLiteral("<a href=\"https://例子.cn/a b\" target=\"_blank\">");
    QTest::newRow("selection") << true << QStringList{"https://例子.cn/a b"}
                               << "去 " + link + "这里</a>" << false;
    // An empty answer counts as cancelled: nothing is inserted and a status message explains why.
    QTest::newRow("selection, address cancelled") << true << QStringList{""} << "去 这里" << true;
    // The typed link text is inserted with its spaces kept, and the address goes into href
    // unchanged.
    QTest::newRow("no selection") << false << QStringList{" 请点我 ", "https://例子.cn/a b"}
                                  << "去 " + link + " 请点我 </a>这里" << false;
    QTest::newRow("no selection, text cancelled")
        << false << QStringList{"", "https://例子.cn/a b"} << "去 这里" << true;
    QTest::newRow("no selection, address cancelled")
        << false << QStringList{"请点我", ""} << "去 这里" << true;
}

void MarkupTest::linkWrapsOrInsertsAndRefusesIncompleteInput() {
    QFETCH(bool, selected);
    QFETCH(QStringList, answers);
    QFETCH(QString, result);
    QFETCH(bool, refused);
    ToolbarFixture fixture;
    // With no selection the caret sits between the two words, at position 2.
    if (selected)
        fixture.setText(QStringLiteral("去 这里"), QStringLiteral("这里"));
    else
        fixture.setText(QStringLiteral("去 这里"), 2, 2);
    for (const QString& answer : answers)
        fixture.prompts.answerText(answer);

    fixture.controls.按钮_链接->click();

    QCOMPARE(fixture.text(), result);
    // The address is asked for also after a cancel.
    QCOMPARE(fixture.prompts.unusedAnswers(), 0);
    const QString addressPrompt = QStringLiteral("请输入链接网址，例如:https://www.example.com/||");
    QCOMPARE(fixture.prompts.asked().last(), addressPrompt);
    if (!selected)
        QCOMPARE(fixture.prompts.asked().first(), QStringLiteral("请输入链接文本，例如:请点我||"));
    QCOMPARE(fixture.status.messages,
             refused ? QStringList{"用户输入信息不完整，无法添加链接"} : QStringList{});
}

// The chosen file is referenced through dataRelativePath, so files under Data get relative paths
// and others keep their full path.
void MarkupTest::pictureIsReferencedRelativeToTheDataDirectory_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("result");
    QTest::newRow("in Data/img") << "/run/岚笺/Data/img/猫.png" << false
                                 << "x<img src=\"img/猫.png\"/>y";
    QTest::newRow("elsewhere") << "/home/user/猫.png" << false
                               << "x<img src=\"/home/user/猫.png\"/>y";
    // With "xy" selected, the selected text ends up right after the path inside src.
    QTest::newRow("selection ends up in the source")
        << "/run/岚笺/Data/猫.png" << true << "<img src=\"猫.pngxy\"/>";
    // An empty file answer counts as a cancelled dialog and inserts nothing.
    QTest::newRow("cancelled") << "" << false << "xy";
    // Percent escapes come first and entities second: # becomes %23, % becomes %25, ? becomes %3F,
    // then " becomes &quot; and & becomes &amp;.
    QTest::newRow("characters an address reads otherwise")
        << "/run/岚笺/Data/img/C# \"R&D\" 50%?.png" << false
        << "x<img src=\"img/C%23 &quot;R&amp;D&quot; 50%25%3F.png\"/>y";
}

void MarkupTest::pictureIsReferencedRelativeToTheDataDirectory() {
    QFETCH(QString, chosen);
    QFETCH(bool, selected);
    QFETCH(QString, result);
    ToolbarFixture fixture;
    fixture.setText(QStringLiteral("xy"), selected ? 0 : 1, selected ? 2 : 1);
    fixture.prompts.answerFile(chosen);
    fixture.controls.按钮_图片->click();
    QCOMPARE(fixture.text(), result);
    // The file question carries an empty title and starts in the Data folder.
    QCOMPARE(fixture.prompts.asked(), QStringList{"请选择你要添加的图片:||/run/岚笺/Data/"});
}

// An empty answer to the name question falls back to bareFileName of the chosen file; a given name
// is used as it is.
void MarkupTest::attachmentIsNamedByTheUserOrByItsBareName_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("result");
    QTest::newRow("name box cancelled") << "/home/user/report.v2.pdf"
                                        << ""
                                        << "<a href=\"/home/user/report.v2.pdf\">report.v2</a>";
    QTest::newRow("name given") << "/run/岚笺/Data/files/report.pdf"
                                << "年度报告"
                                << "<a href=\"files/report.pdf\">年度报告</a>";
    QTest::newRow("characters an address reads otherwise")
        << "/run/岚笺/Data/files/C# 50%?.pdf"
        << ""
        << "<a href=\"files/C%23 50%25%3F.pdf\">C# 50%?</a>";
}

void MarkupTest::attachmentIsNamedByTheUserOrByItsBareName() {
    QFETCH(QString, chosen);
    QFETCH(QString, answer);
    QFETCH(QString, result);
    ToolbarFixture fixture;
    fixture.prompts.answerFile(chosen);
    fixture.prompts.answerText(answer);
    fixture.controls.按钮_附件->click();
    QCOMPARE(fixture.text(), result);
    // The name question offers the bare file name as its default text.
    QCOMPARE(fixture.prompts.asked(),
             (QStringList{"请选择你要添加的文件:||/run/岚笺/Data/",
                          "给你刚添加的附件起个名字吧~|添加附件|" + bareFileName(chosen)}));

    // A cancelled file dialog inserts nothing and asks nothing more.
    fixture.prompts.answerFile(QString());
    fixture.controls.按钮_附件->click();
    QCOMPARE(fixture.text(), result);
    // Two questions from the first click plus the file question of the second; the name question
    // is not asked again.
    QCOMPARE(fixture.prompts.asked().size(), 3);
}

void MarkupTest::enterAddsALineBreakTagWhileChecked_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("result");
    // The caret after "abc" gets "<br/>" and a new line before the line break already there,
    // giving an empty line before "def".
    QTest::newRow("end of line") << true << 3 << 3 << "abc<br/>\n\ndef";
    // The selection "bc\nd" is replaced by the tag and one line break.
    QTest::newRow("selection replaced") << true << 1 << 5 << "a<br/>\nef";
    QTest::newRow("cleared") << false << 3 << 3 << "abc\n\ndef";
}

void MarkupTest::enterAddsALineBreakTagWhileChecked() {
    QFETCH(bool, checked);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, result);
    ToolbarFixture fixture;
    fixture.controls.选择框_br->setChecked(checked);
    fixture.setText(QStringLiteral("abc\ndef"), start, end);
    QTest::keyClick(&fixture.box(), Qt::Key_Return);
    QCOMPARE(fixture.text(), result);
    // Typing goes on after the line break.
    QTest::keyClicks(&fixture.box(), QStringLiteral("x"));
    // The caret ends up right after the new line break, so the typed x starts the new line.
    QCOMPARE(fixture.text().count(QStringLiteral("\nx")), 1);
    // The keypad Enter is handled like Return, so two line breaks mean two tags while checked.
    QTest::keyClick(&fixture.box(), Qt::Key_Enter); // the keypad's Enter counts too
    QCOMPARE(fixture.text().count(QStringLiteral("<br/>")), checked ? 2 : 0);
}

// Each row names the control whose insertion is checked.
void MarkupTest::eachInsertionIsOneUndoStep_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("加粗") << "按钮3";
    QTest::newRow("colour") << "颜色选择器";
    QTest::newRow("heading") << "组合框1";
    QTest::newRow("link") << "按钮_链接";
    QTest::newRow("attachment") << "按钮_附件";
    QTest::newRow("Enter") << "超级编辑框";
}

void MarkupTest::eachInsertionIsOneUndoStep() {
    QFETCH(QString, control);
    ToolbarFixture fixture;
    const QString before = QStringLiteral("第一行\n第二行");
    // Text is selected, so each control acts on it, and the link asks only for its address.
    fixture.setText(before, QStringLiteral("第二"));
    const MarkupControls& c = fixture.controls;
    if (control == u"按钮3"_s) {
        c.按钮3->click();
    } else if (control == u"颜色选择器"_s) {
        fixture.toolbar->colourPicker().menu().findChildren<QToolButton*>().first()->click();
    } else if (control == u"组合框1"_s) {
        // Index 1 is h1; the signal is emitted directly, as a user choice would.
        emit c.组合框1->activated(1);
    } else if (control == u"按钮_链接"_s) {
        fixture.prompts.answerText(QStringLiteral("https://example.com/"));
        c.按钮_链接->click();
    } else if (control == u"按钮_附件"_s) {
        fixture.prompts.answerFile(QStringLiteral("/home/user/a.txt"));
        // An empty name makes the attachment fall back to its bare file name.
        fixture.prompts.answerText(QString());
        c.按钮_附件->click();
    } else {
        QTest::keyClick(&fixture.box(), Qt::Key_Return);
    }
    QVERIFY(fixture.text() != before);
    fixture.box().undo();
    QCOMPARE(fixture.text(), before);
    // One undo restores the text and leaves nothing to undo, so the whole insertion was one undo
    // step.
    QVERIFY(!fixture.box().document()->isUndoAvailable());
}

void MarkupTest::previewShowsTheUnsavedTextAndKeepsTheSelection() {
    ToolbarFixture fixture;
    fixture.window.show();
    fixture.setText(QStringLiteral("<b>尚未保存</b>\n第二行"), QStringLiteral("尚未"));
    // Switching to the preview tab sends the box text as it stands, unsaved, to the preview.
    fixture.controls.选择夹_中->setCurrentIndex(1);
    QCOMPARE(fixture.preview.shown, QStringList{"<b>尚未保存</b>\n第二行"});

    fixture.controls.选择夹_中->setCurrentIndex(0);
    // Switching back to the code tab sends no further preview, and the text and selection are
    // kept.
    QCOMPARE(fixture.preview.shown.size(), 1);
    QCOMPARE(fixture.text(), QStringLiteral("<b>尚未保存</b>\n第二行"));
    QCOMPARE(fixture.box().textCursor().selectedText(), QStringLiteral("尚未"));
}

void MarkupTest::highlighterMarksTagsValuesAndComments() {
    ToolbarFixture fixture;
    fixture.box().setPlainText(QStringLiteral("1 < 2 <a href=\"x>y\">链接</a>\n"
                                              "<!-- 注释\n仍是注释 --> <img\nsrc='p.png'>"));
    // The highlighter sits on the box's document, so it is looked up among the document's
    // children.
    const auto* highlighter = fixture.box().document()->findChildren<HtmlHighlighter*>().value(0);
    QVERIFY(highlighter);
    // The format at each character of a line, as a letter: t tag, v value,
    // c comment, space for plain text.
    const auto formatsOf = [&](int blockNumber) {
        const QTextBlock block = fixture.box().document()->findBlockByNumber(blockNumber);
        // One letter per character of the block; length() counts the block separator too, which is
        // left out.
        QString letters(block.length() - 1, u' ');
        for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
            const QChar letter = range.format == highlighter->tagFormat()       ? u't'
                                 : range.format == highlighter->valueFormat()   ? u'v'
                                 : range.format == highlighter->commentFormat() ? u'c'
                                                                                : u'?';
            for (int at = range.start; at < range.start + range.length; ++at)
                letters[at] = letter;
        }
        return letters;
    };
    // "1 < 2 " stays plain because that '<' starts no tag; the quoted value hides its '>', and
    // attribute names count as tag.
    QCOMPARE(formatsOf(0), QStringLiteral("      ttttttttvvvvvt  tttt"));
    // A comment runs on across line ends until it is closed.
    QCOMPARE(formatsOf(1), QStringLiteral("ccccccc"));
    // After the comment closes, the unfinished <img tag carries on into the next line.
    QCOMPARE(formatsOf(2), QStringLiteral("cccccccc tttt"));
    // The tag continues from the previous line: the attribute name as tag, the single-quoted value
    // as value, then the closing '>'.
    QCOMPARE(formatsOf(3), QStringLiteral("ttttvvvvvvvt"));
}

QTEST_MAIN(MarkupTest)
#include "tst_markup.moc"
