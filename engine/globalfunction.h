#ifndef GLOBALFUNCTION_H
#define GLOBALFUNCTION_H

#include <QMutex>
#include <QObject>
#include <QString>

#include "drawing.h"

class QWidget;

// The engine's process-wide helpers: the six views (0..5) with their drawing
// queues, and the tag text helpers every tagged text of the engine is read
// with. Plug-ins carry a class of the same name with the same tag helpers;
// both follow one rule, so a call binding to either copy behaves alike.
class __attribute__((visibility("default"))) GlobalFunction : public QObject
{
    Q_OBJECT

public:
    // Drawing queue of one view: at most 10 jobs, oldest first, and the size
    // of the view's canvas. Used only while held through
    // requestViewDrawOption.
    class ViewDrawOption
    {
    public:
        ViewDrawOption();
        ~ViewDrawOption();

        // Takes ownership; when 10 jobs wait, the oldest is deleted first.
        void pushDrawingOpt(Drawing::DrawingOpt* pcDO);
        // The oldest job, now owned by the caller, or null.
        Drawing::DrawingOpt* popDrawingOpt();
        bool haveDrawingOpt();

        QMutex m_cMutex;
        int m_nDOPos;
        Drawing::DrawingOpt* m_apcDO[10];
        int m_nViewWidth;
        int m_nViewHeight;

    private:
        ViewDrawOption(const ViewDrawOption&) = delete;
        ViewDrawOption& operator=(const ViewDrawOption&) = delete;
    };

    static GlobalFunction* getInstance();

#ifdef LUMO_DESIGNER_BUILD
    // The designer's views: size 0 x 0 until the view canvas resizes.
    void addView(int nPos, QWidget* widget);
#else
    void addView(int nPos, int nWidth, int nHeight);
#endif
    // Deletes the view's queue and its jobs; waits while the queue is held.
    void removeView(int nPos);
    // The view's queue with its view lock held, or null (nothing held).
    ViewDrawOption* requestViewDrawOption(int nPos);
    void releaseViewDrawOption(int nPos, ViewDrawOption* pcVDO);
    void resizeViewCanvas(int nPos, int nWidth, int nHeight);

    // Value of the first item startTag..endTag (tags found from the start of
    // the text, letter case ignored); empty when missing or the end tag is
    // found first.
    static QString getBody(QString strText, QString strStartTag, QString strEndTag);
    // As getBody; on success the whole item is cut out of the text.
    static QString getAndRemoveBody(QString& strText, QString strStartTag, QString strEndTag);
    // Strips blanks, carriage returns and line feeds from both ends.
    static void trimString(QString& strText);

    QMutex m_cMutexForCanvasArray;
    QMutex m_cMutexForCanvas[6];
    ViewDrawOption* m_apcViewCanvas[6];

private:
    GlobalFunction();
    ~GlobalFunction() override;

    static QMutex s_cMtxForIns;
    static GlobalFunction* s_pcInstance;
};

#endif
