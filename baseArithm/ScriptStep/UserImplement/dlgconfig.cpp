#include "dlgconfig.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableWidgetItem>

#include "DlgPrompt.h"
#include "ScriptLUA.h"
#include "StepDataHub.h"
#include "globalfunction.h"
#include "ui_dlgconfig.h"

namespace
{

const int s_nTabCount = 11;

// One table row per value of the map, ascending ids: name, description, id.
template <class T>
void fillTable(QTableWidget* pcTable, const QMap<int, T*>* pmap)
{
    if (pcTable == nullptr || pmap == nullptr)
        return;
    int nRow = 0;
    for (auto it = pmap->constBegin(); it != pmap->constEnd(); ++it, ++nRow)
    {
        pcTable->insertRow(nRow);
        T* pc = it.value();
        pcTable->setItem(nRow, 0, new QTableWidgetItem(pc != nullptr ? pc->getName() : QString()));
        pcTable->setItem(nRow, 1, new QTableWidgetItem(pc != nullptr ? pc->getDescribe() : QString()));
        pcTable->setItem(nRow, 2, new QTableWidgetItem(QString::asprintf("%d", it.key())));
    }
}

// The value stored under nID, looked up without creating.
template <class T>
T* lookUp(const QMap<int, T*>* pmap, int nID)
{
    return pmap != nullptr ? pmap->value(nID, nullptr) : nullptr;
}

template <class T>
QString imageInfo(T* pc)
{
    return QString::asprintf("width=%d\r\nheight=%d", pc->getWidth(), pc->getHeight());
}

const char s_szScriptEnd[] = "</LUAScript>";

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent), m_strConfigString(strConfigString), m_pcRAZ(pcRAZ), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    // The store's script instance is taken for each test run only (a running
    // task may hold it in between), so opening makes none.
    ui->edtScript->setPlainText(GlobalFunction::getBody(m_strConfigString, "<LUAScript>", s_szScriptEnd));
    for (int i = 0; i < s_nTabCount; ++i)
        if (QTableWidget* pcTable = table(i))
        {
            pcTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
            pcTable->setSelectionBehavior(QAbstractItemView::SelectRows);
            pcTable->setSelectionMode(QAbstractItemView::SingleSelection);
        }
    ui->tabDataType->setCurrentIndex(0);
    refreshTable();
}

DlgConfig::~DlgConfig() = default;

QTableWidget* DlgConfig::table(int nTab) const
{
    QTableWidget* const apcTables[s_nTabCount] = {ui->tblRGB,   ui->tblGray8, ui->tblGray16,  ui->tblPoints,
                                                  ui->tblLines, ui->tblPolys, ui->tblAreas,   ui->tblStrings,
                                                  ui->tblLongs, ui->tblDoubles, ui->tblBools};
    return nTab >= 0 && nTab < s_nTabCount ? apcTables[nTab] : nullptr;
}

void DlgConfig::refreshTable()
{
    for (int i = 0; i < s_nTabCount; ++i)
    {
        table(i)->clearContents();
        table(i)->setRowCount(0);
    }
    if (m_pcRAZ == nullptr)
        return;
    fillTable(ui->tblRGB, m_pcRAZ->requestParamDIBMap());
    fillTable(ui->tblGray8, m_pcRAZ->requestParamGray8Map());
    fillTable(ui->tblGray16, m_pcRAZ->requestParamGray16Map());
    fillTable(ui->tblPoints, m_pcRAZ->requestParamPointsMap());
    fillTable(ui->tblLines, m_pcRAZ->requestParamLinesMap());
    fillTable(ui->tblPolys, m_pcRAZ->requestParamPolysMap());
    fillTable(ui->tblAreas, m_pcRAZ->requestParamAreasMap());
    fillTable(ui->tblStrings, m_pcRAZ->requestParamStringsMap());
    fillTable(ui->tblLongs, m_pcRAZ->requestParamLongsMap());
    fillTable(ui->tblDoubles, m_pcRAZ->requestParamDoublesMap());
    fillTable(ui->tblBools, m_pcRAZ->requestParamBoolsMap());
    for (int i = 0; i < s_nTabCount; ++i)
    {
        table(i)->resizeColumnToContents(0);
        table(i)->resizeColumnToContents(1);
    }
}

void DlgConfig::on_btnOK_clicked()
{
    const QString strScript = ui->edtScript->toPlainText();
    // The step would cut the script at the end tag.
    if (strScript.contains(QLatin1String(s_szScriptEnd), Qt::CaseInsensitive))
    {
        DlgPrompt::about(this, QStringLiteral("警告"), QStringLiteral("脚本中不能包含 </LUAScript>"));
        return;
    }
    m_strConfigString = QStringLiteral("<LUAScript>") + strScript + QLatin1String(s_szScriptEnd);
    accept();
}

