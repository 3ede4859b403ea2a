// The saving step: file names, formats, pictures of the store, folders.

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>

#include "SaveLoadUtil.h"

namespace {

// Builds the saving step's config text. With the defaults (Identity 2, Format 2, view 4, Gray
// picture 1) the step writes one file, "part-.bmp".
struct SaveCfg
{
    QString m_strBasePath;
    QString m_strStringID = "part";
    int m_nIsStringID = 0;
    QString m_strSeparator = "-";
    int m_nIdentity = 2;
    int m_nFormat = 2;
    int m_nExg = 0;
    int m_nWnd = 4;
    QString m_strPicType = "Gray";
    int m_nPicID = 1;

    QString text() const
    {
        QString s = "<BasePath>" + m_strBasePath + "</BasePath>";
        // An empty StringID or Separator leaves its tag out entirely, so the step sees the tag as
        // missing rather than empty.
        if (!m_strStringID.isEmpty())
            s += "<StringID>" + m_strStringID + "</StringID>";
        s += QString("<IsStringID>%1</IsStringID>").arg(m_nIsStringID);
        if (!m_strSeparator.isEmpty())
            s += "<Separator>" + m_strSeparator + "</Separator>";
        s += QString("<Identity>%1</Identity><Format>%2</Format><Exg>%3</Exg><Wnd>%4</Wnd>")
                 .arg(m_nIdentity)
                 .arg(m_nFormat)
                 .arg(m_nExg)
                 .arg(m_nWnd);
        // The PicType and PicID tags are written only for view 4. Any other view gets just the
        // common tags.
        if (m_nWnd == 4)
            s += "<PicType>" + m_strPicType + "</PicType>" + QString("<PicID>%1</PicID>").arg(m_nPicID);
        return s;
    }
};

class SavingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The output folder must exist before BasePath points at it, so that tests can list it
        // right after a save.
        ASSERT_TRUE(m_cDir.isValid());
        m_strOut = m_cDir.path() + "/out";
        ASSERT_TRUE(QDir().mkdir(m_strOut));
        m_cCfg.m_strBasePath = m_strOut;
        // Gray8 picture 1 (4 x 2) and colour picture 2 (3 x 2) to save.
        putGray8(m_pcRAZ.get(), 1, 4, 2, [](int x, int y) { return x * 40 + y * 7; });
        // Colour pixel (0, 0) is qRgb(200, 0, 10), stored as bytes 10, 0, 200.
        putDIB(m_pcRAZ.get(), 2, 3, 2, [](int x, int y) { return qRgb(200 - x * 50, x * 30 + y, 10 + y * 100); });
    }

    // Runs the step and gives the files of the folder.
    QStringList save(const SaveCfg& cCfg)
    {
        // EXPECT rather than ASSERT, so the folder listing is still returned when the answer is
        // unexpected.
        EXPECT_EQ(QString(), runSaving(m_pcRAZ.get(), cCfg.text()));
        return filesIn(m_strOut);
    }

    QTemporaryDir m_cDir;
    QString m_strOut;
    // The store is created when the fixture is constructed, before SetUp fills it, and is released
    // through StoreDeleter.
    StorePtr m_pcRAZ = newStore();
    SaveCfg m_cCfg;
};

TEST_F(SavingTest, RunningNumberCountsUpInEitherOrder)
{
    m_cCfg.m_nIdentity = 1;
    m_cCfg.m_nFormat = 1;
    // The running number is process-wide and shared with other tests, so the test reads its
    // current value instead of assuming one. With n = 5, the saves write part-5.png, then
    // part-6.png, then 7-part.png, and the counter ends at 8.
    const int n = gNumber.load();
    EXPECT_EQ(QStringList{QString("part-%1.png").arg(n)}, save(m_cCfg));
    EXPECT_EQ(QStringList({QString("part-%1.png").arg(n), QString("part-%1.png").arg(n + 1)}), save(m_cCfg));
    m_cCfg.m_nExg = 1;
    const QStringList lst = save(m_cCfg);
    // Three files are in the folder by now, so only membership of the swapped name is checked.
    EXPECT_TRUE(lst.contains(QString("%1-part.png").arg(n + 2))) << lst.join(",").toStdString();
    EXPECT_EQ(n + 3, gNumber.load());
}

