#include "createtmplcanvas.h"

#include "DlgPrompt.h"
#include "globalfunction.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// An 8-bit indexed picture with the gray palette (index = gray level).
QImage grayIndexed(int nWidth, int nHeight)
{
    QImage cImage(nWidth, nHeight, QImage::Format_Indexed8);
    QVector<QRgb> vTable(256);
    for (int i = 0; i < 256; ++i)
        vTable[i] = 0xff000000u + static_cast<QRgb>(i) * 0x010101u;
    cImage.setColorTable(vTable);
    return cImage;
}
} // namespace

QString CreateTmplCanvas::GraphicInfo::toStr() const
{
    QStringList lstPts;
    for (int v : points)
        lstPts << QString::number(v);
    return QString::number(id) + ";" + lstPts.join(",") + ";" + QString::number(type);
}

void CreateTmplCanvas::GraphicInfo::fromStr(QString strText)
{
    const QStringList lst = strText.split(';', Qt::KeepEmptyParts);
    if (lst.size() != 3)
        return;
    if (!lst[0].isEmpty())
        id = lst[0].toInt(nullptr, 10);
    if (!lst[2].isEmpty())
        type = lst[2].toInt(nullptr, 10);
    points.clear();
    for (const QString& s : lst[1].split(',', Qt::SkipEmptyParts))
        points.push_back(s.toInt(nullptr, 10));
}

CreateTmplCanvas::CreateTmplCanvas(QWidget* parent) : QWidget(parent)
{
}

QString CreateTmplCanvas::getAllGraphicInfoStr() const
{
    QStringList lst;
    for (auto it = m_mapGraphics.constBegin(); it != m_mapGraphics.constEnd(); ++it)
        lst << it.value().toStr();
    return lst.join("|");
}

void CreateTmplCanvas::setAllGraphicInfoFromStr(QString strText)
{
    m_mapGraphics.clear();
    for (const QString& strPart : strText.split('|', Qt::KeepEmptyParts))
    {
        if (strPart.isEmpty())
            continue;
        GraphicInfo stInfo;
        stInfo.fromStr(strPart);
        if (stInfo.id != -1)
            m_mapGraphics[stInfo.id] = stInfo;
    }
}

int CreateTmplCanvas::addArea(const QVector<int>& vPoints, int nType)
{
    const int nID = m_mapGraphics.isEmpty() ? 1 : std::max(1, m_mapGraphics.lastKey() + 1);
    GraphicInfo stInfo;
    stInfo.id = nID;
    stInfo.points = vPoints;
    stInfo.type = nType;
    m_mapGraphics[nID] = stInfo;
    return nID;
}

void CreateTmplCanvas::setBackImage(QImage& cImage)
{
    if (cImage.width() != m_cImage.width() || cImage.height() != m_cImage.height())
        m_cImage = QImage(cImage.width(), cImage.height(), QImage::Format_RGB888);
    m_mapGraphics.clear();
    if (cImage.format() == QImage::Format_RGB888)
    {
        for (int y = 0; y < cImage.height(); ++y)
            memcpy(m_cImage.scanLine(y), cImage.constScanLine(y), static_cast<size_t>(cImage.width()) * 3);
    }
    else if (cImage.format() == QImage::Format_Indexed8)
    {
        for (int y = 0; y < cImage.height(); ++y)
        {
            const uchar* p = cImage.constScanLine(y);
            uchar* q = m_cImage.scanLine(y);
            for (int x = 0; x < cImage.width(); ++x)
                q[3 * x] = q[3 * x + 1] = q[3 * x + 2] = p[x];
        }
    }
}

void CreateTmplCanvas::SetParam(QString strParam)
{
    m_strParam = strParam;
}

void CreateTmplCanvas::SetMainPos(int nPos)
{
    m_nMainPos = nPos;
}

void CreateTmplCanvas::flagArea(int* pnStack, char* pchRaster, int w, int h, int x, int y)
{
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x >= w || y >= h)
        return;
    long long nTop = 0;
    pchRaster[static_cast<size_t>(y) * w + x] = 1;
    pnStack[nTop++] = x;
    pnStack[nTop++] = y;
    static const int anDx[4] = {0, -1, 1, 0}, anDy[4] = {1, 0, 0, -1};
    while (nTop > 0)
    {
        const int py = pnStack[--nTop];
        const int px = pnStack[--nTop];
        for (int k = 0; k < 4; ++k)
        {
            const int nx = px + anDx[k], ny = py + anDy[k];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            char& c = pchRaster[static_cast<size_t>(ny) * w + nx];
            if (c != 0)
                continue;
            c = 1;
            pnStack[nTop++] = nx;
            pnStack[nTop++] = ny;
        }
    }
}

