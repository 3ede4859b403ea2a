// The file area over the network: listing, fetching, saving and deleting,
// and every way out of the area refused.

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "CommandParser.h"
#include "FileArea.h"
#include "TestServer.h"

namespace
{
// Returns the literal's bytes as they stand in the source. It is used for the non-ASCII names in
// the UTF-8 test.
QByteArray u8(const char* pchText)
{
    return QByteArray(pchText);
}

// The area root is FileData/ inside a temporary directory, and the root string ends with "/",
// which GetBasePath must echo as is. A sibling folder "outside" holds secret.txt, the target every
// escape attempt aims at.
class FileAccessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_cDir.isValid());
        m_strRoot = m_cDir.path() + "/FileData/";
        m_strOutside = m_cDir.path() + "/outside";
        ASSERT_TRUE(QDir().mkpath(m_strRoot));
        ASSERT_TRUE(QDir().mkpath(m_strOutside));
        writeFile(m_strOutside + "/secret.txt", "outside secret");
        m_pcServer.reset(new TestServer(m_strRoot));
        ASSERT_NE(m_pcServer->port(), 0);
        ASSERT_TRUE(m_cClient.connectTo(m_pcServer->port()));
    }
    void TearDown() override
    {
        m_cClient.disconnect();
        m_pcServer.reset();
    }

    // Creates missing parent folders first. The ASSERT on open only returns from this helper, so
    // the test goes on and fails later on the content checks.
    static void writeFile(const QString& strPath, const QByteArray& baContent)
    {
        QDir().mkpath(QFileInfo(strPath).absolutePath());
        QFile cFile(strPath);
        ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        cFile.write(baContent);
    }
    static QByteArray readFile(const QString& strPath)
    {
        QFile cFile(strPath);
        // "<missing>" tells an absent file apart from an empty one: an empty file reads as an
        // empty array.
        return cFile.open(QIODevice::ReadOnly) ? cFile.readAll() : QByteArray("<missing>");
    }
    // Builds a SaveFile payload: a 1024-byte name field padded with zero bytes, then the content.
    // For "a.txt": 5 name bytes, 1019 zeros, then the content. A name longer than 1024 bytes is
    // cut to 1024.
    static QByteArray saveFilePayload(const QByteArray& baName, const QByteArray& baContent)
    {
        QByteArray baField = baName.left(1024);
        baField.append(QByteArray(1024 - baField.size(), '\0'));
        return baField + baContent;
    }
    Reply saveFile(const QByteArray& baName, const QByteArray& baContent)
    {
        return m_cClient.call("SaveFile", saveFilePayload(baName, baContent));
    }
    bool link(const QString& strTarget, const QString& strRelLink)
    {
        // Places a symbolic link at the given path under the root, pointing at strTarget. Returns
        // false if it cannot be made.
        return QFile::link(strTarget, m_strRoot + strRelLink);
    }

    QTemporaryDir m_cDir;
    QString m_strRoot;
    QString m_strOutside;
    std::unique_ptr<TestServer> m_pcServer;
    TestClient m_cClient;
};
}

TEST_F(FileAccessTest, BasePath)
{
    // The payload is ignored. The reply carries the absolute root, trailing "/" included.
    Reply cReply = m_cClient.call("GetBasePath", "ignored");
    EXPECT_EQ(cReply.baName, QByteArray("GetBasePath"));
    EXPECT_EQ(cReply.baPayload, m_strRoot.toUtf8());
    EXPECT_TRUE(QDir::isAbsolutePath(QString::fromUtf8(cReply.baPayload)));
}

