/*
 * Turns drafts into bytes and back, and stores and finds them on disk. encodeDraft and decodeDraft
 * define the JSON form; writeDraft encodes and replaces the file whole; findDraft reads a file,
 * checks it with decodeDraft and compares its knowledge base. A file that fails any check is
 * renamed aside rather than read into a session.
 */
#include "documents/Drafts.h"

#include "store/KnowledgeBase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Checked before any other field, so a JSON file of another kind or a later version is rejected
// outright.
const QString formatName = QStringLiteral("lanjian-draft");
constexpr int formatVersion = 1;

// The decimal text of an ID, as the session holds it; no value for anything
// else (blanks, signs of plus, leading zeros, words).
std::optional<QString> idText(const QJsonValue& value) {
    // The round trip rejects every other spelling of a number: "007" reads as 7, whose text "7"
    // differs, so it gives no value. A non-string value reads as the empty text and fails too.
    bool isNumber = false;
    const QString text = value.toString();
    const int id = text.toInt(&isNumber);
    if (!isNumber || QString::number(id) != text)
        return std::nullopt;
    return text;
}

std::optional<EditMode> modeOf(const QJsonValue& value) {
    // A missing or non-integer value reads as -1 and falls to the default branch; only the three
    // modes a session edits in are accepted.
    switch (value.toInt(-1)) {
    case int(EditMode::AddDocument):
        return EditMode::AddDocument;
    case int(EditMode::AddDirectory):
        return EditMode::AddDirectory;
    case int(EditMode::Modify):
        return EditMode::Modify;
    default:
        return std::nullopt;
    }
}

bool isLineBreak(const QString& text) {
    // The three breaks lineBreakOf in the edit session can yield; any other text is no valid
    // draft.
    return text == u"\n" || text == u"\r\n" || text == u"\r";
}

} // namespace

QString draftFolder(const QString& dataDirectory) {
    return dataDirectory + QStringLiteral("/drafts");
}

QString draftFilePath(const QString& dataDirectory, const QString& knowledgeBasePath) {
    return draftFolder(dataDirectory) + u'/' + storageKeyOf(knowledgeBasePath) +
           QStringLiteral(".draft");
}

// The time is written in UTC with milliseconds, the form decodeDraft reads back with
// Qt::ISODateWithMs.
QByteArray encodeDraft(const Draft& draft) {
    const EditSnapshot& session = draft.session;
    const QJsonObject object{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), formatVersion},
        {QStringLiteral("knowledgeBase"), draft.knowledgeBase},
        {QStringLiteral("written"), draft.written.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("mode"), int(session.mode)},
        {QStringLiteral("targetId"), session.targetId},
        {QStringLiteral("targetTime"), session.targetTime},
        {QStringLiteral("parentText"), session.parentText},
        {QStringLiteral("name"), session.name},
        {QStringLiteral("summary"), session.summary},
        {QStringLiteral("body"), session.body},
        {QStringLiteral("lineBreak"), session.lineBreak}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<Draft> decodeDraft(const QByteArray& bytes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("format")).toString() != formatName ||
        object.value(QStringLiteral("version")).toInt(-1) != formatVersion)
        return std::nullopt;
    // targetId and mode are left out here: idText and modeOf check them below.
    for (const char* text : {"knowledgeBase", "written", "targetTime", "parentText", "name",
                             "summary", "body", "lineBreak"})
        if (!object.value(QLatin1String(text)).isString())
            return std::nullopt;
    const std::optional<EditMode> mode = modeOf(object.value(QStringLiteral("mode")));
    const std::optional<QString> targetId = idText(object.value(QStringLiteral("targetId")));
    const QString lineBreak = object.value(QStringLiteral("lineBreak")).toString();
    const QDateTime written = QDateTime::fromString(
        object.value(QStringLiteral("written")).toString(), Qt::ISODateWithMs);
    if (!mode || !targetId || !isLineBreak(lineBreak) || !written.isValid())
        return std::nullopt;
    return Draft{.knowledgeBase = object.value(QStringLiteral("knowledgeBase")).toString(),
                 .written = written,
                 .session = {.mode = *mode,
                             .targetId = *targetId,
                             .targetTime = object.value(QStringLiteral("targetTime")).toString(),
                             .parentText = object.value(QStringLiteral("parentText")).toString(),
                             .name = object.value(QStringLiteral("name")).toString(),
                             .summary = object.value(QStringLiteral("summary")).toString(),
                             .body = object.value(QStringLiteral("body")).toString(),
                             .lineBreak = lineBreak}};
}

QString writeDraft(const QString& file, const Draft& draft) {
    const QByteArray bytes = encodeDraft(draft);
    // Checked before the disk is touched, so an oversized draft never replaces a smaller one
    // already there.
    if (bytes.size() > maximumDraftSize)
        return QStringLiteral("内容过长");
    // The drafts folder may not exist yet on the first write.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile target(file);
    // A short write or failed commit leaves the old file as it was, since QSaveFile drops its
    // uncommitted temporary file.
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() ||
        !target.commit())
        return target.errorString();
    return QString();
}

DraftLookup findDraft(const QString& file, const QString& knowledgeBase) {
    QFile source(file);
    // An empty lookup has kind None.
    if (!source.exists())
        return {};
    std::optional<Draft> draft;
    if (source.size() <= maximumDraftSize && source.open(QIODevice::ReadOnly)) {
        // At most one byte over the limit is read, so a file that grew after the size check is not
        // read whole and fails to parse.
        draft = decodeDraft(source.read(maximumDraftSize + 1));
        source.close();
    }
    // A well-formed draft of another knowledge base is treated as unusable too.
    if (draft && draft->knowledgeBase == knowledgeBase)
        return {.kind = DraftLookup::Kind::Found, .draft = *draft, .keptAside = QString()};
    const QString aside = file + QStringLiteral(".unusable");
    // QFile::rename does not overwrite, so an earlier aside file is removed first; if the rename
    // still fails, keptAside stays empty and the file keeps its name.
    QFile::remove(aside);
    return {.kind = DraftLookup::Kind::Unusable,
            .draft = {},
            .keptAside = QFile::rename(file, aside) ? aside : QString()};
}