bool CreateTmplCanvas::saveMaskImage(QString strMaskPath, QString strMaskSourcePath)
{
    if (m_mapGraphics.isEmpty())
        return false;
    const int W = m_cImage.width(), H = m_cImage.height();
    long long nMinX = 100000, nMaxX = 0, nMinY = 100000, nMaxY = 0;
    for (const GraphicInfo& g : m_mapGraphics)
        for (int i = 0; i + 1 < g.points.size(); i += 2)
        {
            nMinX = std::min<long long>(nMinX, g.points[i]);
            nMaxX = std::max<long long>(nMaxX, g.points[i]);
            nMinY = std::min<long long>(nMinY, g.points[i + 1]);
            nMaxY = std::max<long long>(nMaxY, g.points[i + 1]);
        }
    const long long nLeft = std::max(nMinX - 2, 0LL), nTop = std::max(nMinY - 2, 0LL);
    long long nRight = nMaxX + 2, nBottom = nMaxY + 2;
    if (nRight >= W)
        nRight = W - 1;
    if (nBottom >= H)
        nBottom = H - 1;
    long long mw = nRight - nLeft + 1, mh = nBottom - nTop + 1;
    // No pixel of the picture within reach: nothing can be written.
    if (mw < 1 || mh < 1)
        return false;
    if (mw % 2 == 0)
        ++mw;
    if (mh % 2 == 0)
        ++mh;
    std::vector<unsigned char> vMask(static_cast<size_t>(mw * mh), 125);
    for (const GraphicInfo& g : m_mapGraphics)
    {
        const int nPts = g.points.size() / 2; // a trailing unpaired value is ignored
        if (nPts < 1)
            continue;
        long long ax0 = 100000, ax1 = 0, ay0 = 100000, ay1 = 0;
        for (int i = 0; i < nPts; ++i)
        {
            ax0 = std::min<long long>(ax0, g.points[2 * i]);
            ax1 = std::max<long long>(ax1, g.points[2 * i]);
            ay0 = std::min<long long>(ay0, g.points[2 * i + 1]);
            ay1 = std::max<long long>(ay1, g.points[2 * i + 1]);
        }
        const long long lw = ax1 - ax0 + 3, lh = ay1 - ay0 + 3;
        // An area larger than the picture (a file edited by hand) is skipped.
        if (lw < 1 || lh < 1 || lw > W + 3LL || lh > H + 3LL)
            continue;
        std::vector<char> vLocal(static_cast<size_t>(lw * lh), 0);
        std::vector<std::pair<int, int>> vPoly;
        for (int i = 0; i <= nPts; ++i)
        {
            const int k = i % nPts;
            vPoly.emplace_back(static_cast<int>(g.points[2 * k] + 1 - ax0), static_cast<int>(g.points[2 * k + 1] + 1 - ay0));
        }
        for (size_t e = 0; e + 1 < vPoly.size(); ++e)
        {
            std::vector<std::pair<int, int>> vList{vPoly[e], vPoly[e + 1]};
            size_t i = 0;
            while (i + 1 < vList.size())
            {
                const double dx = vList[i + 1].first - vList[i].first, dy = vList[i + 1].second - vList[i].second;
                if (std::sqrt(dx * dx + dy * dy) >= 2.0)
                    vList.insert(vList.begin() + static_cast<long>(i) + 1,
                                 {(vList[i].first + vList[i + 1].first) / 2, (vList[i].second + vList[i + 1].second) / 2});
                else
                    ++i;
            }
            for (const auto& p : vList)
                vLocal[static_cast<size_t>(p.second) * lw + p.first] = 1;
        }
        std::vector<int> vStack(static_cast<size_t>(2 * lw * lh));
        flagArea(vStack.data(), vLocal.data(), static_cast<int>(lw), static_cast<int>(lh), 0, 0);
        for (long long y = 0; y < lh; ++y)
            for (long long x = 0; x < lw; ++x)
            {
                if (vLocal[static_cast<size_t>(y * lw + x)] != 0)
                    continue;
                const long long mx = ax0 - 1 + x - nLeft, my = ay0 - 1 + y - nTop;
                if (mx < 0 || my < 0 || mx >= mw || my >= mh)
                    continue;
                unsigned char& m = vMask[static_cast<size_t>(my * mw + mx)];
                if (g.type == 0)
                    m = 0;
                else if (g.type == 1 && m == 125)
                    m = 255;
            }
    }
    QImage cMask = grayIndexed(static_cast<int>(mw), static_cast<int>(mh));
    QImage cSource = grayIndexed(static_cast<int>(mw), static_cast<int>(mh));
    for (long long y = 0; y < mh; ++y)
    {
        uchar* q = cMask.scanLine(static_cast<int>(y));
        uchar* s = cSource.scanLine(static_cast<int>(y));
        for (long long x = 0; x < mw; ++x)
        {
            const unsigned char v = vMask[static_cast<size_t>(y * mw + x)];
            q[x] = v == 125 ? 0 : v;
            const long long px = nLeft + x, py = nTop + y;
            s[x] = (px < W && py < H) ? m_cImage.constScanLine(static_cast<int>(py))[3 * px] : 0;
        }
    }
    if (!cMask.save(strMaskPath))
        return false;
    return cSource.save(strMaskSourcePath);
}

