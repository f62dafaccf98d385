/*
 * Takes the device number behind the path, then walks the numbered entries of /proc and checks
 * each process's open descriptors for a character device with that number. Comparing numbers
 * instead of paths also finds a holder that opened the device through another link. The result is
 * a momentary view, as processes may start or end during the walk.
 */
#include "link/port_holders.h"

#include <QFile>
#include <cctype>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace xiema {

namespace {

bool IsNumber(const char *name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name)))
            return false;
    }
    return true;
}

// Whether one of the process's open files is the character device `device`.
bool Holds(const std::string &process, dev_t device)
{
    const std::string fds = process + "/fd";
    DIR *dir = ::opendir(fds.c_str());
    if (dir == nullptr)
        return false; // another user's process: not ours to look into
    bool holds = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (!IsNumber(entry->d_name))
            continue;
        struct stat info {};
        // stat follows the descriptor's link to the open file, and st_rdev is the number of the
        // device itself, not of the file system its node lies on.
        if (::stat((fds + '/' + entry->d_name).c_str(), &info) == 0 && S_ISCHR(info.st_mode)
            && info.st_rdev == device) {
            holds = true;
            break;
        }
    }
    ::closedir(dir);
    return holds;
}

QString ProcessName(const std::string &process)
{
    QFile comm(QString::fromStdString(process + "/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(comm.readLine()).trimmed();
}

} // namespace

QStringList PortHolders(const QString &devicePath)
{
    QStringList holders;
    struct stat target {};
    if (::stat(QFile::encodeName(devicePath).constData(), &target) != 0 || !S_ISCHR(target.st_mode))
        return holders;
    DIR *proc = ::opendir("/proc");
    if (proc == nullptr)
        return holders;
    const std::string self = std::to_string(::getpid());
    while (const dirent *entry = ::readdir(proc)) {
        // This process may have the port open too, but only others are to be named.
        if (!IsNumber(entry->d_name) || self == entry->d_name)
            continue;
        const std::string process = std::string("/proc/") + entry->d_name;
        if (Holds(process, target.st_rdev)) {
            const QString name = ProcessName(process);
            // The name is empty when the process ended meanwhile; several processes of one name
            // are listed once.
            if (!name.isEmpty() && !holders.contains(name))
                holders << name;
        }
    }
    ::closedir(proc);
    return holders;
}

} // namespace xiema