TEST_F(FileAccessTest, Listings)
{
    QDir().mkpath(m_strRoot + "sub/inner");
    QDir().mkpath(m_strRoot + "Zeta");
    QDir().mkpath(m_strRoot + "alpha");
    QDir().mkpath(m_strRoot + ".hidden");
    writeFile(m_strRoot + "sub/a.txt", "twelve bytes");
    writeFile(m_strRoot + "sub/B.bin", "");
    writeFile(m_strRoot + "sub/.secret", "x");
    writeFile(m_strRoot + "top.lumo", "abc");

    struct Case
    {
        QByteArray baName;
        QByteArray baPath;
        QByteArray baItems;
    };
    // A folder listing holds only direct subfolders, as paths from the root joined by "|", in byte
    // order ("Zeta" before "alpha"), with dot-names left out. "sub/", "./sub" and "sub" give the
    // same result. A file listing gives "path:size". A missing path, or a file passed as a folder,
    // gives an empty payload.
    const Case acCases[] = {
        {"GetDirList", "", "Zeta|alpha|sub"},
        {"GetDirList", "sub", "sub/inner"},
        {"GetDirList", "sub/", "sub/inner"},
        {"GetDirList", "./sub", "sub/inner"},
        {"GetDirList", "missing", ""},
        {"GetFileList", "", "top.lumo:3"},
        {"GetFileList", "sub", "sub/B.bin:0|sub/a.txt:12"},
        {"GetFileList", "sub/inner", ""},
        {"GetFileList", "top.lumo", ""},
    };
    for (const Case& cCase : acCases)
    {
        Reply cReply = m_cClient.call(cCase.baName, cCase.baPath);
        EXPECT_EQ(cReply.baName, cCase.baName);
        EXPECT_EQ(cReply.baPayload, cCase.baItems) << cCase.baName.constData() << " " << cCase.baPath.constData();
    }
}

TEST_F(FileAccessTest, GetFile)
{
    QByteArray baBinary;
    // 3 MiB plus 7 bytes of varied values, compared byte for byte after the transfer.
    for (int i = 0; i < 3 * 1024 * 1024 + 7; ++i)
    {
        baBinary.append(static_cast<char>(i * 31 + (i >> 9)));
    }
    writeFile(m_strRoot + "pics/big.bin", baBinary);
    writeFile(m_strRoot + "empty.txt", "");
    QDir().mkpath(m_strRoot + "folder");

    Reply cReply = m_cClient.call("GetFile", "pics/big.bin");
    EXPECT_EQ(cReply.baName, QByteArray("GetFile"));
    EXPECT_TRUE(cReply.baPayload == baBinary);
    // An empty file, a missing file, a folder and an empty path all give the same empty payload,
    // with no error text.
    for (const char* pchPath : {"empty.txt", "missing.txt", "folder", ""})
    {
        cReply = m_cClient.call("GetFile", pchPath);
        EXPECT_EQ(cReply.baName, QByteArray("GetFile"));
        EXPECT_TRUE(cReply.baPayload.isEmpty()) << pchPath;
    }
}

TEST_F(FileAccessTest, SaveFile)
{
    // A payload shorter than the 1024-byte name field is refused with "Bad command string."
    Reply cReply = m_cClient.call("SaveFile", QByteArray(1023, '\0'));
    EXPECT_EQ(cReply.baName, QByteArray("SaveFile"));
    EXPECT_EQ(cReply.baPayload, QByteArray("Bad command string."));

    // Empty content creates an empty file. Success is an empty payload.
    cReply = saveFile("nothing.txt", "");
    EXPECT_EQ(cReply.baName, QByteArray("SaveFile"));
    EXPECT_TRUE(cReply.baPayload.isEmpty());
    EXPECT_EQ(readFile(m_strRoot + "nothing.txt"), QByteArray());

    // 22 bytes with a zero byte inside are stored whole, and the missing folders a/b are created.
    QByteArray baContent("project text\0with zero", 22);
    cReply = saveFile("a/b/c.lumo", baContent);
    EXPECT_TRUE(cReply.baPayload.isEmpty());
    EXPECT_EQ(readFile(m_strRoot + "a/b/c.lumo"), baContent);

    // An existing file is not overwritten. An existing folder ("a/b") and an empty name also give
    // "File exists."
    cReply = saveFile("a/b/c.lumo", "replacement");
    EXPECT_EQ(cReply.baPayload, QByteArray("File exists."));
    EXPECT_EQ(readFile(m_strRoot + "a/b/c.lumo"), baContent);
    EXPECT_EQ(saveFile("a/b", "x").baPayload, QByteArray("File exists."));
    EXPECT_EQ(saveFile("", "x").baPayload, QByteArray("File exists."));

    // A name field without a zero byte is all 1024 bytes.
    QByteArray baLongName = QByteArray(1023, 'n') + 'N';
    cReply = m_cClient.call("SaveFile", baLongName + "data");
    EXPECT_EQ(cReply.baName, QByteArray("SaveFile"));
    EXPECT_EQ(cReply.baPayload, QByteArray("Save file failed."));  // too long for the file system

    // A path that runs through an existing file cannot create its folder.
    cReply = saveFile("nothing.txt/inner.txt", "x");
    EXPECT_EQ(cReply.baPayload, QByteArray("Create directory failed."));
}

