#ifndef DRAWING_H
#define DRAWING_H

#include <QByteArray>
#include <QMutex>
#include <QRgb>
#include <QString>
#include <QVector>

#include "ArithmParam.h"

class QImage;
class QPainter;
class StepDataHub;

// Built-in step "Nivo_Drawing": turns a value of the task's store into one
// drawing job and queues it for the task's view.
class __attribute__((visibility("default"))) Drawing
{
public:
    // Image-to-view mapping of one view: picture = offset + view x scale.
    class ViewScaleOpt
    {
    public:
        ViewScaleOpt();

        float m_afScale[2];
        int m_anOffset[2];
    };

    // A text a vector job writes, with its base-line position in the view.
    struct TextItem
    {
        int m_nX;
        int m_nY;
        QString m_strText;
    };

    // One drawing job. Consumers draw it with its own m_pcRAZ and delete it
    // through the base pointer.
    class DrawingOpt
    {
    public:
        DrawingOpt(int nDataType, int nDataID);
        virtual ~DrawingOpt();
        virtual void draw(QImage* pcCanvas, StepDataHub* pcRAZ) = 0;

        int getDataType();
        int getDataID();
        int getViewID();
        void setViewID(int nID);

        StepDataHub* m_pcRAZ;
        int m_nDataType;
        int m_nDataID;
        int m_nViewID;

    private:
        DrawingOpt(const DrawingOpt&) = delete;
        DrawingOpt& operator=(const DrawingOpt&) = delete;
    };

    // Kind 0: colour picture, copied as DIB memory when made.
    class DIBDrawingOpt : public DrawingOpt
    {
    public:
        DIBDrawingOpt(int nDataID, unsigned char* puchData, int nWidth, int nHeight);
        ~DIBDrawingOpt() override;
        void draw(QImage* pcCanvas, StepDataHub* pcRAZ) override;

        void setScaleType(int nType);
        void setAlignType(int nType);
        int getScaleType();
        int getAlignType();

    private:
        int m_nScaleType;
        int m_nAlignType;
        unsigned char* m_puchData;
        int m_nWidth;
        int m_nHeight;
        // The copy has been turned into red, green, blue order.
        bool m_bRGB;
    };

    // Kind 1: 8-bit gray picture, copied with packed rows when made.
    class Gray8DrawingOpt : public DrawingOpt
    {
    public:
        Gray8DrawingOpt(int nDataID, unsigned char* puchData, int nWidth, int nHeight);
        ~Gray8DrawingOpt() override;
        void draw(QImage* pcCanvas, StepDataHub* pcRAZ) override;

        void setScaleType(int nType);
        void setAlignType(int nType);
        void setDrawMode(int nMode);
        void setLapped(int nLapped);
        void setMaskVal(int nVal);
        void setMaskColor(int nColor);
        int getScaleType();
        int getAlignType();
        int getDrawMode();
        int getLapped();
        int getMaskVal();
        int getMaskColor();
        // Entry nPos (0..255) of the colour table; 0 outside.
        unsigned int getColour(int nPos);

    private:
        int m_nScaleType;
        int m_nAlignType;
        int m_nDrawMode;
        int m_nLapped;
        int m_nMaskVal;
        int m_nMaskCr;
        unsigned int m_anColourTable[256];
        unsigned char* m_puchData;
        int m_nWidth;
        int m_nHeight;
    };

    // Kind 2: 16-bit gray picture; carried, not drawn.
    class Gray16DrawingOpt : public DrawingOpt
    {
    public:
        Gray16DrawingOpt(int nDataID, unsigned char* puchData, int nWidth, int nHeight);
        ~Gray16DrawingOpt() override;
        void draw(QImage* pcCanvas, StepDataHub* pcRAZ) override;

        void setScaleType(int nType);
        void setAlignType(int nType);
        void setDrawMode(int nMode);
        void setLapped(int nLapped);
        void setMaskVal(int nVal);
        void setMaskColor(int nColor);
        int getScaleType();
        int getAlignType();
        int getDrawMode();
        int getLapped();
        int getMaskVal();
        int getMaskColor();

    private:
        int m_nScaleType;
        int m_nAlignType;
        int m_nDrawMode;
        int m_nLapped;
        int m_nMaskVal;
        int m_nMaskCr;
        unsigned char* m_puchData;
        int m_nWidth;
        int m_nHeight;
    };

    // The vector jobs copy their value when made (copyData), so drawing never
    // reads the store, which may be gone or in use by its task by then.

    // Kind 3: points.
    class PointsDrawingOpt : public DrawingOpt
    {
    public:
        explicit PointsDrawingOpt(int nDataID);
        ~PointsDrawingOpt() override;
        void draw(QImage* pcCanvas, StepDataHub* pcRAZ) override;

