// Seeded random hostile bodies for the document view: deep nesting, long
// words, broken tags, odd entities, pictures, style sheets and links
// naming devices, a pipe, a directory, a huge sparse file, missing files,
// old-style relative paths and data: URLs, very long attribute values, huge
// lengths, NUL and lone surrogate characters. Each body is shown in the
// view box or the preview box and laid out; each must come back within a
// generous bound, and the program must live on. Run under AddressSanitizer
// by scripts/sanitize.sh; a few seconds in a normal build.
//
// The seed is fixed, so that a failure can be repeated; the failing case
// prints its seed and number.

#include "documents/AffordablePage.h"
#include "documents/DocumentView.h"
#include "documents/HtmlView.h"
#include "documents/LocalFile.h"
#include "store/DatabaseObjects.h"
#include "tests/documents/support/HostileFiles.h"
#include "tests/documents/support/TestFiles.h"
#include "tests/support/RecordingViews.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Both tests seed their generators with this number, so every run draws the same bodies and
// addresses; the step label prints it next to the case number.
constexpr quint32 seed = 20240611;
// Case i goes to the preview box when i % 3 == 2, so 40 of the 120 bodies are shown there and 80
// in the view box.
constexpr int cases = 120;
// Far more than any case takes (tens of milliseconds in a normal build):
// a case this slow holds the window.
constexpr qint64 generousMs = 30'000;

// Builds random HTML bodies by chaining fragments. Every choice comes from the one
// QRandomGenerator, so the same seed and the same source list give the same bodies in the same
// order. A static list inside a method is built only on its first call, and that call also draws
// from the generator.
class Generator {
public:
    // source() indexes into the source list, so that list must not be empty.
    Generator(quint32 randomSeed, QStringList sources)
        : m_random(randomSeed), m_sources(std::move(sources)) {}

