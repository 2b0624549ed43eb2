/*
 * Finds the src and href attributes in a body's start tags by regular expression, hands their
 * decoded values to a caller's replacement and writes back only the ones it replaces, re-escaped
 * and double-quoted. The address helpers tell whether a value is relative, cut it down to a path
 * and refuse paths that climb out of their folder. DataFileCopies builds on dataRelativeFile to
 * copy each referenced data file into an export, counting copies and misses and keeping the first
 * copy failure; its m_done cache makes a repeated reference give the first outcome without
 * touching the disk again.
 */
#include "exchange/BodyReferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// A start tag with its attributes; quoted values may hold ">".
const QRegularExpression& tagPattern() {
    // Group 1 takes everything after the tag name up to the closing ">", quoted runs whole, so in
    // <a title="x>y" href=b> the href stays inside the attributes. End tags, comments and
    // "<!DOCTYPE" have no letter after "<" and never match.
    static const QRegularExpression pattern(
        u"<[A-Za-z][^\\s/>]*((?:\"[^\"]*\"|'[^']*'|[^'\">])*)>"_s);
    return pattern;
}

// One attribute: its name, and its value double-quoted, single-quoted or bare.
const QRegularExpression& attributePattern() {
    // Group 1 is the name; of groups 2, 3 and 4 just the one matching the quoting holds the value.
    // An attribute with no "=" matches with none of them and is left alone by replaceInTag.
    static const QRegularExpression pattern(
        u"([^\\s\"'>/=]+)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+)))?"_s);
    return pattern;
}

// The character references of an attribute value decoded: &amp; &quot;
// &lt; &gt; &apos; &nbsp; and numeric ones; others are kept as they stand.
QString decodeCharacterReferences(const QString& value) {
    if (!value.contains(u'&'))
        return value;
    // Decimal codes of up to 7 digits and hex of up to 6 fit char32_t before the range check. A
    // zero, a code above 0x10FFFF or a name outside the table gives an empty character, and the
    // reference stays as written; names are looked up lower-cased, so "&AMP;" decodes too.
    // Example: "a&amp;b&#x41;&foo;" gives "a&bA&foo;".
    static const QRegularExpression reference(u"&(#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6}|[A-Za-z]+);"_s);
    QString decoded;
    qsizetype last = 0;
    for (auto it = reference.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1);
        QString character;
        if (name.startsWith(u'#')) {
            const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
            const char32_t code = hex ? name.mid(2).toUInt(nullptr, 16) : name.mid(1).toUInt();
            if (code > 0 && code <= 0x10ffff)
                character = QString::fromUcs4(&code, 1);
        } else {
            static const QHash<QString, QString> named{
                {u"amp"_s, u"&"_s}, {u"quot"_s, u"\""_s}, {u"lt"_s, u"<"_s},
                {u"gt"_s, u">"_s},  {u"apos"_s, u"'"_s},  {u"nbsp"_s, u"\u00a0"_s}};
            character = named.value(name.toLower());
        }
        if (character.isEmpty())
            continue;
        // The text between references is copied as it stands; last marks the end of the previous
        // decoded reference.
        decoded += value.mid(last, match.capturedStart() - last) + character;
        last = match.capturedEnd();
    }
    return decoded + value.mid(last);
}

QString escapedAttributeValue(const QString& value) {
    QString escaped = value;
    // "&" goes first, so the "&" of "&quot;" is not escaped again.
    escaped.replace(u'&', u"&amp;"_s).replace(u'"', u"&quot;"_s);
    return escaped;
}

QString replaceInTag(const QString& attributes,
                     const std::function<std::optional<QString>(const QString&)>& replacement) {
    QString result;
    qsizetype last = 0;
    for (auto it = attributePattern().globalMatch(attributes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(1).toLower();
        // The first value group that matched; 5 means the attribute has no value.
        int valueGroup = 2;
        while (valueGroup <= 4 && match.capturedStart(valueGroup) < 0)
            ++valueGroup;
        // Names are compared lower-cased, so SRC and Href count too.
        if ((name != u"src" && name != u"href") || valueGroup > 4)
            continue;
        const std::optional<QString> replaced =
            replacement(decodeCharacterReferences(match.captured(valueGroup)));
        if (!replaced)
            continue;
        // The name keeps its spelling; the value is always written double-quoted. Example:
        // href='a&amp;b' with the replacement "x&y" becomes href="x&amp;y".
        result += attributes.mid(last, match.capturedStart() - last) + match.captured(1) +
                  u"=\""_s + escapedAttributeValue(*replaced) + u'"';
        last = match.capturedEnd();
    }
    // last stays 0 only when nothing was replaced, and then the same text comes back, which lets
    // replaceReferences skip the tag.
    if (last == 0)
        return attributes;
    return result + attributes.mid(last);
}

// Inside the folder: the path starts with the folder and a separator.
bool isInside(const QString& path, const QString& folder) {
    // The separator keeps "/data2/x" from counting as inside "/data"; the folder itself is not
    // inside.
    return path.startsWith(folder + u'/');
}

} // namespace