TEST_F(SavingTest, NoIdentityWritesOneFileOverAndOver)
{
    m_cCfg.m_nFormat = 0;
    // Identity 2 adds no number, so the second save writes over the same file.
    EXPECT_EQ(QStringList{"part-.jpg"}, save(m_cCfg));
    EXPECT_EQ(QStringList{"part-.jpg"}, save(m_cCfg));
    m_cCfg.m_nExg = 1;
    // Exg puts the separator before the name. "-part.jpg" sorts ahead of "part-.jpg".
    EXPECT_EQ(QStringList({"-part.jpg", "part-.jpg"}), save(m_cCfg));
}

TEST_F(SavingTest, SeparatorIsTakenAsItStandsEvenWhenEmpty)
{
    m_cCfg.m_nIdentity = 1;
    m_cCfg.m_strSeparator = "";
    const int n = gNumber.load();
    // The empty separator leaves out the tag, and the name then has no separator at all.
    EXPECT_EQ(QStringList{QString("part%1.bmp").arg(n)}, save(m_cCfg));
    // This removes the "out" folder itself. The next save has to create it again.
    QDir(m_strOut).removeRecursively();
    m_cCfg.m_strSeparator = "__x__";
    m_cCfg.m_nExg = 1;
    // n + 1, because the first save already took n.
    EXPECT_EQ(QStringList{QString("%1__x__part.bmp").arg(n + 1)}, save(m_cCfg));
}

TEST_F(SavingTest, TimeStampHasNoLeadingZerosAndMillisecondsLast)
{
    m_cCfg.m_nIdentity = 0;
    m_cCfg.m_nFormat = 1;
    // The stamp has millisecond precision, so a window of one millisecond on each side absorbs
    // rounding at the edges.
    const QDateTime cBefore = QDateTime::currentDateTime().addMSecs(-1);
    const QStringList lst = save(m_cCfg);
    const QDateTime cAfter = QDateTime::currentDateTime().addMSecs(1);
    ASSERT_EQ(1, lst.size());
    // A number is either "0" or starts with a nonzero digit, which rejects padding such as "07".
    const QString strNum = "(0|[1-9][0-9]*)";
    // Expected shape: part-[year.month.day][hour.minute.second][milliseconds].png. The seven
    // numbers are captured in that order.
    const QRegularExpression re("^part-\\[" + strNum + "\\." + strNum + "\\." + strNum + "\\]\\[" + strNum + "\\." +
                                strNum + "\\." + strNum + "\\]\\[" + strNum + "\\]\\.png$");
    const QRegularExpressionMatch m = re.match(lst.first());
    ASSERT_TRUE(m.hasMatch()) << lst.first().toStdString();
    const QDateTime cStamp(QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()),
                           QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                                 m.captured(7).toInt()));
    EXPECT_LE(cBefore, cStamp);
    EXPECT_GE(cAfter, cStamp);
}

TEST_F(SavingTest, NameFromTextsValueOfTheStore)
{
    m_pcRAZ->getParamStrings(7)->addString("lot 17");
    // The value holds two strings; the file name uses only the first one.
    m_pcRAZ->getParamStrings(7)->addString("second");
    m_cCfg.m_strStringID = "7";
    m_cCfg.m_nIsStringID = 1;
    EXPECT_EQ(QStringList{"lot 17-.bmp"}, save(m_cCfg));
}

