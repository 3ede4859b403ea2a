/*
 * Keeps payload paths inside the file area. A path is joined as text, cleaned, and checked by
 * prefix against the cleaned root. Then each existing component is walked and every symbolic link
 * is checked against the canonical root.
 */
#include "FileArea.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace
{
bool IsInside(const QString& strPath, const QString& strRoot)
{
    // A root of "/" needs its own test, because "/" plus "/" would demand a path starting with
    // "//".
    if (strRoot == QLatin1String("/"))
    {
        return strPath.startsWith(QLatin1Char('/'));
    }
    // The prefix is matched on a component boundary: root "/app/FileData" accepts
    // "/app/FileData/x" but not "/app/FileDataX".
    return strPath == strRoot || strPath.startsWith(strRoot + QLatin1Char('/'));
}
}

bool resolveInFileArea(const QString& strBasePath, const QString& strRel, QString* pstrAbs)
{
    if (pstrAbs)
    {
        pstrAbs->clear();
    }
    if (strBasePath.isEmpty() || strRel.contains(QChar(0)))
    {
        return false;
    }
    // cleanPath drops the trailing slash, e.g. "/app/FileData/" becomes "/app/FileData".
    QString strRoot = QDir::cleanPath(strBasePath);
    QString strBase = strBasePath.endsWith(QLatin1Char('/')) ? strBasePath : strBasePath + QLatin1Char('/');
    // ".." is resolved as text here, e.g. "/app/FileData/" plus "../x" cleans to "/app/x", which
    // fails the next test.
    QString strPath = QDir::cleanPath(strBase + strRel);
    if (!IsInside(strPath, strRoot))
    {
        return false;
    }

    // Every symbolic link on the way must lead to a place inside the area.
    QString strCanonRoot = QFileInfo(strRoot).canonicalFilePath();
    // Only the components below the root are walked.
    const QStringList lstParts = strPath.mid(strRoot.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString strCur = strRoot == QLatin1String("/") ? QString() : strRoot;
    for (const QString& strPart : lstParts)
    {
        strCur += QLatin1Char('/') + strPart;
        QFileInfo cInfo(strCur);
        if (cInfo.isSymLink())
        {
            QString strTarget = cInfo.canonicalFilePath();
            // A link whose target does not exist has an empty canonical path and is refused.
            if (strTarget.isEmpty() || strCanonRoot.isEmpty() || !IsInside(strTarget, strCanonRoot))
            {
                return false;
            }
        }
        else if (!cInfo.exists())
        {
            // Nothing can exist below a missing component, so the walk stops there.
            break;
        }
    }
    if (pstrAbs)
    {
        *pstrAbs = strPath;
    }
    return true;
}

bool isFileAreaRoot(const QString& strBasePath, const QString& strAbs)
{
    return QDir::cleanPath(strAbs) == QDir::cleanPath(strBasePath);
}

QString payloadText(const char* pchData, int nLength)
{
    int nLen = 0;
    // Counting stops at the first zero byte or at nLength; a null pointer gives an empty text.
    while (pchData && nLen < nLength && pchData[nLen] != '\0')
    {
        ++nLen;
    }
    return QString::fromUtf8(pchData, nLen);
}
