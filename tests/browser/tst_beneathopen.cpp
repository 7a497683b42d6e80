// Opening a path beneath a directory: links are followed only while they stay beneath
// it, by openat2 where the kernel has it and by the walk that stands in for it on older
// kernels, with the same answers, also while entries on the way are swapped.

#include "common/other/beneathopen.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

// QtTest calls init() before each data row, so a row starts from a fresh tree and a fresh
// descriptor of "base", and nothing a previous row created can affect it.
class BeneathOpenTest : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void opensOnlyBeneath_data();
    void opensOnlyBeneath();
    void nothingOutsideWhileAnEntryIsSwapped_data();
    void nothingOutsideWhileAnEntryIsSwapped();

private:
    void write(const QString& path, const QByteArray& content);
    void link(const QByteArray& target, const QString& name);
    // What the open gave: the file's content, or the errno's name.
    QByteArray open(bool walk, const QByteArray& path);

    QScopedPointer<QTemporaryDir> dir_;
    QString base_;
    int baseFd_ = -1;
};

void BeneathOpenTest::write(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The target is stored as given and need not exist yet, which is what lets the loop be built. A
// relative target is resolved from the link's own directory, not from base_.
void BeneathOpenTest::link(const QByteArray& target, const QString& name)
{
    QCOMPARE(::symlink(target.constData(), QFile::encodeName(base_ + '/' + name).constData()), 0);
}

void BeneathOpenTest::init()
{
    // The descriptor of the previous row still refers to the old tree, which the reset below
    // removes.
    if (baseFd_ >= 0)
        ::close(baseFd_);
    dir_.reset(new QTemporaryDir);
    QVERIFY(dir_->isValid());
    base_ = dir_->filePath("base");
    QVERIFY(QDir().mkpath(base_ + "/a"));
    // Lies next to "base", so a single ".." too many is enough to reach it.
    QVERIFY(QDir().mkpath(dir_->filePath("outside")));
    write(base_ + "/a/file", "a file");
    write(dir_->filePath("outside/secret"), "outside");
    link("a/file", "beside");
    link("a", "dirlink");
    link("../a/file", "a/updown");
    link(QFile::encodeName(dir_->filePath("outside/secret")), "absolute");
    link("../outside/secret", "up");
    // From "a", the first ".." leads to "base" and only the second one leaves it.
    link("../../outside/secret", "a/up");
    link("loop2", "loop1");
    link("loop1", "loop2");
    // O_PATH gives a descriptor that cannot be read from but can serve as the starting point of a
    // lookup.
    baseFd_ = ::open(QFile::encodeName(base_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(baseFd_ >= 0);
}

QByteArray BeneathOpenTest::open(bool walk, const QByteArray& path)
{
    const int flags = O_RDONLY | O_CLOEXEC;
    const int fd = walk ? Common::openBeneathByWalk(baseFd_, path, flags) : Common::openBeneath(baseFd_, path, flags);
    if (fd < 0) {
        // Names rather than strerror texts, so that the expected results do not depend on the C
        // library's wording.
        switch (errno) {
        case EXDEV:
            return "EXDEV";
        case ENOENT:
            return "ENOENT";
        case ENOTDIR:
            return "ENOTDIR";
        case ELOOP:
            return "ELOOP";
        default:
            return std::strerror(errno);
        }
    }
    QFile file;
    // The QFile takes over the descriptor and closes it on return; the swap test makes thousands
    // of these calls and would otherwise run out of descriptors.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    return file.readAll();
}

void BeneathOpenTest::opensOnlyBeneath_data()
{
    QTest::addColumn<bool>("walk");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("result");
    // The same 13 cases run through both entry points with the same expected results, which makes
    // 26 rows.
    for (const bool walk : {false, true}) {
        const char* const how = walk ? "walk" : "openat2 or walk";
        QTest::addRow("%s: a file", how) << walk << QByteArray("a/file") << QByteArray("a file");
        QTest::addRow("%s: a link beside it", how) << walk << QByteArray("beside") << QByteArray("a file");
        QTest::addRow("%s: through a link to a directory", how)
            << walk << QByteArray("dirlink/file") << QByteArray("a file");
        // The lookup climbs from "a" to "base" and goes down again without passing above it, so
        // the ".." in the link is allowed.
        QTest::addRow("%s: a link up and down again", how) << walk << QByteArray("a/updown") << QByteArray("a file");
        QTest::addRow("%s: an absolute link", how) << walk << QByteArray("absolute") << QByteArray("EXDEV");
        QTest::addRow("%s: a link up and out", how) << walk << QByteArray("up") << QByteArray("EXDEV");
        QTest::addRow("%s: a link out from below", how) << walk << QByteArray("a/up") << QByteArray("EXDEV");
        QTest::addRow("%s: .. above the directory", how)
            << walk << QByteArray("../outside/secret") << QByteArray("EXDEV");
        // A placeholder, because the rows are built before init() has created the temporary
        // directory; the test puts in the real path.
        QTest::addRow("%s: an absolute path", how) << walk << QByteArray("@OUTSIDE@/secret") << QByteArray("EXDEV");
        QTest::addRow("%s: a missing file", how) << walk << QByteArray("a/none") << QByteArray("ENOENT");
        QTest::addRow("%s: a missing file through a link", how)
            << walk << QByteArray("dirlink/none") << QByteArray("ENOENT");
        QTest::addRow("%s: a file taken for a directory", how)
            << walk << QByteArray("a/file/x") << QByteArray("ENOTDIR");
        QTest::addRow("%s: links in a loop", how) << walk << QByteArray("loop1") << QByteArray("ELOOP");
    }
}

void BeneathOpenTest::opensOnlyBeneath()
{
    QFETCH(bool, walk);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, result);
    path.replace("@OUTSIDE@", QFile::encodeName(dir_->filePath("outside")));
    QCOMPARE(open(walk, path), result);
}

void BeneathOpenTest::nothingOutsideWhileAnEntryIsSwapped_data()
{
    QTest::addColumn<bool>("walk");
    QTest::newRow("openat2 or walk") << false;
    QTest::newRow("walk") << true;
}

// A directory swapped again and again with a link to a directory outside.
void BeneathOpenTest::nothingOutsideWhileAnEntryIsSwapped()
{
    QFETCH(bool, walk);
    QVERIFY(QDir().mkpath(base_ + "/r"));
    write(base_ + "/r/x", "inside");
    write(dir_->filePath("outside/x"), "outside");
    link(QFile::encodeName(dir_->filePath("outside")), "r-swap");
    const QByteArray swapped = QFile::encodeName(base_ + "/r");
    const QByteArray other = QFile::encodeName(base_ + "/r-swap");
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        // The exchange is atomic, so "r" exists at every moment, either as the directory or as the
        // link to the outside. Two plain renames would leave gaps in which the open merely finds
        // nothing.
        while (!stop)
            ::renameat2(AT_FDCWD, swapped.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE);
    });
    // Runs on every way out, also when a check below fails: destroying a thread that is still
    // joinable terminates the program. stop has to be set first, or join() would wait forever.
    const auto joiner = qScopeGuard([&] {
        stop = true;
        swapper.join();
    });
    int inside = 0;
    int outside = 0;
    for (int i = 0; i < 5000; ++i) {
        const QByteArray read = open(walk, "r/x");
        // Adds 1 on a match. An open refused because it met the link, such as with EXDEV, counts
        // for neither side.
        inside += read == "inside";
        outside += read == "outside";
    }
    QCOMPARE(outside, 0);
    // Without this the test would also pass if all 5000 opens had failed.
    QVERIFY(inside > 0);
}

QTEST_GUILESS_MAIN(BeneathOpenTest)
#include "tst_beneathopen.moc"