TEST_F(SavingTest, TypedNameIsUsedAsTypedEvenWhenANumber)
{
    m_pcRAZ->getParamStrings(7)->addString("lot 17");
    m_cCfg.m_strStringID = "7";
    // With IsStringID 0, StringID is taken as literal name text, even when a texts value of that
    // id exists.
    EXPECT_EQ(QStringList{"7-.bmp"}, save(m_cCfg));
}

TEST_F(SavingTest, EmptyOrMissingTextsValueGivesEmptyNameAndCreatesNothing)
{
    // Creates texts value 3 with no strings. The loop then covers an empty value, a missing id, a
    // negative id and an absent StringID tag. Each one must give the empty name, "-.bmp", and add
    // no value to the store.
    m_pcRAZ->getParamStrings(3);
    for (const QString& strID : {QString("3"), QString("99"), QString("-4"), QString()})
    {
        SCOPED_TRACE(strID.toStdString());
        QDir(m_strOut).removeRecursively();
        m_cCfg.m_strStringID = strID;
        m_cCfg.m_nIsStringID = 1;
        const QByteArray baBefore = storeSnapshot(m_pcRAZ.get());
        EXPECT_EQ(QStringList{"-.bmp"}, save(m_cCfg));
        EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));
    }
}

TEST_F(SavingTest, NameFromStoreTextStaysInsideTheFolder)
{
    struct Case
    {
        QString m_strText;
        QString m_strFile;
    };
    // Going by these cases, '/', '\' and control characters (including 0x7F) each become '_'. Each
    // pair of adjacent dots becomes one '_', while a single dot stays. "a..b...c" thus gives
    // "a_b_.c", and "/../../etc/x" gives five underscores before "etc".
    const Case acCases[] = {
        {"../x", "__x-.bmp"},
        {"a/b", "a_b-.bmp"},
        {"c\\d", "c_d-.bmp"},
        {QString("e") + QChar(1) + "f\ng\th" + QChar(0x7F), "e_f_g_h_-.bmp"},
        {"..", "_-.bmp"},
        {"/../../etc/x", "_____etc_x-.bmp"},
        {"a..b...c", "a_b_.c-.bmp"},
        {"lot.7", "lot.7-.bmp"},
    };
    m_cCfg.m_strStringID = "5";
    m_cCfg.m_nIsStringID = 1;
    for (const Case& c : acCases)
    {
        SCOPED_TRACE(c.m_strText.toStdString());
        // The folder is rebuilt for every case, so the listing holds only that case's file.
        QDir(m_strOut).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(m_strOut));
        // The value is removed and made again, so its first string is this case's text.
        m_pcRAZ->removeParamStrings(5);
        m_pcRAZ->getParamStrings(5)->addString(c.m_strText);
        EXPECT_EQ(QStringList{c.m_strFile}, save(m_cCfg));
        // Nothing beside the folder, and nothing in a subfolder.
        EXPECT_EQ(QStringList{"out"}, filesIn(m_cDir.path()));
        EXPECT_TRUE(QFileInfo(m_strOut + "/" + c.m_strFile).isFile());
    }
}

TEST_F(SavingTest, FormatsFollowTheExtension)
{
    struct Case
    {
        int m_nFormat;
        const char* m_pchFile;
        QByteArray m_baMagic;
    };
    // Format 0, 1 and 2 map to jpg, png and bmp. Each file must start with that format's
    // well-known signature bytes.
    const Case acCases[] = {
        {0, "part-.jpg", QByteArray("\xFF\xD8\xFF", 3)},
        {1, "part-.png", QByteArray("\x89PNG", 4)},
        {2, "part-.bmp", QByteArray("BM", 2)},
    };
    for (const QString& strType : {QString("Gray"), QString("RGB")})
    {
        for (const Case& c : acCases)
        {
            SCOPED_TRACE(strType.toStdString() + " " + c.m_pchFile);
            QDir(m_strOut).removeRecursively();
            m_cCfg.m_nFormat = c.m_nFormat;
            m_cCfg.m_strPicType = strType;
            // Picture 1 is the gray one and picture 2 the colour one, as filled in SetUp.
            m_cCfg.m_nPicID = strType == "Gray" ? 1 : 2;
            ASSERT_EQ(QStringList{c.m_pchFile}, save(m_cCfg));
            QFile cFile(m_strOut + "/" + c.m_pchFile);
            ASSERT_TRUE(cFile.open(QIODevice::ReadOnly));
            EXPECT_TRUE(cFile.read(c.m_baMagic.size()) == c.m_baMagic);
            const QImage cImage(cFile.fileName());
            // Reading the file back must give the size of the source picture, whichever format was
            // used.
            EXPECT_EQ(strType == "Gray" ? QSize(4, 2) : QSize(3, 2), cImage.size());
        }
    }
}