    // One body in ten aims at 120,000 to 319,999 characters; the rest aim at 200 to 12,199.
    // Fragments are added until the target is passed, so a body can overshoot by one fragment. The
    // guard stops the loop after 9,999 fragments, whatever their size.
    QString body() {
        QString html;
        const int target = chance(10) ? 120'000 + bounded(200'000) : 200 + bounded(12'000);
        int guard = 0;
        while (html.size() < target && ++guard < 10'000)
            html += fragment();
        return html;
    }

private:
    // Returns 0 to n - 1. For example, bounded(6) picks one of the six cases of number().
    int bounded(int n) { return int(m_random.bounded(quint32(n))); }
    // True for draws 0 to percent - 1 out of 100, so chance(10) holds about one time in ten.
    bool chance(int percent) { return bounded(100) < percent; }
    // Returns a reference into the list; the callers pass static lists or the member list, which
    // outlive the returned value.
    template <class T> const T& pick(const QList<T>& items) { return items[bounded(items.size())]; }

    // Six kinds of number: small, medium, a full 32-bit value that can exceed int, the int
    // maximum, a value past any 64-bit integer, and a negative one.
    QString number() {
        switch (bounded(6)) {
        case 0:
            return QString::number(bounded(10));
        case 1:
            return QString::number(bounded(2000));
        case 2:
            return QString::number(m_random.generate());
        case 3:
            return u"2147483647"_s;
        case 4:
            return u"99999999999999999999"_s;
        default:
            return u"-"_s + QString::number(bounded(100'000));
        }
    }

    QString source() {
        QString address = pick(m_sources);
        if (chance(10))
            address += u"?"_s + QString::number(bounded(1000)); // another address, same file
        return address;
    }

    // Nine kinds of text. Case 4 mixes an emoji sequence, a combining accent, a zero-width space,
    // a byte order mark and a right-to-left override.
    QString text() {
        switch (bounded(9)) {
        case 0:
            return QString(u"a"_s).repeated(1 + bounded(6000)); // a long word
        case 1:
            return u"中文字"_s.repeated(1 + bounded(300));
        case 2:
            return QString(QChar(0)) + u"零"_s + QChar(0); // NUL characters
        case 3:
            return QString(QChar(0xD800)) + u"x"_s + QChar(0xDFFF); // lone surrogates
        case 4:
            return u"😀‍👩🏽\u0301\u200B\uFEFF\u202E反向"_s;
        case 5:
            return u"&nbsp;"_s.repeated(1 + bounded(3000));
        case 6:
            return u"。"_s.repeated(1 + bounded(3000));
        case 7:
            return u"\r\n"_s.repeated(1 + bounded(50));
        default:
            return u"some words 和一些字 "_s.repeated(1 + bounded(20));
        }
    }

    // References that are out of range, unknown, unterminated or empty, next to valid ones.
    QString entity() {
        static const QStringList entities{
            u"&amp;"_s,     u"&#x0;"_s,     u"&#xD800;"_s, u"&#99999999;"_s, u"&bogus;"_s,
            u"&"_s,         u"&#"_s,        u"&#x;"_s,     u"&nbsp"_s,       u"&#x10FFFF;"_s,
            u"&#128512;"_s, u"&lt;b&gt;"_s, u"&zwj;"_s,    u"&#65279;"_s};
        return pick(entities);
    }

    // bounded(4) gives 0 to 3 and the loop runs down to 0, so a style has 1 to 4 declarations. The
    // empty unit leaves a bare number, such as "height: 99999999999999999999;".
    QString style() {
        static const QStringList properties{
            u"margin-top"_s,  u"padding"_s, u"height"_s,           u"line-height"_s,
            u"font-size"_s,   u"width"_s,   u"text-indent"_s,      u"border"_s,
            u"font"_s,        u"margin"_s,  u"-qt-block-indent"_s, u"letter-spacing"_s,
            u"white-space"_s, u"float"_s};
        static const QStringList units{u"px"_s, u"pt"_s, u"%"_s, u"em"_s, u""_s, u"cm"_s};
        QString css;
        for (int i = bounded(4); i >= 0; --i)
            css += pick(properties) + u": "_s + number() + pick(units) + u"; "_s;
        if (chance(10))
            css += u"background-image: url("_s + source() + u"); "_s;
        return css;
    }

    // Builds only opening tags. About 30% carry a style attribute, 15% a sizing attribute, and 5%
    // a title of up to 19,999 characters. Every a tag gets an href drawn from the sources.
    QString tag() {
        static const QStringList names{
            u"b"_s,         u"i"_s,          u"div"_s, u"p"_s,     u"span"_s, u"font"_s, u"h1"_s,
            u"ul"_s,        u"li"_s,         u"ol"_s,  u"table"_s, u"tr"_s,   u"td"_s,   u"th"_s,
            u"pre"_s,       u"blockquote"_s, u"a"_s,   u"dl"_s,    u"dd"_s,   u"sub"_s,  u"big"_s,
            u"x-unknown"_s, u"center"_s,     u"hr"_s,  u"br"_s};
        const QString name = pick(names);
        QString attributes;
        if (chance(30))
            attributes += u" style=\""_s + style() + u"\""_s;
        if (chance(15)) {
            static const QStringList keys{u"width"_s,       u"height"_s, u"cellpadding"_s,
                                          u"cellspacing"_s, u"border"_s, u"size"_s,
                                          u"colspan"_s,     u"rowspan"_s};
            attributes += u" "_s + pick(keys) + u"=\""_s + number() + u"\""_s;
        }
        if (chance(5))
            attributes += u" title=\""_s + QString(u"t"_s).repeated(bounded(20'000)) + u"\""_s;
        if (name == "a"_L1)
            attributes += u" href=\""_s + source() + u"\""_s;
        return u"<"_s + name + attributes + u">"_s;
    }

    // Default covers cases 14 and 15, so plain text is drawn twice as often as a single case, and
    // so is tag() through cases 8 and 9.
    QString fragment() {
        switch (bounded(16)) {
        case 0:
            return QString(u"<b>"_s).repeated(1 + bounded(400)); // deep nesting
        case 1:
            return u"<table><tr><td>"_s.repeated(1 + bounded(12));
        case 2:
            return u"<img src=\""_s + source() + u"\">"_s;
        case 3:
            return u"<img src=\""_s + source() + u"\" width=\""_s + number() + u"\" height=\""_s +
                   number() + u"\">"_s;
        case 4:
            return u"<link rel=\"stylesheet\" type=\"text/css\" href=\""_s + source() + u"\">"_s;
        case 5:
            return u"<style>"_s +
                   (chance(50) ? u"p, b, td { "_s + style() + u"}"_s
                               : u"* { color: red } "_s.repeated(bounded(500))) +
                   (chance(20) ? u"@import url("_s + source() + u");"_s : QString()) +
                   u"</style>"_s;
        // The list is static, so the source() inside it is drawn once, on the first pick of this
        // case. Later broken table tags repeat that same address.
        case 6: { // broken tags
            static const QStringList broken{u"<"_s,
                                            u"< b"_s,
                                            u"<a href=\""_s,
                                            u"<!--"_s,
                                            u"-->"_s,
                                            u"<![CDATA["_s,
                                            u"</"_s,
                                            u"<b/"_s,
                                            u"<img src='a\\'b'"_s,
                                            u"</p></p></div>"_s,
                                            u"<p<p<p>"_s,
                                            u"<>"_s,
                                            u"<table background=\""_s + source() + u"\">"_s,
                                            u"<body background="_s};
            return pick(broken);
        }
        case 7:
            return entity();
        case 8:
        case 9:
            return tag();
        case 10:
            // Dropping the "<" turns, for example, "<td width=\"5\">" into "</td width=\"5\">", a
            // closing tag that carries attributes.
            return u"</"_s + tag().mid(1);
        case 11:
            return u"<td>"_s.repeated(1 + bounded(300));
        case 12:
            return u"<a href=\""_s + source() + u"\">链接</a>"_s;
        case 13:
            return u"<script>"_s + text() + u"</script>"_s;
        default:
            return text();
        }
    }

    QRandomGenerator m_random;
    QStringList m_sources;
};

} // namespace

class ViewFuzzTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void hostileBodiesAreShownInTime();
    void hostileAddressesAreLoadedInTime();

private:
    // Deleted with the test object, together with the Data folder and everything initTestCase
    // creates in it.
    QTemporaryDir m_run;
    QString m_data;
    QStringList m_sources;
};

// Fills Data with things that are not plain readable files: a FIFO, a 16 GiB sparse file, PNGs
// whose headers claim huge sizes, a style sheet that imports itself, and symlinks to /dev/zero and
// back to Data itself. Both tests pick from m_sources, which mixes names relative to Data with
// absolute, Windows-style, network, data:, script, overlong and invalid addresses.
void ViewFuzzTest::initTestCase() {
    QVERIFY(m_run.isValid());
    m_data = m_run.path() + u"/Data"_s;
    QVERIFY(QDir().mkpath(m_data + u"/img"_s));
    QVERIFY(QDir().mkpath(m_data + u"/目录"_s));
    QVERIFY(hostile::makeFifo(m_data + u"/管道"_s));
    // The shift is done in qint64; 16 << 30 in int would overflow. The size is 17,179,869,184
    // bytes.
    QVERIFY(hostile::makeSparseFile(m_data + u"/稀疏.png"_s, qint64(16) << 30));
    QVERIFY(hostile::writeFile(m_data + u"/img/photo.png"_s, pngBytes(40, 30)));
    QVERIFY(hostile::writeFile(m_data + u"/img/tall.png"_s, pngBytes(20, 190)));
    QVERIFY(hostile::writeFile(m_data + u"/claims.png"_s, hostile::pngClaiming(4096, 4096)));
    QVERIFY(hostile::writeFile(m_data + u"/bomb.png"_s, hostile::pngClaiming(60000, 60000)));
    QVERIFY(hostile::writeFile(m_data + u"/style.css"_s, "p { color: red; margin: 5px }"));
    QVERIFY(hostile::writeFile(m_data + u"/loop.css"_s, "@import url(loop.css); b { color: red }"));
    QVERIFY(QFile::link(u"/dev/zero"_s, m_data + u"/zero.png"_s));
    // 回环 points back at Data, so "回环/回环/回环/img/photo.png" reaches img/photo.png through three
    // links.
    QVERIFY(QFile::link(m_data, m_data + u"/回环"_s)); // a directory that holds itself
    m_sources = {
        u"/dev/zero"_s,
        u"/dev/urandom"_s,
        u"file:///dev/zero"_s,
        u"/proc/self/mem"_s,
        u"管道"_s,
        m_data + u"/管道"_s,
        u"目录"_s,
        u"回环/回环/回环/img/photo.png"_s,
        u"稀疏.png"_s,
        u"zero.png"_s,
        u"没有.png"_s,
        u"img\\photo.png"_s,
        u"img/photo.png"_s,
        u"img\\tall.png"_s,
        u"..\\..\\..\\etc\\passwd"_s,
        u"C:\\docs\\x.png"_s,
        u"\\\\server\\share\\x.png"_s,
        u"//127.0.0.1:9/x.png"_s,
        u"http://127.0.0.1:9/x.png"_s,
        u"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk"
        u"YPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="_s,
        u"data:text/css,p{margin-top:9999999px}"_s,
        u"claims.png"_s,
        u"bomb.png"_s,
        u"style.css"_s,
        u"loop.css"_s,
        u"javascript:alert(1)"_s,
        u"%00%2e%2e/x"_s,
        QString(u"长"_s).repeated(5000) + u".png"_s,
        QString(QChar(0)) + u"nul.png"_s,
        QString(QChar(0xD800)) + u".png"_s};
}

void ViewFuzzTest::hostileBodiesAreShownInTime() {
    hostile::Watchdog watchdog(120s);
    watchdog.watchPipe(m_data + u"/管道"_s);
    DatabaseObjects database; // no knowledge base: only showHtml is used
    HtmlView viewBox;
    viewBox.resize(500, 400);
    viewBox.show();
    HtmlView preview;
    preview.resize(300, 200);
    preview.show();
    RecordingStatus status;
    // The view is built on the run folder and the view box. Each showHtml call names the box to
    // fill, so one view serves both boxes.
    DocumentView view(m_run.path(), database.primaryRecordSet, viewBox, &status);
    Generator generator(seed, m_sources);

    QElapsedTimer total;
    total.start();
    qint64 slowest = 0;
    for (int i = 0; i < cases; ++i) {
        const QString body = generator.body();
        // For example, "seed 20240611, case 7, 3012 characters". The label goes to the watchdog
        // and to every failed check.
        const QByteArray step = "seed " + QByteArray::number(seed) + ", case " +
                                QByteArray::number(i) + ", " + QByteArray::number(body.size()) +
                                " characters";
        HtmlView& box = i % 3 == 2 ? preview : viewBox;
        // Cases 3, 10, 17 and so on get a width of 12 + i % 30, for example 22 pixels for case 10.
        if (i % 7 == 3) // a narrow view lays out one character a line
            box.resize(12 + i % 30, 200);
        watchdog.start(step);
        QElapsedTimer timer;
        timer.start();
        view.showHtml(box, body);
        // The first grab paints the top. Scrolling to the maximum and grabbing again makes the end
        // of the document be laid out and painted as well, all inside the timed span.
        box.grab();
        box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
        box.grab();
        // Lets pending events of the view run for up to 20 ms, so their work counts toward the
        // elapsed time.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const qint64 elapsed = timer.elapsed();
        watchdog.stop();
        slowest = qMax(slowest, elapsed);
        QVERIFY2(elapsed < generousMs, step.constData());
        QVERIFY2(status.busyDepth == 0, step.constData());
        // Restores the normal size, so a narrow width set for this case does not carry over to the
        // next case in the same box.
        box.resize(&box == &preview ? QSize(300, 200) : QSize(500, 400));
    }
    qInfo("%d bodies in %lld ms, the slowest %lld ms", cases, total.elapsed(), slowest);
}

// Calls loadResource directly, 400 times, with addresses resolved against a page inside Data, so
// relative sources land in Data. The type is an image or a style sheet with even odds.
void ViewFuzzTest::hostileAddressesAreLoadedInTime() {
    hostile::Watchdog watchdog(60s);
    watchdog.watchPipe(m_data + u"/管道"_s);
    HtmlView view;
    QRandomGenerator random(seed);
    const QUrl base = QUrl::fromLocalFile(m_data + u"/Temp.html"_s);
    for (int i = 0; i < 400; ++i) {
        const QString source = m_sources[random.bounded(m_sources.size())];
        // Absolute addresses replace the base. Relative ones, including backslash forms such as
        // "img\\photo.png", are resolved against the folder of Temp.html.
        const QUrl address = base.resolved(QUrl(source));
        const int type =
            random.bounded(2) ? QTextDocument::ImageResource : QTextDocument::StyleSheetResource;
        // One source is 5,000 characters long, more once encoded, so the label keeps only the
        // first 200 bytes.
        const QByteArray step = "address " + address.toEncoded().left(200);
        watchdog.start(step);
        QElapsedTimer timer;
        timer.start();
        const QVariant loaded = view.loadResource(type, address);
        watchdog.stop();
        QVERIFY2(timer.elapsed() < generousMs, step.constData());
        // Never nothing: the document would then read the file itself.
        QVERIFY2(loaded.isValid(), step.constData());
    }
    // What is not a regular file is never read, whatever way it is named.
    for (const QString& path : {u"/dev/zero"_s, m_data + u"/管道"_s, m_data,
                                m_data + u"/zero.png"_s, m_data + u"/稀疏.png"_s})
        QCOMPARE(runsWhenOpened(path), false);
}

QTEST_MAIN(ViewFuzzTest)
#include "tst_viewfuzz.moc"
