#ifndef PROJECTFILE_H
#define PROJECTFILE_H

#include <QString>

// Reading and writing project files, for the embedding interface and the
// designer alike.
namespace ProjectFile
{
enum Status
{
    Ok,
    OpenFailed,
    Invalid
};

// The project text of the file: the bytes up to the first zero byte, UTF-8,
// task blocks only. Anything else is Invalid and text is left empty.
Status read(const QString& strPath, QString& strText);
// Writes the text as UTF-8 beside the file and renames it over the file only
// when everything reached the disk; false leaves the earlier file.
bool write(const QString& strPath, const QString& strText);
} // namespace ProjectFile

#endif
