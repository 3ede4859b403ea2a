#ifndef WEBCAMCFGVIEWFORM_H
#define WEBCAMCFGVIEWFORM_H

#include <QMutex>
#include <QWidget>

#include <vector>

class Ui_WebCamCfgViewForm;

// Live preview of the camera settings dialog: the last camera picture,
// stretched over the widget or at its own size.
//
// Pixel types: 0 and 3 gray; 1, 4 and 6 three bytes blue, green, red; 2, 5
// and 7 three bytes red, green, blue. The dialog writes a new picture under
// m_cMutex; painting copies it out under the same lock.
class WebCamCfgViewForm : public QWidget
{
    Q_OBJECT

public:
    explicit WebCamCfgViewForm(QWidget* parent);
    ~WebCamCfgViewForm() override;

    void setScaled(bool bScaled);
    void setPixType(int nPixType);

protected:
    void paintEvent(QPaintEvent* pcEvent) override;
    void resizeEvent(QResizeEvent* pcEvent) override;

private:
    QMutex m_cMutex;
    unsigned char* m_puchImage;
    int m_nImageWidth;
    int m_nImageHeight;
    int m_nImageBytesPerLine;
    Ui_WebCamCfgViewForm* ui;
    int m_nPixType;
    bool m_bScaled;

    // Bytes allocated in m_puchImage.
    size_t m_nImageBufferSize;
    // Private copy of the picture for painting, reused.
    std::vector<unsigned char> m_vecPaintCopy;

    friend class WebCamConfigDlg;
};

#endif
