/*
 * Writes a document to a hidden part file beside its target and renames it over the target once it
 * is complete, so the old file stays until then. open() creates and locks the part file, the
 * caller writes through device(), and commit() checks, syncs and renames. The first failure is
 * kept in m_failure; after it writes are refused and commit() returns that reason. Without a
 * successful commit() the destructor removes the part file.
 */
#include "OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik {

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Part files of `name` that nobody holds: left by a program that was killed while writing.
void removeStaleParts(const QDir &dir, const QString &name)
{
    // The six "?" stand for the characters mkstemp fills in: for report.pdf this matches names
    // like .report.pdf.a1B2c3. The leading dot is why QDir::Hidden is needed.
    const QString pattern = QStringLiteral(".%1.??????").arg(name);
    for (const QString &entry : dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QByteArray path = QFile::encodeName(dir.filePath(entry));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // The kernel drops a lock when its holder dies, so getting it without waiting means no
        // writer holds this part file.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}

// Why a writer that keeps its errors to itself lost bytes: the file system's answer to a
// further write at the end (a full disk, a file-size limit, a failing device).
QString lostWriteReason(int fd)
{
    // The old end is remembered so that the probe's bytes can be cut off again.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const QByteArray probe(64 * 1024, '\0');
    const ssize_t n = ::write(fd, probe.constData(), size_t(probe.size()));
    // Saved at once, because ftruncate may change errno.
    const int error = errno;
    if (end >= 0)
        (void)::ftruncate(fd, end);
    if (n < 0)
        return systemReason(error);
    // The probe went through at least in part, so the system has no reason to give.
    return QStringLiteral("the file was not written whole");
}

} // namespace

class OutputFile::Device : public QIODevice
{
public:
    explicit Device(OutputFile &owner) : m_owner(owner) {}

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // Nothing is added after a failed write, which would leave a gap in the document.
        if (m_owner.m_failure)
            return -1;
        qint64 done = 0;
        while (done < size) {
            // write() may take less than asked: if 4096 of 10000 bytes go through, the next round
            // asks for the remaining 5904.
            const ssize_t n = ::write(m_owner.m_fd, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A result of 0 sets no errno, so it is reported as a full disk.
                const QString reason = systemReason(n < 0 ? errno : ENOSPC);
                m_owner.fail(reason);
                setErrorString(reason);
                return -1;
            }
            done += n;
        }
        return size;
    }

private:
    OutputFile &m_owner;
};

// Made absolute at once, so a later change of the working folder does not move the target.
OutputFile::OutputFile(const QString &target) : m_target(QFileInfo(target).absoluteFilePath()) {}

OutputFile::~OutputFile()
{
    if (m_device)
        m_device->close();
    if (m_fd >= 0) {
        // Unlinked before the close releases the lock. After a commit the part name no longer
        // exists, so there is nothing to remove.
        if (!m_committed)
            ::unlink(QFile::encodeName(m_part).constData());
        ::close(m_fd);
    }
}

QString OutputFile::shownTarget() const
{
    return QDir::toNativeSeparators(m_target);
}

std::optional<QString> OutputFile::open()
{
    const QFileInfo target(m_target);
    if (target.isDir())
        return QStringLiteral("it is a folder");
    const QDir dir = target.absoluteDir();
    if (!dir.exists())
        return QStringLiteral("the folder does not exist");
    removeStaleParts(dir, target.fileName());
    // The part file lies in the target's own folder because rename() cannot cross file systems.
    // mkstemp writes the chosen name back into this buffer.
    QByteArray pattern = QFile::encodeName(dir.filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0)
        return systemReason(errno);
    m_part = QFile::decodeName(pattern);
    ::fcntl(m_fd, F_SETFD, FD_CLOEXEC);
    ::flock(m_fd, LOCK_EX); // ours alone: tells a later writer that this part file is in use
    m_device = std::make_unique<Device>(*this);
    // Unbuffered, so a write reaches writeData() at once and its failure is known before commit().
    m_device->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return std::nullopt;
}

QIODevice *OutputFile::device()
{
    return m_device.get();
}

QString OutputFile::partPath() const
{
    return m_part;
}

bool OutputFile::failed() const
{
    return m_failure.has_value();
}

void OutputFile::fail(const QString &reason)
{
    if (!m_failure)
        m_failure = reason;
}

std::optional<QString> OutputFile::commit(const WholeCheck &whole)
{
    if (m_fd < 0)
        return QStringLiteral("the file was not opened");
    if (m_failure)
        return m_failure;
    // Runs before the rename, so a document that fails the check does not replace the target.
    if (whole && !whole(m_part))
        return m_failure = lostWriteReason(m_fd);
    // The bytes must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (::fsync(m_fd) != 0)
        return m_failure = systemReason(errno);
    // The part file was made private by mkstemp; the result is an ordinary document.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
    const QByteArray part = QFile::encodeName(m_part);
    const QByteArray target = QFile::encodeName(m_target);
    if (::rename(part.constData(), target.constData()) != 0)
        return m_failure = systemReason(errno);
    m_committed = true;
    // The rename itself is durable once the folder is synced.
    const int dirFd = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened does not fail the commit, since the file already has its
    // final name.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return std::nullopt;
}

// Reads only the end of the file and the place it points to: the number after startxref must be
// the offset of the word "xref". A file cut short loses its ending and is refused.
bool pdfIsWhole(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    if (size < 32)
        return false;
    const qint64 tailSize = qMin<qint64>(size, 64);
    f.seek(size - tailSize);
    const QByteArray tail = f.read(tailSize);
    static const QRegularExpression end(QStringLiteral("startxref\\s+(\\d+)\\s+%%EOF\\s*$"));
    const QRegularExpressionMatch m = end.match(QString::fromLatin1(tail));
    if (!m.hasMatch())
        return false;
    // A number too large for qint64 gives 0, which the next test refuses.
    const qint64 xref = m.captured(1).toLongLong();
    // Four bytes must fit after the offset: in a file of 1000 bytes 995 passes and 996 does not.
    if (xref <= 0 || xref >= size - 4 || !f.seek(xref))
        return false;
    return f.read(4) == "xref";
}

} // namespace tarvik