void DlgConfig::on_btnCancel_clicked()
{
    m_strConfigString.clear();
    reject();
}

void DlgConfig::on_btnExecuteScript_clicked()
{
    const QString strScript = ui->edtScript->toPlainText();
    if (!strScript.isEmpty() && m_pcRAZ != nullptr)
    {
        QString strErr;
        QString strDebug;
        {
            // Held for the run only: a task running a script in the instance
            // is waited for, and an instance evicted meanwhile is made again.
            ScriptLUA::Use cUse(m_pcRAZ);
            cUse->executeScript(strScript, strErr);
            strDebug = cUse->popDebugMsg();
        }
        if (!strErr.isEmpty())
            DlgPrompt::about(this, QStringLiteral("警告"), strErr);
        ui->edtDebugMessage->clear();
        ui->edtDebugMessage->appendPlainText(strDebug);
    }
    refreshTable();
}

QMenu* DlgConfig::functionMenu()
{
    if (m_pcMenu != nullptr)
        return m_pcMenu;
    m_pcMenu = new QMenu(ui->btnAddFunc);
    QMap<QString, QMenu*> mapClasses;
    for (int i = 0; i < ScriptLUA::getFunctionNum(); ++i)
    {
        const QString strClass = ScriptLUA::getFunctionClass(i);
        QMenu* pcSub = mapClasses.value(strClass, nullptr);
        if (pcSub == nullptr)
        {
            pcSub = m_pcMenu->addMenu(strClass);
            mapClasses.insert(strClass, pcSub);
        }
        QAction* pcAction = pcSub->addAction(ScriptLUA::getFunctionName(i));
        m_mapAction.insert(pcAction, i);
        // Each entry calls addFunction once, whichever menu shows it.
        connect(pcAction, &QAction::triggered, this, [this, pcAction] { addFunction(pcAction); });
    }
    return m_pcMenu;
}

void DlgConfig::showContextmenu(QPoint pos)
{
    functionMenu()->exec(ui->btnAddFunc->mapToGlobal(pos));
}

void DlgConfig::on_btnAddFunc_clicked()
{
    showContextmenu(QPoint(ui->btnAddFunc->width() / 2, ui->btnAddFunc->height() / 2));
}

void DlgConfig::addFunction(QAction* pcAction)
{
    if (!m_mapAction.contains(pcAction))
        return;
    const QString strHelp = ScriptLUA::getFunctionDescribe(m_mapAction.value(pcAction));
    if (!strHelp.isEmpty())
        ui->edtScript->appendPlainText(strHelp);
}

