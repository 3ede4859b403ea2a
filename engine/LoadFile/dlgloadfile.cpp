/*
 * Edits the loading step's config string. It picks an image file and accepts it only if it is, or
 * converts to, 8-bit indexed, 8-bit gray or 24-bit RGB, and collects an output name, a description
 * and the gray or colour choice. On OK it writes these as tagged fields and makes sure the store
 * holds an output value of the chosen kind, removing one of the other kind. Cancel clears the
 * string. The constructor parses the incoming string back into the fields.
 */
#include "dlgloadfile.h"

#include <QFileDialog>
#include <QImage>
#include <QMessageBox>

#include "StepDataHub.h"
#include "globalfunction.h"
#include "ui_dlgloadfile.h"

// An output id of -1 means no output value has been made yet. Gray is checked before parsing, so
// an empty config shows gray.
DlgLoadFile::DlgLoadFile(QString strConfigStr, StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent),
      ui(new Ui::DlgLoadFile),
      m_nOutputPicType(0),
      m_nOutputPicID(-1),
      m_strConfigStr(strConfigStr),
      m_pcRAZ(pcRAZ)
{
    ui->setupUi(this);
    ui->rbGray->setChecked(true);
    parseConfigString();
}

DlgLoadFile::~DlgLoadFile()
{
    delete ui;
}

QString DlgLoadFile::getConfigString()
{
    return m_strConfigStr;
}

void DlgLoadFile::setCurFile(QString path)
{
    // The path field is cleared first, so a rejected file leaves it empty, while m_strFilePath
    // keeps any earlier accepted path.
    ui->edtFilePath->clear();
    QImage cImage;
    if (!path.isEmpty())
        cImage.load(path);
    // An empty path or an unreadable file gives a zero-sized image and the unsupported-format
    // warning. Other formats are converted to RGB888 and kept only if the conversion yields it.
    if (cImage.width() >= 1 && cImage.height() >= 1)
    {
        const QImage::Format eFormat = cImage.format();
        if (eFormat != QImage::Format_Indexed8 && eFormat != QImage::Format_Grayscale8 &&
            eFormat != QImage::Format_RGB888)
            cImage = cImage.convertToFormat(QImage::Format_RGB888);
        const QImage::Format eNow = cImage.format();
        if (!cImage.isNull() && (eNow == QImage::Format_Indexed8 || eNow == QImage::Format_Grayscale8 ||
                                 eNow == QImage::Format_RGB888))
        {
            ui->edtFilePath->setText(path);
            m_strFilePath = path;
        }
        else
        {
            QMessageBox::about(this, QString::fromUtf8("警告"), QString::fromUtf8("仅支持8位和24位."));
        }
    }
    else
    {
        QMessageBox::about(this, QString::fromUtf8("警告"), QString::fromUtf8("不支持的文件格式."));
    }
}

void DlgLoadFile::on_btnBrowser_clicked()
{
    const QString strPath = QFileDialog::getOpenFileName(this, QString::fromUtf8("打开图像文件"), ".",
                                                         "Images (*.png *.bmp *.jpg)");
    if (!strPath.isEmpty())
        setCurFile(strPath);
}

void DlgLoadFile::on_btnOK_clicked()
{
    if (createConfigString())
        accept();
}

void DlgLoadFile::on_btnCancel_clicked()
{
    m_strConfigStr.clear();
    reject();
}

bool DlgLoadFile::createConfigString()
{
    // Without a store, OK closes the dialog with the config string unchanged.
    if (m_pcRAZ == nullptr)
        return true;
    if (m_strFilePath.isEmpty())
    {
        QMessageBox::about(this, QString::fromUtf8("警告"), QString::fromUtf8("未选中图片."));
        return false;
    }
    const QString strName = ui->edtOutputName->text();
    if (strName.isEmpty())
    {
        QMessageBox::about(this, QString::fromUtf8("警告"), QString::fromUtf8("未定义输出名称."));
        return false;
    }
    const QString strDescribe = ui->edtPicDescribe->text();
    m_strConfigStr = "<FilePath>" + m_strFilePath + "</FilePath>" + "<OutputName>" + strName + "</OutputName>" +
                     "<Describe>" + strDescribe + "</Describe>";

    // Kind 1 is gray and 0 is colour. When the kind changes, an existing value of the old kind is
    // removed and a new one made with id -1. Otherwise a value is made only if none exists yet.
    // For example, kind 0 with id 5 switched to gray removes colour value 5.
    ArithmParam* pcCreated = nullptr;
    if (ui->rbGray->isChecked())
    {
        m_strConfigStr += "<BeGray>1</BeGray>";
        if (m_nOutputPicType == 0)
        {
            if (m_nOutputPicID >= 0)
                m_pcRAZ->removeParamDIB(m_nOutputPicID);
            pcCreated = m_pcRAZ->getParamGray8(-1);
        }
        else if (m_nOutputPicID < 0)
        {
            pcCreated = m_pcRAZ->getParamGray8(-1);
        }
        m_nOutputPicType = 1;
    }
    else
    {
        m_strConfigStr += "<BeGray>0</BeGray>";
        if (m_nOutputPicType == 1)
        {
            if (m_nOutputPicID >= 0)
                m_pcRAZ->removeParamGray8(m_nOutputPicID);
            pcCreated = m_pcRAZ->getParamDIB(-1);
        }
        else if (m_nOutputPicID < 0)
        {
            pcCreated = m_pcRAZ->getParamDIB(-1);
        }
        m_nOutputPicType = 0;
    }
    // Only a newly made value gets the name and description here.
    if (pcCreated != nullptr)
    {
        m_nOutputPicID = pcCreated->getID();
        pcCreated->setName(strName);
        pcCreated->setDescribe(strDescribe);
    }
    m_strConfigStr += QString::asprintf("<PicType>%d</PicType>", m_nOutputPicType);
    m_strConfigStr += QString::asprintf("<PicID>%d</PicID>", m_nOutputPicID);
    return true;
}

// A missing PicType or PicID tag reads as 0. setCurFile may warn if the saved file no longer
// loads.
void DlgLoadFile::parseConfigString()
{
    if (m_strConfigStr.isEmpty())
        return;
    setCurFile(GlobalFunction::getBody(m_strConfigStr, "<FilePath>", "</FilePath>"));
    ui->edtOutputName->setText(GlobalFunction::getBody(m_strConfigStr, "<OutputName>", "</OutputName>"));
    ui->edtPicDescribe->setText(GlobalFunction::getBody(m_strConfigStr, "<Describe>", "</Describe>"));
    if (GlobalFunction::getBody(m_strConfigStr, "<BeGray>", "</BeGray>").toInt() == 1)
        ui->rbGray->setChecked(true);
    else
        ui->rbRGB->setChecked(true);
    m_nOutputPicType = GlobalFunction::getBody(m_strConfigStr, "<PicType>", "</PicType>").toInt();
    m_nOutputPicID = GlobalFunction::getBody(m_strConfigStr, "<PicID>", "</PicID>").toInt();
}
