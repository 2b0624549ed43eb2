/*
 * Turns item names into file and folder names that every desktop system accepts, and keeps the
 * names within one folder apart. safeFileName replaces unsafe characters, cuts the name, strips
 * trailing dots and blanks, then handles device names and empty results. FolderNames::take runs
 * each name through it and numbers it until its case-folded form is not yet taken.
 */
#include "exchange/FileNames.h"

#include <QRegularExpression>

namespace {

constexpr qsizetype maxFileNameBytes = 200;

bool isUnsafe(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"/\\:*?\"<>|").contains(c);
}

// CON, PRN, AUX, NUL, COM1…COM9 and LPT1…LPT9, also with an extension.
bool isReservedDeviceName(const QString& name) {
    static const QRegularExpression reserved(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return reserved.match(name).hasMatch();
}

QString withoutTrailingDotsAndBlanks(QString name) {
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
    return name;
}

// The name cut to at most maxLength characters and maxFileNameBytes bytes,
// never inside a surrogate pair.
QString bounded(const QString& name, qsizetype maxLength) {
    QString result;
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A high surrogate followed by another unit is copied as one two-unit character, so a cut
        // never splits a pair.
        const qsizetype width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QStringView character = QStringView(name).mid(i, width);
        // The byte total includes this character before the check, so the character that would
        // pass the bound is dropped. With three-byte UTF-8 characters the cut falls after 66 of
        // them, at 198 bytes.
        bytes += character.toUtf8().size();
        if (result.size() + width > maxLength || bytes > maxFileNameBytes)
            break;
        result += character;
        i += width - 1;
    }
    return result;
}

} // namespace

QString safeFileName(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe += isUnsafe(c) ? QChar(u'_') : c;
    // Trimming comes after the cut, which can leave a dot or blank at the end. It also comes
    // before the device-name test, so "CON." ends up as "CON_".
    safe = withoutTrailingDotsAndBlanks(bounded(safe, maxFileNameLength));
    if (isReservedDeviceName(safe))
        safe += u'_';
    if (safe.isEmpty())
        safe = QStringLiteral("未命名");
    return safe;
}

FolderNames::FolderNames(const QStringList& reserved) {
    for (const QString& name : reserved)
        m_taken.insert(name.toCaseFolded());
}

QString FolderNames::take(const QString& name, const QString& extension) {
    const QString base = safeFileName(name);
    QString candidate = base + extension;
    for (int number = 2; m_taken.contains(candidate.toCaseFolded()); ++number) {
        const QString suffix = QStringLiteral(" (%1)").arg(number);
        // The suffix fits within the bound: the base gives way.
        candidate = withoutTrailingDotsAndBlanks(bounded(base, maxFileNameLength - suffix.size())) +
                    suffix + extension;
    }
    m_taken.insert(candidate.toCaseFolded());
    return candidate;
}
