// tarnel-settings KEY: prints one connection setting (host, port, user,
// password or lock-wait-timeout) as the programs see it: the settings file beside this program,
// then the environment. The scripts read their settings through it.
#include "dbaccess/error.h"
#include "dbaccess/settings.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    const QStringList keys{QStringLiteral("host"), QStringLiteral("port"), QStringLiteral("user"),
                           QStringLiteral("password"), QStringLiteral("lock-wait-timeout")};
    if (arguments.size() != 1 || !keys.contains(arguments.first())) {
        std::fprintf(stderr, "usage: tarnel-settings host|port|user|password|lock-wait-timeout\n");
        return 2;
    }
    try {
        const db::ConnectionSettings s = db::Settings::connection({});
        const QString& key = arguments.first();
        const QString value = key == keys[0] ? s.host
            : key == keys[1]                 ? QString::number(s.port)
            : key == keys[2]                 ? s.user
            : key == keys[3]                 ? s.password
                                             : QString::number(s.lockWaitTimeoutSeconds);
        const QByteArray bytes = value.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
        return 0;
    } catch (const db::Error& e) {
        std::fprintf(stderr, "tarnel-settings: %s\n", e.text().toLocal8Bit().constData());
        return 1;
    }
}