QString DlgConfig::elementInfo(int nTab, int nID) const
{
    QString s;
    switch (nTab)
    {
    case 0:
        if (ParamDIB* pc = lookUp(m_pcRAZ->requestParamDIBMap(), nID))
            s = imageInfo(pc);
        break;
    case 1:
        if (ParamGray8* pc = lookUp(m_pcRAZ->requestParamGray8Map(), nID))
            s = imageInfo(pc);
        break;
    case 2:
        if (ParamGray16* pc = lookUp(m_pcRAZ->requestParamGray16Map(), nID))
            s = imageInfo(pc);
        break;
    case 3:
        if (ParamPoints* pc = lookUp(m_pcRAZ->requestParamPointsMap(), nID))
        {
            s = QString::asprintf("Point quantity=%d\r\n", pc->getPointNum());
            ParamPoints::Point p;
            for (int i = 0; i < pc->getPointNum(); ++i)
                if (pc->getPoint(p, i))
                    s += QString::asprintf("    x=%d, y=%d\r\n", p.x, p.y);
        }
        break;
    case 4:
        if (ParamLines* pc = lookUp(m_pcRAZ->requestParamLinesMap(), nID))
        {
            s = QString::asprintf("Line quantity=%d\r\n", pc->getLineNum());
            ParamLines::Line l;
            for (int i = 0; i < pc->getLineNum(); ++i)
                if (pc->getLine(l, i))
                    s += QString::asprintf("    sx=%d, sy=%d, ex=%d, ey=%d\r\n", l.sx, l.sy, l.ex, l.ey);
        }
        break;
    case 5:
        if (ParamPolys* pc = lookUp(m_pcRAZ->requestParamPolysMap(), nID))
        {
            s = QString::asprintf("Poly quantity=%d\r\n", pc->getPolyNum());
            ParamPolys::Point p;
            for (int i = 0; i < pc->getPolyNum(); ++i)
            {
                const int nVerts = pc->getPolyVertNum(i);
                s += QString::asprintf("    Poly%d: vert quantity=%d\r\n", i, nVerts);
                for (int k = 0; k < nVerts; ++k)
                    if (pc->getPolyVert(p, i, k))
                        s += QString::asprintf("        x=%d, y=%d\r\n", p.x, p.y);
            }
        }
        break;
    case 6:
        if (ParamAreas* pc = lookUp(m_pcRAZ->requestParamAreasMap(), nID))
        {
            s = QString::asprintf("Area quantity=%d\r\n", pc->getAreaNum());
            ParamAreas::Area a;
            for (int i = 0; i < pc->getAreaNum(); ++i)
                if (pc->getArea(a, i))
                    s += QString::asprintf("    size=%d, top=%d, down=%d, left=%d, right=%d, seedx=%d, seedy=%d\r\n",
                                           a.size, a.bounds[0], a.bounds[1], a.bounds[2], a.bounds[3], a.seedx,
                                           a.seedy);
        }
        break;
    case 7:
        if (ParamStrings* pc = lookUp(m_pcRAZ->requestParamStringsMap(), nID))
        {
            s = QString::asprintf("String quantity=%d\r\n", pc->getStringNum());
            char achBuff[256];
            for (int i = 0; i < pc->getStringNum(); ++i)
            {
                const int n = pc->getString(achBuff, sizeof(achBuff), i);
                s += QStringLiteral("    ") + QString::fromUtf8(achBuff, qBound(0, n, 255)) + QStringLiteral("\r\n");
            }
        }
        break;
    case 8:
        if (ParamLongs* pc = lookUp(m_pcRAZ->requestParamLongsMap(), nID))
        {
            s = QString::asprintf("Long quantity=%d\r\n", pc->getLongNum());
            long l = 0;
            for (int i = 0; i < pc->getLongNum(); ++i)
                if (pc->getLong(l, i))
                    s += QString::asprintf("    value=%d\r\n", static_cast<int>(l));
        }
        break;
    case 9:
        if (ParamDoubles* pc = lookUp(m_pcRAZ->requestParamDoublesMap(), nID))
        {
            s = QString::asprintf("Double quantity=%d\r\n", pc->getDoubleNum());
            double d = 0;
            for (int i = 0; i < pc->getDoubleNum(); ++i)
                if (pc->getDouble(d, i))
                    s += QString::asprintf("    value=%f\r\n", d);
        }
        break;
    case 10:
        if (ParamBools* pc = lookUp(m_pcRAZ->requestParamBoolsMap(), nID))
        {
            s = QString::asprintf("Bool quantity=%d\r\n", pc->getBoolNum());
            bool b = false;
            for (int i = 0; i < pc->getBoolNum(); ++i)
                if (pc->getBool(b, i))
                    s += b ? QStringLiteral("    true\r\n") : QStringLiteral("    false\r\n");
        }
        break;
    default:
        break;
    }
    return s;
}

void DlgConfig::on_btnGetSelectedElementInfo_clicked()
{
    const int nTab = ui->tabDataType->currentIndex();
    ui->edtElementInfo->clear();
    QTableWidget* pcTable = table(nTab);
    if (pcTable == nullptr || m_pcRAZ == nullptr)
        return;
    QTableWidgetItem* pcItem = pcTable->item(pcTable->currentRow(), 2);
    if (pcItem == nullptr)
        return;
    bool bOK = false;
    const int nID = pcItem->text().toInt(&bOK, 10);
    if (!bOK || nID < 0)
        return;
    const QString strInfo = elementInfo(nTab, nID);
    if (!strInfo.isEmpty())
        ui->edtElementInfo->appendPlainText(strInfo);
}

void DlgConfig::on_btnSaveToFile_clicked()
{
    const QString strPath =
        DlgPrompt::getSaveFileName(this, QStringLiteral("保存文件"), QStringLiteral("."), QStringLiteral("文本(*.txt)"));
    if (strPath.isEmpty())
        return;
    // Written beside the file and put in its place only when all of it was
    // written: a failure leaves the old file as it was.
    const QByteArray baScript = ui->edtScript->toPlainText().toUtf8();
    QSaveFile cFile(strPath);
    bool bSaved = cFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (bSaved)
        bSaved = cFile.write(baScript) == baScript.size() && cFile.commit();
    if (!bSaved)
    {
        cFile.cancelWriting();
        DlgPrompt::about(nullptr, QStringLiteral("警告"), QStringLiteral("保存文件失败."));
    }
}

void DlgConfig::on_btnLoadFromFile_clicked()
{
    const QString strPath =
        DlgPrompt::getOpenFileName(this, QStringLiteral("打开文件"), QStringLiteral("."), QStringLiteral("文本(*.txt)"));
    if (strPath.isEmpty())
        return;
    QFile cFile(strPath);
    if (!cFile.open(QIODevice::ReadOnly))
        return;
    QByteArray baText = cFile.readAll();
    const int nNul = baText.indexOf('\0');
    if (nNul >= 0)
        baText.truncate(nNul);
    ui->edtScript->appendPlainText(QString::fromUtf8(baText));
}
