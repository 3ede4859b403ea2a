#ifndef CODEREADERDIALOGFIXTURE_H
#define CODEREADERDIALOGFIXTURE_H

// A code reader's configuration dialog (the one of the plug-in this program
// is built with) on a real store per test, with the committed code pictures:
// its Test result read back and compared with the plug-in's run, loaded from
// the folder beside the program.

#include <QPushButton>
#include <QTextEdit>

#include <string>
#include <vector>

#include "DlgStyle.h"
#include "ReadersTestUtil.h"
#include "SingleRegionDialogFixture.h"

namespace readerdlg
{

using namespace readerstest;
using singleregion::gstrWarn;

inline QString plugInFile()
{
    return QStringLiteral(READER_PLUGIN_DIR "/lib" READER_PLUGIN ".so");
}

// A Test case: the source picture, a region dragged at zoom 1 (cFrom ==
// cTo: none) and what is read.
struct TestCase
{
    int nType;
    int nID;
    QPoint cFrom, cTo;
    std::string strRead;
};

class ReaderDialogFixture : public singleregion::DialogFixture
{
protected:
    QString test()
    {
        press("btnTest");
        return w<QTextEdit>("edtResult")->toPlainText();
    }
    // The plug-in's run on a config string: its result, or text 0 of the output.
    std::string execute(const QString& strConfig, int nDstID)
    {
        StepPluginLib& cLib = StepPluginLib::shared(QStringLiteral(READER_PLUGIN_DIR), READER_PLUGIN);
        EXPECT_TRUE(cLib.isLoaded()) << cLib.errorString().toStdString();
        const QString strResult = cLib.execute(strConfig, m_pcRAZ);
        if (!strResult.isEmpty())
            return strResult.toStdString();
        const std::vector<std::string> v = texts(m_pcRAZ, nDstID);
        return v.empty() ? std::string("(no text)") : v.front();
    }
    // Opened on strConfig (output id 10), the case's region dragged: Test shows strRead and writes nothing, and the step's run
    // of the string OK then returns reads the same.
    void expectTestAsStep(const QString& strConfig, const TestCase& stCase)
    {
        openDlg(strConfig);
        if (stCase.cFrom != stCase.cTo)
            drawRegion(stCase.cFrom, stCase.cTo);
        const QByteArray baStore = storeDigest(m_pcRAZ);
        const QString strShown = test();
        EXPECT_EQ(strShown.toUtf8().toStdString(), stCase.strRead);
        EXPECT_EQ(storeDigest(m_pcRAZ), baStore);
        const QString strOut = ok();
        EXPECT_EQ(execute(strOut, 10), strShown.toUtf8().toStdString()) << strOut.toStdString();
    }
    // A committed picture under nID as gray or colour, named after it.
    void put(int nID, const char* pchName, bool bColour)
    {
        const Picture stPic = loadPicture(pchName);
        ASSERT_GT(stPic.nWidth, 0) << pchName;
        if (bColour)
        {
            putDIB(m_pcRAZ, nID, stPic);
            m_pcRAZ->getParamDIB(nID)->setName(QLatin1String(pchName));
        }
        else
        {
            putGray(m_pcRAZ, nID, stPic);
            m_pcRAZ->getParamGray8(nID)->setName(QLatin1String(pchName));
        }
    }
};

} // namespace readerdlg

#endif