TEST_F(FileAccessTest, SaveFileReportsAFailedWrite)
{
    // Writes beyond 4096 bytes fail in this process.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending the
    // process. With the limit at 4096 bytes, the 100000-byte save fails and the 1000-byte one
    // succeeds.
    struct rlimit cLimit;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &cLimit), 0);
    cLimit.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cLimit), 0);

    Reply cReply = saveFile("large.bin", QByteArray(100000, 'L'));
    EXPECT_EQ(cReply.baName, QByteArray("SaveFile"));
    EXPECT_EQ(cReply.baPayload, QByteArray("Save file failed."));
    // A failed save leaves no file behind, not even a partial one.
    EXPECT_FALSE(QFile::exists(m_strRoot + "large.bin"));

    cReply = saveFile("small.bin", QByteArray(1000, 's'));
    EXPECT_TRUE(cReply.baPayload.isEmpty());
    EXPECT_EQ(readFile(m_strRoot + "small.bin"), QByteArray(1000, 's'));
}

TEST_F(FileAccessTest, DelFile)
{
    // "tree" holds a read-only file, a hidden file and a hidden folder two levels down. Deleting
    // "tree" must remove all of them.
    writeFile(m_strRoot + "one.txt", "1");
    writeFile(m_strRoot + "tree/ro.txt", "read only");
    writeFile(m_strRoot + "tree/.hidden", "h");
    writeFile(m_strRoot + "tree/deep/.hid/x.txt", "x");
    QFile::setPermissions(m_strRoot + "tree/ro.txt", QFileDevice::ReadOwner);

    struct Case
    {
        QByteArray baPath;
        QByteArray baReply;
    };
    // A second delete of "one.txt", now missing, replies as a success does. Paths ending in "." or
    // ".." are refused with the text below.
    const Case acCases[] = {
        {"one.txt", ""},
        {"one.txt", ""},  // missing: as for success
        {"tree/.", ".. or . can not be delete."},
        {"tree/..", ".. or . can not be delete."},
        {"tree", ""},
    };
    for (const Case& cCase : acCases)
    {
        Reply cReply = m_cClient.call("DelFile", cCase.baPath);
        EXPECT_EQ(cReply.baName, QByteArray("DelFile"));
        EXPECT_EQ(cReply.baPayload, cCase.baReply) << cCase.baPath.constData();
    }
    EXPECT_FALSE(QFileInfo::exists(m_strRoot + "one.txt"));
    EXPECT_FALSE(QFileInfo::exists(m_strRoot + "tree"));
}

TEST_F(FileAccessTest, DelFileNeverRemovesTheAreaItself)
{
    writeFile(m_strRoot + "keep.txt", "k");
    // The empty path, "/", "sub/../", "./" and "//" all name the root itself. Each is refused, and
    // keep.txt survives.
    for (const char* pchPath : {"", "/", "sub/../", "./", "//"})
    {
        Reply cReply = m_cClient.call("DelFile", pchPath);
        EXPECT_EQ(cReply.baName, QByteArray("DelFile"));
        EXPECT_EQ(cReply.baPayload, QByteArray(".. or . can not be delete.")) << pchPath;
    }
    EXPECT_TRUE(QFileInfo::exists(m_strRoot + "keep.txt"));
}