TEST_F(SavingTest, NothingWrittenForUnusableSettings)
{
    struct Case
    {
        const char* m_pchWhat;
        std::function<void(SaveCfg&)> m_fnSet;
    };
    // Type names are matched case-sensitively. Id 40 does not exist, id 9 exists but has no size,
    // and RGB with id 1 names a colour value that is absent. Views 5 and -1 are out of range, and
    // view 0 is not registered.
    const Case acCases[] = {
        {"format 3", [](SaveCfg& c) { c.m_nFormat = 3; }},
        {"format -1", [](SaveCfg& c) { c.m_nFormat = -1; }},
        {"type in small letters", [](SaveCfg& c) { c.m_strPicType = "gray"; }},
        {"type rgb", [](SaveCfg& c) {
             c.m_strPicType = "rgb";
             c.m_nPicID = 2;
         }},
        {"other type", [](SaveCfg& c) { c.m_strPicType = "Gray16"; }},
        {"negative picture id", [](SaveCfg& c) { c.m_nPicID = -1; }},
        {"missing picture id", [](SaveCfg& c) { c.m_nPicID = 40; }},
        {"empty picture", [](SaveCfg& c) { c.m_nPicID = 9; }},
        {"colour id of a gray picture", [](SaveCfg& c) { c.m_strPicType = "RGB"; }},
        {"view 5", [](SaveCfg& c) { c.m_nWnd = 5; }},
        {"view -1", [](SaveCfg& c) { c.m_nWnd = -1; }},
        {"unregistered view 0", [](SaveCfg& c) { c.m_nWnd = 0; }},
    };
    // Creates gray value 9 without a size for the "empty picture" case, and does so before the
    // snapshot so that it is part of the baseline.
    m_pcRAZ->getParamGray8(9);
    const QByteArray baBefore = storeSnapshot(m_pcRAZ.get());
    for (const Case& c : acCases)
    {
        SCOPED_TRACE(c.m_pchWhat);
        // Each case edits its own copy of the fixture config, so the cases do not add up.
        SaveCfg cCfg = m_cCfg;
        c.m_fnSet(cCfg);
        EXPECT_TRUE(save(cCfg).isEmpty());
    }
    // The snapshot must be unchanged, so no failed lookup may have created a value, such as colour
    // 1 or gray 40.
    EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));
}

TEST_F(SavingTest, RunningNumberAdvancesEvenWhenNothingIsWritten)
{
    m_cCfg.m_nIdentity = 1;
    // View 5 makes the step write nothing, yet it still takes a number from the counter.
    m_cCfg.m_nWnd = 5;
    const int n = gNumber.load();
    EXPECT_TRUE(save(m_cCfg).isEmpty());
    EXPECT_EQ(n + 1, gNumber.load());
}

TEST_F(SavingTest, MissingPicIdReadsAsZero)
{
    putGray8(m_pcRAZ.get(), 0, 2, 2, [](int, int) { return 9; });
    // There is no PicID and no Separator tag here. Picture 0 is saved, and the name "z" gets no
    // separator and no suffix.
    const QString strConfig = "<BasePath>" + m_strOut +
                              "</BasePath><StringID>z</StringID><IsStringID>0</IsStringID><Identity>2</Identity>"
                              "<Format>2</Format><Exg>0</Exg><Wnd>4</Wnd><PicType>Gray</PicType>";
    EXPECT_EQ(QString(), runSaving(m_pcRAZ.get(), strConfig));
    ASSERT_EQ(QStringList{"z.bmp"}, filesIn(m_strOut));
    EXPECT_EQ(QSize(2, 2), QImage(m_strOut + "/z.bmp").size());
}

