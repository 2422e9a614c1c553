#include "backup/optionfile.h"

#include "dbaccess/codec.h"
#include "dbaccess/error.h"

#include <QDir>

namespace backup {
namespace {

// A value between double quotes, as the client's option files read it:
// a backslash and a double quote are escaped with a backslash.
QByteArray quoted(const QByteArray& value)
{
    QByteArray out = "\"";
    for (char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out + '"';
}

} // namespace

QByteArray OptionFile::text(const db::ConnectionSettings& settings)
{
    const db::TextCodec& codec = db::windows1251();
    return "[client]\n"
           "user="
        + quoted(codec.encode(settings.user)) + "\npassword=" + quoted(codec.encode(settings.password)) + "\nhost="
        + quoted(settings.host.toUtf8()) + "\nport=" + QByteArray::number(settings.port) + "\nprotocol=TCP\n";
}

OptionFile::OptionFile(const db::ConnectionSettings& settings)
    : file_(QDir::tempPath() + QStringLiteral("/tarnel-dump-XXXXXX.cnf"))
{
    // QTemporaryFile creates the file readable and writable by its owner only.
    const QByteArray content = text(settings);
    if (!file_.open() || !file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file_.write(content) != content.size() || !file_.flush())
        throw db::Error(QStringLiteral("Cannot write the dump client's option file in %1: %2; nothing was changed")
                            .arg(QDir::toNativeSeparators(QDir::tempPath()), file_.errorString()));
}

QString OptionFile::argument() const
{
    return QStringLiteral("--defaults-file=") + QDir::toNativeSeparators(path());
}

} // namespace backup