TEST_F(FileAccessTest, PathsLeavingTheAreaAreRefused)
{
    // Links to a folder outside, a file outside, and a path that does not exist.
    ASSERT_TRUE(link(m_strOutside, "outlink"));
    ASSERT_TRUE(link(m_strOutside + "/secret.txt", "filelink"));
    ASSERT_TRUE(link(m_cDir.path() + "/nowhere", "dangling"));
    QDir().mkpath(m_strRoot + "sub");
    QByteArray baAbsSecret = (m_strOutside + "/secret.txt").toUtf8();

    struct Case
    {
        QByteArray baName;
        QByteArray baPayload;
        QByteArray baReply;
    };
    const QByteArray baRefusedDel = ".. or . can not be delete.";
    // Any path that leaves the area, by "..", or through a link or a dangling link, gets the
    // command's usual empty or failure reply. GetFile and listings answer with an empty payload,
    // SaveFile with "Save file failed.", and DelFile with the same text as for "." and "..".
    const Case acCases[] = {
        {"GetFile", "../outside/secret.txt", ""},
        {"GetFile", "sub/../../outside/secret.txt", ""},
        {"GetFile", baAbsSecret, ""},  // appended to the area: not that file
        {"GetFile", "outlink/secret.txt", ""},
        {"GetFile", "filelink", ""},
        {"GetFile", "dangling", ""},
        {"GetFileList", "..", ""},
        {"GetFileList", "../outside", ""},
        {"GetFileList", "outlink", ""},
        {"GetDirList", "../..", ""},
        {"GetDirList", "outlink", ""},
        {"SaveFile", saveFilePayload("../outside/new.txt", "n"), "Save file failed."},
        {"SaveFile", saveFilePayload("outlink/new.txt", "n"), "Save file failed."},
        {"SaveFile", saveFilePayload("dangling", "n"), "Save file failed."},
        {"SaveFile", saveFilePayload("sub/../../escape.txt", "n"), "Save file failed."},
        {"DelFile", "../outside/secret.txt", baRefusedDel},
        {"DelFile", "../outside", baRefusedDel},
        {"DelFile", "outlink/secret.txt", baRefusedDel},
        {"DelFile", "outlink", baRefusedDel},
        {"DelFile", "filelink", baRefusedDel},
    };
    for (const Case& cCase : acCases)
    {
        Reply cReply = m_cClient.call(cCase.baName, cCase.baPayload);
        EXPECT_EQ(cReply.baName, cCase.baName);
        EXPECT_EQ(cReply.baPayload, cCase.baReply)
            << cCase.baName.constData() << " " << cCase.baPayload.left(64).constData();
    }
    // Listings of the root leave the links out.
    EXPECT_EQ(m_cClient.call("GetDirList").baPayload, QByteArray("sub"));
    // The root holds only links besides "sub", so its file listing is empty.
    EXPECT_EQ(m_cClient.call("GetFileList").baPayload, QByteArray());

    // Nothing outside changed: the secret is intact, no new file appeared, and the dangling link's
    // target was not created.
    EXPECT_EQ(readFile(m_strOutside + "/secret.txt"), QByteArray("outside secret"));
    EXPECT_FALSE(QFileInfo::exists(m_strOutside + "/new.txt"));
    EXPECT_FALSE(QFileInfo::exists(m_cDir.path() + "/escape.txt"));
    EXPECT_FALSE(QFileInfo::exists(m_cDir.path() + "/nowhere"));
    EXPECT_TRUE(QFileInfo::exists(m_strOutside));
}

TEST_F(FileAccessTest, LinksInsideTheAreaWork)
{
    writeFile(m_strRoot + "real/data.txt", "inside");
    // A link whose target is inside the area is followed for reads and listed like a folder.
    ASSERT_TRUE(link(m_strRoot + "real", "alias"));
    EXPECT_EQ(m_cClient.call("GetFile", "alias/data.txt").baPayload, QByteArray("inside"));
    EXPECT_EQ(m_cClient.call("GetDirList").baPayload, QByteArray("alias|real"));
    // Deleting the link leaves its target.
    EXPECT_EQ(m_cClient.call("DelFile", "alias").baPayload, QByteArray());
    // isSymLink is false once the link is gone, while its target keeps its content.
    EXPECT_FALSE(QFileInfo(m_strRoot + "alias").isSymLink());
    EXPECT_EQ(readFile(m_strRoot + "real/data.txt"), QByteArray("inside"));
}