TEST_F(SavingTest, FolderIsCreatedOneLevelDeep)
{
    // A trailing slash is accepted, and the missing folder "new" is created inside out.
    m_cCfg.m_strBasePath = m_strOut + "/new/";
    EXPECT_EQ(QStringList{"new"}, save(m_cCfg));
    EXPECT_EQ(QStringList{"part-.bmp"}, filesIn(m_strOut + "/new"));

    // Two missing levels: nothing is created, so out still lists only "new".
    m_cCfg.m_strBasePath = m_strOut + "/a/b";
    EXPECT_EQ(QStringList{"new"}, save(m_cCfg));
}

TEST_F(SavingTest, RelativeFolderCountsFromTheWorkingDirectory)
{
    const QString strOld = QDir::currentPath();
    // The working directory is process-wide. It is put back before any check, so a failure here
    // cannot leave it changed for later tests.
    ASSERT_TRUE(QDir::setCurrent(m_strOut));
    m_cCfg.m_strBasePath = "rel";
    save(m_cCfg);
    QDir::setCurrent(strOld);
    EXPECT_TRUE(QFileInfo(m_strOut + "/rel/part-.bmp").isFile());
}

TEST_F(SavingTest, NullStoreAndNullConfigAreHarmless)
{
    QByteArray baConfig = m_cCfg.text().toUtf8();
    // A null store or a null config both answer the empty text and write nothing.
    EXPECT_STREQ("", Saving::execute(baConfig.data(), nullptr));
    EXPECT_STREQ("", Saving::execute(nullptr, m_pcRAZ.get()));
    EXPECT_TRUE(filesIn(m_strOut).isEmpty());
}

TEST_F(SavingTest, TwoThreadsNeverShareARunningNumber)
{
    m_cCfg.m_nIdentity = 1;
    const int nRuns = 25;
    StorePtr pcOther = newStore();
    putGray8(pcOther.get(), 1, 4, 2, [](int, int) { return 1; });
    // Each thread copies the fixture config and changes only the name, so the two threads share
    // nothing but the step and its counter.
    auto fnRun = [this, nRuns](StepDataHub* pcRAZ, QString strName) {
        SaveCfg cCfg = m_cCfg;
        cCfg.m_strStringID = strName;
        const QString strConfig = cCfg.text();
        for (int i = 0; i < nRuns; ++i)
            runSaving(pcRAZ, strConfig);
    };
    std::thread cA(fnRun, m_pcRAZ.get(), QString("a"));
    std::thread cB(fnRun, pcOther.get(), QString("b"));
    cA.join();
    cB.join();
    QSet<QString> setNumbers;
    // A name such as "a-12.bmp" gives "12": mid(2) drops "a-" and section keeps the part before
    // the dot. Fifty distinct numbers mean that no two runs received the same number.
    for (QString strFile : filesIn(m_strOut))
        setNumbers.insert(strFile.mid(2).section('.', 0, 0));
    EXPECT_EQ(2 * nRuns, setNumbers.size());
}

