#ifndef FILEAREA_H
#define FILEAREA_H

#include <QByteArray>
#include <QString>

// Paths of the file area "FileData/".
//
// resolveInFileArea appends strRel to strBasePath (the area's absolute path,
// ending in "/") as plain text, cleans the result and gives it in *pstrAbs.
// It returns false, leaving *pstrAbs empty, when the path leaves the area:
// through ".." parts, or through a symbolic link (on the path or at its end)
// whose target lies outside the area or does not exist. A path naming the
// area itself is inside; callers that must not touch the root test
// isFileAreaRoot. The target itself need not exist.
bool resolveInFileArea(const QString& strBasePath, const QString& strRel, QString* pstrAbs);

// True when strAbs (a result of resolveInFileArea) is the area's root.
bool isFileAreaRoot(const QString& strBasePath, const QString& strAbs);

// A path or text from a payload: UTF-8 up to the first zero byte.
QString payloadText(const char* pchData, int nLength);

#endif
