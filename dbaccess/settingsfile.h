#pragma once

#include "dbaccess/error.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace db {

// A settings file read exactly as written, for the programs and the scripts
// alike:
//   [section]          starts a section
//   key=value          the value is every byte after the first "=" up to the
//                      end of the line: no quotes, escapes, lists or
//                      comments inside a value, spaces kept
//   ; text  or  # text a comment line
// Blank lines and other lines are skipped; spaces around a key or a section
// name do not count, nor does letter case in them. A line may end in CR LF.
// The first line that gives a key holds. The text is UTF-8.
class SettingsFile {
public:
    // A file that is there but cannot be opened (no permission, a folder
    // in the way): the reader may go on without it.
    class Unreadable : public Error {
    public:
        using Error::Error;
    };

    // An absent file reads as an empty one. Throws Unreadable when the file
    // exists but cannot be read, db::Error when it is not UTF-8 text.
    static SettingsFile read(const QString& path);
    static SettingsFile parse(const QByteArray& text, const QString& path = {});

    const QString& path() const { return path_; }
    bool exists() const { return exists_; }
    // nullopt when the file does not give the key in that section.
    std::optional<QString> value(const QString& section, const QString& key) const;

private:
    static QString entryName(const QString& section, const QString& key);

    QString path_;
    bool exists_ = false;
    QHash<QString, QString> values_;
};

} // namespace db