QString
replaceReferences(const QString& body,
                  const std::function<std::optional<QString>(const QString&)>& replacement) {
    QString result;
    qsizetype last = 0;
    // Only group 1, the attributes, is rebuilt; the tag name and ">" are copied from the body
    // unchanged.
    for (auto it = tagPattern().globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString attributes = match.captured(1);
        const QString replaced = replaceInTag(attributes, replacement);
        if (replaced == attributes)
            continue;
        result += body.mid(last, match.capturedStart(1) - last) + replaced;
        last = match.capturedEnd(1);
    }
    if (last == 0)
        return body;
    return result + body.mid(last);
}

bool isRelativeAddress(const QString& address) {
    static const QRegularExpression scheme(u"^[A-Za-z][A-Za-z0-9+.-]*:"_s);
    const QString trimmed = address.trimmed();
    return !trimmed.isEmpty() && !trimmed.startsWith(u'#') && !trimmed.startsWith(u'/') &&
           !trimmed.startsWith(u'\\') && !scheme.match(trimmed).hasMatch();
}

std::optional<QString> addressedPath(const QString& address) {
    if (!isRelativeAddress(address))
        return std::nullopt;
    const QString trimmed = address.trimmed();
    // indexOf gives -1 without a query or fragment, and left(-1) keeps the whole text.
    // Percent-decoding comes after the cut, so an encoded "%23" stays part of the path. Example:
    // "img/a%20b.png?v=2#x" gives "img/a b.png".
    QString path = trimmed.left(trimmed.indexOf(QRegularExpression(u"[?#]"_s)));
    path = QUrl::fromPercentEncoding(path.toUtf8());
    path.replace(u'\\', u'/');
    // A text like "?x" leaves an empty path, and "%00" would put a NUL in it; neither gives a
    // value.
    if (path.isEmpty() || path.contains(QChar(0)))
        return std::nullopt;
    return path;
}

std::optional<QString> dataRelativeFile(const QString& address) {
    const std::optional<QString> addressed = addressedPath(address);
    if (!addressed)
        return std::nullopt;
    // cleanPath folds "." and ".." segments: "img/../a.png" gives "a.png", while "img/../../a"
    // gives "../a", refused next.
    const QString path = QDir::cleanPath(*addressed);
    if (path == u"." || path == u".." || path.startsWith(u"../"))
        return std::nullopt;
    return path;
}

DataFileCopies::DataFileCopies(const QString& dataDirectory, QString exportDataFolder)
    : m_dataDirectory(QFileInfo(dataDirectory).canonicalFilePath()),
      m_exportDataFolder(std::move(exportDataFolder)) {}

std::optional<QString> DataFileCopies::copy(const QString& address) {
    const std::optional<QString> relative = dataRelativeFile(address);
    if (!relative) {
        // A relative address that leaves the data directory.
        if (isRelativeAddress(address))
            ++m_missing;
        // Addresses that are not relative, such as web links and anchors, count neither as copied
        // nor as missing.
        return std::nullopt;
    }
    // A path seen before gives its first outcome without counting again, so each file counts once,
    // as copied or as missing.
    if (const auto done = m_done.constFind(*relative); done != m_done.cend())
        return *done ? relative : std::nullopt;
    const QFileInfo source(m_dataDirectory + u'/' + *relative);
    // isFile follows symbolic links, and the canonical path must still lie inside the data
    // directory, so a link there pointing outside counts as missing.
    const bool exists = !m_dataDirectory.isEmpty() && source.isFile() &&
                        isInside(source.canonicalFilePath(), m_dataDirectory);
    if (!exists) {
        ++m_missing;
        m_done.insert(*relative, false);
        return std::nullopt;
    }
    const QString target = m_exportDataFolder + u'/' + *relative;
    // mkpath makes the folders below Data that the relative path needs; QFile::copy does not
    // overwrite, so a target already present fails.
    if (!QDir().mkpath(QFileInfo(target).path()) ||
        !QFile::copy(source.canonicalFilePath(), target)) {
        // Only the first failure is kept; later ones are still cached as not copied.
        if (m_failure.isEmpty())
            m_failure = u"无法复制文件【"_s + *relative + u"】"_s;
        m_done.insert(*relative, false);
        return std::nullopt;
    }
    ++m_copied;
    m_done.insert(*relative, true);
    return relative;
}