TEST_F(FileAccessTest, DeletingAFolderRemovesLinksNotTheirTargets)
{
    // The permissions are recorded so the test can show that deleting the folder did not change
    // them through the link.
    QFile::setPermissions(m_strOutside + "/secret.txt", QFileDevice::ReadOwner | QFileDevice::ReadUser);
    QFileDevice::Permissions ePerm = QFile::permissions(m_strOutside + "/secret.txt");
    writeFile(m_strRoot + "dir/own.txt", "own");
    ASSERT_TRUE(link(m_strOutside + "/secret.txt", "dir/tofile"));
    ASSERT_TRUE(link(m_strOutside, "dir/todir"));
    ASSERT_TRUE(link(m_cDir.path() + "/nowhere", "dir/dangling"));

    // Deleting "dir" removes the links in it, including the dangling one, and leaves their
    // targets, with content and permissions, as they were.
    Reply cReply = m_cClient.call("DelFile", "dir");
    EXPECT_EQ(cReply.baName, QByteArray("DelFile"));
    EXPECT_TRUE(cReply.baPayload.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_strRoot + "dir"));
    EXPECT_EQ(QFile::permissions(m_strOutside + "/secret.txt"), ePerm);
    EXPECT_EQ(readFile(m_strOutside + "/secret.txt"), QByteArray("outside secret"));
}

TEST_F(FileAccessTest, Utf8Names)
{
    // A folder with a non-ASCII name, and a file name with a space. Its size in the listing is 6,
    // the length of "BMdata".
    QByteArray baName = u8("检测/模板 ä.bmp");
    Reply cReply = saveFile(baName, "BMdata");
    EXPECT_TRUE(cReply.baPayload.isEmpty());
    EXPECT_EQ(readFile(m_strRoot + QString::fromUtf8(baName)), QByteArray("BMdata"));
    EXPECT_EQ(m_cClient.call("GetDirList").baPayload, u8("检测"));
    EXPECT_EQ(m_cClient.call("GetFileList", u8("检测")).baPayload, baName + ":6");
    EXPECT_EQ(m_cClient.call("GetFile", baName).baPayload, QByteArray("BMdata"));
    // Deleting the folder also deletes the file inside it.
    EXPECT_TRUE(m_cClient.call("DelFile", u8("检测")).baPayload.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_strRoot + QString::fromUtf8("检测")));
}

TEST_F(FileAccessTest, PathEndsAtItsFirstZeroByte)
{
    writeFile(m_strRoot + "a.txt", "A");
    // The path is 13 bytes long. Reading stops at the zero byte, so only "a.txt" is used.
    EXPECT_EQ(m_cClient.call("GetFile", QByteArray("a.txt\0../../x", 13)).baPayload, QByteArray("A"));
}

TEST(FileAreaTest, Resolve)
{
    QTemporaryDir cDir;
    ASSERT_TRUE(cDir.isValid());
    QString strRoot = cDir.path() + "/FileData/";
    struct Case
    {
        const char* pchRel;
        bool bInside;
        const char* pchAbsTail;   // after the root without its "/"
    };
    // A path inside the area resolves to the root without its trailing "/" plus the cleaned path.
    // A leading "/" still stays under the root. "a/../../FileData2/x" reaches a sibling whose name
    // begins with "FileData" and counts as outside, while "../FileData/x" leaves the area and
    // comes back in, so it is accepted as "/x".
    const Case acCases[] = {
        {"", true, ""},
        {"a/b.txt", true, "/a/b.txt"},
        {"a/../b", true, "/b"},
        {"/etc/passwd", true, "/etc/passwd"},
        {"..", false, nullptr},
        {"a/../../FileData2/x", false, nullptr},
        {"../FileData/x", true, "/x"},
    };
    // The root need not exist yet.
    for (const Case& cCase : acCases)
    {
        // Starts with a value that is not empty, so the check below shows that a refused path
        // clears the output.
        QString strAbs = "stale";
        EXPECT_EQ(resolveInFileArea(strRoot, QString::fromUtf8(cCase.pchRel), &strAbs), cCase.bInside) << cCase.pchRel;
        if (cCase.bInside)
        {
            EXPECT_EQ(strAbs, cDir.path() + "/FileData" + cCase.pchAbsTail);
        }
        else
        {
            EXPECT_TRUE(strAbs.isEmpty());
        }
    }
    // The root is recognised without its trailing "/".
    EXPECT_TRUE(isFileAreaRoot(strRoot, cDir.path() + "/FileData"));
}
