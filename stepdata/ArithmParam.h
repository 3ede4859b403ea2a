#ifndef ARITHMPARAM_H
#define ARITHMPARAM_H

#include <QList>
#include <QString>
#include <QtGlobal>

#include "StepDataExport.h"

class StepDataHub;

// Base of every stored value. Only the store creates and frees values.
class STEPDATAHUB_EXPORT ArithmParam
{
public:
    QString getName();
    QString getDescribe();
    int getID();
    void setName(QString strName);
    void setDescribe(QString strDescribe);

protected:
    // A negative id takes an automatic id.
    explicit ArithmParam(int nID);
    ~ArithmParam();

    QString m_strName;
    QString m_strDescribe;
    int m_nID;

    friend class StepDataHub;
};

// Colour image, DIB layout: blue, green, red, rows padded to 4 bytes.
class STEPDATAHUB_EXPORT ParamDIB : public ArithmParam
{
public:
    void resize(int nWidth, int nHeight);
    int getWidth();
    int getHeight();
    unsigned char* getDIB();

private:
    ParamDIB(int nWidth, int nHeight, int nID);
    ~ParamDIB();

    unsigned char* m_puchDIB;
    int m_nWidth;
    int m_nHeight;

    friend class StepDataHub;
};

// 8-bit gray image, rows packed.
class STEPDATAHUB_EXPORT ParamGray8 : public ArithmParam
{
public:
    void resize(int nWidth, int nHeight);
    int getWidth();
    int getHeight();
    unsigned char* getGray8();

private:
    ParamGray8(int nWidth, int nHeight, int nID);
    ~ParamGray8();

    unsigned char* m_puchGray8;
    int m_nWidth;
    int m_nHeight;

    friend class StepDataHub;
};

// 16-bit gray image, rows packed.
class STEPDATAHUB_EXPORT ParamGray16 : public ArithmParam
{
public:
    void resize(int nWidth, int nHeight);
    int getWidth();
    int getHeight();
    unsigned short* getGray16();

private:
    ParamGray16(int nWidth, int nHeight, int nID);
    ~ParamGray16();

    unsigned short* m_punGray16;
    int m_nWidth;
    int m_nHeight;

    friend class StepDataHub;
};

class STEPDATAHUB_EXPORT ParamPoints : public ArithmParam
{
public:
    struct Point
    {
        int x;
        int y;
    };

    int getPointNum();
    void addPoint(Point p);
    bool getPoint(Point& p, int nPos);
    bool setPoint(Point p, int nPos);

private:
    explicit ParamPoints(int nID);
    ~ParamPoints();

    QList<Point> m_lstPoints;

    friend class StepDataHub;
};

class STEPDATAHUB_EXPORT ParamLines : public ArithmParam
{
public:
    struct Line
    {
        int sx;
        int sy;
        int ex;
        int ey;
    };

    int getLineNum();
    void addLine(Line l);
    bool getLine(Line& l, int nPos);
    bool setLine(Line l, int nPos);

private:
    explicit ParamLines(int nID);
    ~ParamLines();

    QList<Line> m_lstLines;

    friend class StepDataHub;
};

class STEPDATAHUB_EXPORT ParamPolys : public ArithmParam
{
public:
    struct Point
    {
        int x;
        int y;
    };
    struct Poly
    {
        QList<Point> verts;
    };

    int getPolyNum();
    void addPoly(Poly p);
    void addPolyVert(int nPos, Point p);
    int getPolyVertNum(int nPos);
    bool getPolyVert(Point& p, int nPos, int nVertPos);
    bool setPolyVert(Point p, int nPos, int nVertPos);

private:
    explicit ParamPolys(int nID);
    ~ParamPolys();

    QList<Poly> m_lstPolys;

    friend class StepDataHub;
};

class STEPDATAHUB_EXPORT ParamAreas : public ArithmParam
{
public:
    // Seven ints, exchanged by value between libraries: the order is binding.
    struct Area
    {
        int size;
        int bounds[4]; // max y, min y, min x, max x
        int seedx;
        int seedy;
    };

    int getAreaNum();
    void addArea(Area a);
    bool getArea(Area& a, int nPos);
    bool setArea(Area a, int nPos);

private:
    explicit ParamAreas(int nID);
    ~ParamAreas();

    QList<Area> m_lstAreas;

    friend class StepDataHub;
};

// Texts kept as UTF-16, exchanged as UTF-8 at the byte interface.
class STEPDATAHUB_EXPORT ParamStrings : public ArithmParam
{
public:
    int getStringNum();
    void addString(QString s);
    int getStringLen(int nPos);
    int getString(char* pchBuff, int nBuffLen, int nPos);
    bool setString(const char* pchStr, int nStrLen, int nPos);

private:
    explicit ParamStrings(int nID);
    ~ParamStrings();

    QList<QString> m_lstStrings;

    friend class StepDataHub;
};

// Integers are 32-bit signed, the width of long on the target board; they
// are kept in a 32-bit type so stored numbers behave the same on every host.
class STEPDATAHUB_EXPORT ParamLongs : public ArithmParam
{
public:
    int getLongNum();
    void addLong(long l);
    bool getLong(long& a, int nPos);
    bool setLong(long a, int nPos);

private:
    explicit ParamLongs(int nID);
    ~ParamLongs();

    QList<qint32> m_lstLongs;

    friend class StepDataHub;
};

class STEPDATAHUB_EXPORT ParamDoubles : public ArithmParam
{
public:
    int getDoubleNum();
    void addDouble(double d);
    bool getDouble(double& d, int nPos);
    bool setDouble(double d, int nPos);

private:
    explicit ParamDoubles(int nID);
    ~ParamDoubles();

    QList<double> m_lstDoubles;

    friend class StepDataHub;
};

class STEPDATAHUB_EXPORT ParamBools : public ArithmParam
{
public:
    int getBoolNum();
    void addBool(bool b);
    bool getBool(bool& b, int nPos);
    bool setBool(bool b, int nPos);

private:
    explicit ParamBools(int nID);
    ~ParamBools();

    QList<bool> m_lstBools;

    friend class StepDataHub;
};

#endif
