/*
 * Sets up a folder with little room for writes, either by mounting a tmpfs and padding it with a
 * filler file, or by keeping the byte count for a later file-size limit. The given files are
 * written after the mount, since mounting hides what the directory held before.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>

namespace tarvik::test {

namespace {
rlimit g_before{};
}

SmallDisk::SmallDisk(qint64 capacity, qint64 free, const QMap<QString, QByteArray> &files) : m_free(free)
{
    const auto writeFiles = [&] {
        for (auto i = files.begin(); i != files.end(); ++i) {
            QFile f(path(i.key()));
            if (f.open(QIODevice::WriteOnly))
                f.write(i.value());
        }
    };
    const QByteArray where = QFile::encodeName(m_dir.path());
    const QByteArray options = "size=" + QByteArray::number(capacity) + ",mode=0777";
    // TARVIK_TEST_NO_MOUNT runs the stand-in where mounting would work.
    if (qEnvironmentVariableIsSet("TARVIK_TEST_NO_MOUNT")) {
        m_why = QStringLiteral("mounting is turned off by TARVIK_TEST_NO_MOUNT");
        writeFiles();
        return;
    }
    if (::mount("tarvik-test", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        m_why = QStringLiteral("a small file system cannot be mounted here: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        writeFiles();
        return;
    }
    m_mounted = true;
    writeFiles();
    QFile filler(path(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly))
        return;
    // Each block is flushed so that statvfs sees it. With free = 4096 the loop goes on while more
    // than 4608 bytes are left; a failed statvfs gives -1 and ends it.
    const QByteArray block(512, 'x');
    while (freeBytes() > free + qint64(block.size()) && filler.write(block) == block.size())
        filler.flush();
}

SmallDisk::~SmallDisk()
{
    if (m_limited)
        ::setrlimit(RLIMIT_FSIZE, &g_before);
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString SmallDisk::path(const QString &name) const
{
    return QDir(m_dir.path()).filePath(name);
}

void SmallDisk::limitThisProcess()
{
    // A second call would save the lowered limit into g_before and lose the real one. SIGXFSZ is
    // ignored below because by default it ends the process instead of letting the write fail.
    if (m_mounted || m_limited)
        return;
    ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &g_before);
    // Only the soft limit is lowered; with the hard limit unchanged, the destructor can raise it
    // again without privileges.
    rlimit limit = g_before;
    limit.rlim_cur = rlim_t(m_free);
    m_limited = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs s{};
    if (::statvfs(QFile::encodeName(m_dir.path()).constData(), &s) != 0)
        return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

} // namespace tarvik::test
