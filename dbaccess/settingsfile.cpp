/*
 * Turns a settings file's bytes into a table keyed by lowercase "section/key" and answers lookups
 * from it through value(). read() deals with the file system and hands the bytes to parse(), which
 * does the line-by-line work; both record the path so that messages can name the file.
 */
#include "dbaccess/settingsfile.h"

#include "dbaccess/error.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

namespace db {

SettingsFile SettingsFile::read(const QString& path)
{
    QFile file(path);
    // An absent file is not an error: the result holds no values and exists() stays false, so it
    // can be told apart from an empty file.
    if (!file.exists()) {
        SettingsFile empty;
        empty.path_ = path;
        return empty;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Unreadable(QStringLiteral("Cannot read the settings file %1: %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString()));
    SettingsFile settings = parse(file.readAll(), path);
    settings.exists_ = true;
    return settings;
}

SettingsFile SettingsFile::parse(const QByteArray& text, const QString& path)
{
    SettingsFile settings;
    settings.path_ = path;
    settings.exists_ = true;
    QByteArray body = text;
    // A UTF-8 byte order mark would otherwise become part of the first key or section name.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QString section;
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray head = line.trimmed();
        if (head.isEmpty() || head.startsWith(';') || head.startsWith('#'))
            continue;
        if (head.startsWith('[') && head.endsWith(']')) {
            section = QString::fromUtf8(head.mid(1, head.size() - 2).trimmed());
            continue;
        }
        // The untrimmed line is split here, so the value keeps its leading and trailing spaces;
        // only the key is trimmed.
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QString key = QString::fromUtf8(line.left(equals).trimmed());
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString value = utf8.decode(line.mid(equals + 1));
        if (utf8.hasError())
            throw Error(QStringLiteral("The value of %1 in the settings file %2 is not UTF-8 text")
                            .arg(key, QDir::toNativeSeparators(path)));
        const QString name = entryName(section, key);
        // A later line that repeats the same section and key, in any letter case, is ignored.
        if (!settings.values_.contains(name))
            settings.values_.insert(name, value);
    }
    return settings;
}

QString SettingsFile::entryName(const QString& section, const QString& key)
{
    // Example: section "Database" and key "Host" give "database/host".
    return section.toLower() + QLatin1Char('/') + key.toLower();
}

std::optional<QString> SettingsFile::value(const QString& section, const QString& key) const
{
    const auto it = values_.constFind(entryName(section, key));
    if (it == values_.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace db
