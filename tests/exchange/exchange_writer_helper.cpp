// One write to an exchange file in a process of its own, for tests that kill a writer mid-way or
// write as another user.
//
//   exchange_writer_helper [--user UID] [--repeat N] PATH SECTION KEY VALUE
//
// --user: switch to that user and group (no other groups) before writing; needs root.
// --repeat: the value is VALUE N times over, so that the write takes a while.
// Exit code 0: written; 3: refused, the message on standard error; 2: bad use or no such user switch.
#include "exchange/IniTools.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    long user = -1;
    long repeat = 1;
    int arg = 1;
    for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
        if (std::strcmp(argv[arg], "--user") == 0)
            user = std::strtol(argv[arg + 1], nullptr, 10);
        else if (std::strcmp(argv[arg], "--repeat") == 0)
            repeat = std::strtol(argv[arg + 1], nullptr, 10);
        else
            break;
    }
    if (argc - arg != 4 || repeat < 1) {
        std::fputs("usage: exchange_writer_helper [--user UID] [--repeat N] PATH SECTION KEY VALUE\n", stderr);
        return 2;
    }
    if (user >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(user)) != 0 || ::setuid(uid_t(user)) != 0)) {
        std::perror("switching user");
        return 2;
    }
    const QString value = QString::fromLocal8Bit(argv[arg + 3]).repeated(repeat);
    try {
        exchange::writeValue(QString::fromLocal8Bit(argv[arg]), QString::fromLocal8Bit(argv[arg + 1]),
                             QString::fromLocal8Bit(argv[arg + 2]), value, "UTF-8");
    } catch (const exchange::WriteError &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 3;
    }
    return 0;
}