bool CreateTmplCanvas::saveSourceImage(QString strPath)
{
    const int W = m_cImage.width(), H = m_cImage.height();
    if (W < 1 || H < 1)
        return false;
    QImage cGray = grayIndexed(W, H);
    for (int y = 0; y < H; ++y)
    {
        const uchar* p = m_cImage.constScanLine(y);
        uchar* q = cGray.scanLine(y);
        for (int x = 0; x < W; ++x)
        {
            const uchar b0 = p[3 * x], b1 = p[3 * x + 1], b2 = p[3 * x + 2];
            // A gray pixel keeps its value, so saving again never darkens it.
            if (b0 == b1 && b1 == b2)
                q[x] = b0;
            else
                q[x] = static_cast<uchar>((0.587 * b1 + 0.299 * b2) + 0.114 * b0);
        }
    }
    return cGray.save(strPath);
}

bool CreateTmplCanvas::saveTmpl(QString strPath)
{
    const QFileInfo cInfo(strPath);
    const QString strBase = cInfo.baseName(), strFolder = cInfo.absolutePath();
    const QString strMask = strBase + "_mask.bmp", strMaskSource = strBase + "_maskSource.bmp",
                  strSource = strBase + "_source.bmp";
    if (!saveMaskImage(strFolder + "/" + strMask, strFolder + "/" + strMaskSource) ||
        !saveSourceImage(strFolder + "/" + strSource))
    {
        DlgPrompt::about(this, "错误", "保存图片失败.");
        return false;
    }
    const QString strAreas = getAllGraphicInfoStr();
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        DlgPrompt::about(this, "错误", "文件失败.");
        return false;
    }
    QTextStream cStream(&cFile);
    cStream << "<maskImageName>" << strMask << "</maskImageName>"
            << "<maskSourceImageName>" << strMaskSource << "</maskSourceImageName>"
            << "<sourceImageName>" << strSource << "</sourceImageName>"
            << "<DrawInfo>" << strAreas << "</DrawInfo>"
            << "<ExecuteParam>" << m_strParam << "," << m_nMainPos << "</ExecuteParam>";
    cStream.flush();
    cFile.close();
    return true;
}

bool CreateTmplCanvas::readTmpl(QString strPath)
{
    if (strPath.isEmpty())
        return false;
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
    {
        DlgPrompt::critical(this, tr("Error"), tr("Could not open file"), QMessageBox::Ok);
        return false;
    }
    QTextStream cStream(&cFile);
    const QString strText = cStream.readAll();
    cFile.close();
    const QString strFolder = QFileInfo(strPath).absolutePath();
    const QString strSource = GlobalFunction::getBody(strText, "<sourceImageName>", "</sourceImageName>");
    const QString strAreas = GlobalFunction::getBody(strText, "<DrawInfo>", "</DrawInfo>");
    QImage cImage(strFolder + "/" + strSource);
    setBackImage(cImage);
    setAllGraphicInfoFromStr(strAreas);
    update();
    return true;
}
