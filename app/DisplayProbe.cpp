#include "app/DisplayProbe.h"

#include <QDir>
#include <QFile>

#include <xcb/xcb.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

bool xDisplayAnswers(const QByteArray &display)
{
    if (display.isEmpty())
        return false;
    // The same connection Qt's xcb platform makes, authorisation included; let go at once.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return answers;
}

bool waylandDisplayAnswers(const QString &display, const QString &runtimeDir)
{
    if (display.isEmpty())
        return false;
    if (!QDir::isAbsolutePath(display) && runtimeDir.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(QDir::isAbsolutePath(display) ? display : runtimeDir + QLatin1Char('/') + display);
    sockaddr_un address{};
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answers;
}

bool displayReachable()
{
    return xDisplayAnswers(qgetenv("DISPLAY"))
        || waylandDisplayAnswers(qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString displaysNamed()
{
    QStringList named;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const QString value = qEnvironmentVariable(name);
        named << (value.isEmpty() ? QStringLiteral("%1 unset").arg(QLatin1String(name))
                                  : QStringLiteral("%1=%2").arg(QLatin1String(name), value));
    }
    return named.join(QStringLiteral(", "));
}

} // namespace app