        void setSize(int nSize);
        void setColor(int nColor);
        int getSize();
        int getColor();
        void copyData(ParamPoints* pcPoints);

    private:
        int m_nSize;
        int m_nColor;
        QVector<ParamPoints::Point> m_vecPoints;
    };

    // Kind 4: line segments.
    class LinesDrawingOpt : public DrawingOpt
    {
    public:
        explicit LinesDrawingOpt(int nDataID);
        ~LinesDrawingOpt() override;
        void draw(QImage* pcCanvas, StepDataHub* pcRAZ) override;

        void setSize(int nSize);
        void setColor(int nColor);
        void setDisplayLength(bool bDsp);
        int getSize();
        int getColor();
        bool getDisplayLength();
        void copyData(ParamLines* pcLines);
        // The length labels drawing would write, with the view's current mapping.
        QVector<TextItem> getTextItems();

    private:
        int m_nSize;
        int m_nColor;
        bool m_bDspLength;
        QVector<ParamLines::Line> m_vecLines;
    };

    // Kind 5: polygons.
    class PolysDrawingOpt : public DrawingOpt
    {
    public:
        explicit PolysDrawingOpt(int nDataID);
        ~PolysDrawingOpt() override;
        void draw(QImage* pcCanvas, StepDataHub* pcRAZ) override;

        void setBorderSize(int nSize);
        void setBorderColor(int nColor);
        void setDisplayArea(bool bDsp);
        int getBorderSize();
        int getBorderColor();
        bool getDisplayArea();
        void copyData(ParamPolys* pcPolys);
        // The area labels drawing would write, with the view's current mapping.
        QVector<TextItem> getTextItems();

        // Signed areas; each point is two floats, x then y.
        static float getTriangleArea2D(float* afP1, float* afP2, float* afP3);
        static float getPolyArea2D(float* afVert2f, int nVertNum);

    private:
        int m_nBorderSize;
        int m_nBorderColor;
        bool m_bDspArea;
        QVector<QVector<ParamPolys::Point>> m_vecPolys;
    };

    // Kind 6: areas (bounding rectangles with their seed points).
    class AreasDrawingOpt : public DrawingOpt
    {
    public:
        explicit AreasDrawingOpt(int nDataID);
        ~AreasDrawingOpt() override;
        void draw(QImage* pcCanvas, StepDataHub* pcRAZ) override;

        void setColor(int nColor);
        void setDisplayArea(bool bDsp);
        int getColor();
        bool getDisplayArea();
        void copyData(ParamAreas* pcAreas);
        // The name labels drawing would write, with the view's current mapping.
        QVector<TextItem> getTextItems();

    private:
        int m_nColor;
        bool m_bDspArea;
        QVector<ParamAreas::Area> m_vecAreas;
        QString m_strName;
    };

    // Kind 7: texts.
    class StringsDrawingOpt : public DrawingOpt
    {
    public:
        explicit StringsDrawingOpt(int nDataID);
        ~StringsDrawingOpt() override;
        void draw(QImage* pcCanvas, StepDataHub* pcRAZ) override;

        void setColor(int nColor);
        void setPos(int nX, int nY);
        void setFontSize(int nSize);
        int getColor();
        void getPos(int& nX, int& nY);
        int getFontSize();
        void copyData(ParamStrings* pcStrings);
        // The texts drawing would write, with the view's current mapping.
        QVector<TextItem> getTextItems();

    private:
        int m_nColor;
        int m_nX;
        int m_nY;
        int m_nFontSize;
        // UTF-8, at most 1023 bytes each.
        QVector<QByteArray> m_vecTexts;
    };

    Drawing();
    ~Drawing();

    static const char* getID();
    static QString getName();
    static QString getClass();
    static char* showConfigWindow(char* szConfigStr, StepDataHub* pcRAZ, bool bCallInQT);
    static char* execute(char* szConfigStr, StepDataHub* pcRAZ);
    static char* transConfigStr(QString& strConfigStr);
    static DrawingOpt* parseConfigString(QString strCfgStr, StepDataHub* pcRAZ);

    // Mapping of view nViewID (0..5); other numbers give scales 1, offsets 0
    // (get) or are ignored (set, reset).
    static void resetViewScaleOpt(int nViewID);
    static ViewScaleOpt getViewScaleOpt(int nViewID);
    static void setViewScaleOpt(int nViewID, const ViewScaleOpt& cVSO);

    // Size of the calling thread's text buffer.
    static int getTextBuffLen();

    static ViewScaleOpt s_acVSO[6];

private:
    static const char* s_ID;
    // Guards s_acVSO against torn entries.
    static QMutex s_cMutexForVSO;
};

#endif