TEST_F(SavingTest, PicturesOfTheStoreAreNotChanged)
{
    putGray8(m_pcRAZ.get(), 3, 5, 3, [](int x, int y) { return x * 50 + y; });
    m_pcRAZ->getParamStrings(6)->addString("n");
    // The snapshot includes the 0xEE padding of colour picture 2, so any write back into a source
    // picture, padding included, would show.
    const QByteArray baBefore = storeSnapshot(m_pcRAZ.get());
    for (int nFormat = 0; nFormat < 3; ++nFormat)
    {
        m_cCfg.m_nFormat = nFormat;
        m_cCfg.m_strStringID = "6";
        m_cCfg.m_nIsStringID = 1;
        for (int nID : {1, 2, 3})
        {
            m_cCfg.m_nPicID = nID;
            m_cCfg.m_strPicType = nID == 2 ? "RGB" : "Gray";
            save(m_cCfg);
        }
    }
    EXPECT_EQ(baBefore, storeSnapshot(m_pcRAZ.get()));
}

TEST_F(SavingTest, NegativeIdsNeverGrowTheStore)
{
    m_cCfg.m_strStringID = "-1";
    m_cCfg.m_nIsStringID = 1;
    // Counts values of every kind, not just those in the snapshot. One hundred runs with negative
    // text and picture ids must not add any value.
    const int nCount = storeCount(m_pcRAZ.get());
    for (int i = 0; i < 100; ++i)
    {
        m_cCfg.m_nPicID = i % 2 == 0 ? -1 : -7;
        m_cCfg.m_strPicType = i % 3 == 0 ? "RGB" : "Gray";
        runSaving(m_pcRAZ.get(), m_cCfg.text());
    }
    EXPECT_EQ(nCount, storeCount(m_pcRAZ.get()));
}

TEST(SavingStep, IdentityOfTheStep)
{
    EXPECT_STREQ("Nivo_Saving", Saving::getID());
    EXPECT_EQ(QString::fromUtf8("保存图像"), Saving::getName());
    EXPECT_EQ(QString::fromUtf8("系统"), Saving::getClass());
    StorePtr pcRAZ = newStore();
    QByteArray baConfig("<BasePath>/x</BasePath>");
    // The dialog opens; cancelled it answers nothing, confirmed its string.
    auto press = [](const char* pchButton) {
        QTimer::singleShot(50, [pchButton]() {
            QWidget* pcDlg = QApplication::activeModalWidget();
            ASSERT_NE(nullptr, pcDlg);
            EXPECT_EQ(QStringLiteral("DlgSaveFile"), pcDlg->objectName());
            pcDlg->findChild<QPushButton*>(QLatin1String(pchButton))->click();
        });
    };
    press("btnCancel");
    // Cancelling answers the empty text.
    EXPECT_STREQ("", Saving::showConfigWindow(baConfig.data(), pcRAZ.get(), true));
    press("btnOK");
    // Confirming returns BasePath as given, plus the numeric tags at 0. StringID, Separator,
    // PicType and PicID are not included.
    EXPECT_STREQ("<BasePath>/x</BasePath><IsStringID>0</IsStringID><Identity>0</Identity><Format>0</Format>"
                 "<Exg>0</Exg><Wnd>0</Wnd>",
                 Saving::showConfigWindow(baConfig.data(), pcRAZ.get(), true));
}

TEST(SavingStep, ConfigTextBufferGrowsForLongTexts)
{
    QString strShort("abc");
    EXPECT_STREQ("abc", Saving::transConfigStr(strShort));
    // 5000 ASCII characters plus one 3-byte UTF-8 character: a text longer than any small fixed
    // buffer.
    QString strLong = QString(5000, QChar('x')) + QString::fromUtf8("末");
    // The returned pointer is copied into a QByteArray at once, before the next call can reuse the
    // buffer.
    EXPECT_EQ(strLong.toUtf8(), QByteArray(Saving::transConfigStr(strLong)));
    // Another thread has a buffer of its own.
    QByteArray baOther;
    std::thread cT([&baOther]() {
        QString s("other");
        // The copy is made inside the thread, while that thread's buffer still exists.
        baOther = Saving::transConfigStr(s);
    });
    cT.join();
    EXPECT_EQ(QByteArray("other"), baOther);
    EXPECT_EQ(strLong.toUtf8(), QByteArray(Saving::transConfigStr(strLong)));
}

} // namespace
