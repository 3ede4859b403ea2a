/*
 * This is the script step's editor dialog. The constructor takes the script body from between the
 * LUAScript tags of the config text. It then fills eleven read-only tables from the store's maps,
 * and every table keeps the element id in column 2. Reading details takes the current tab and the
 * selected row's id, and elementInfo formats them by tab index, so the order in table() must match
 * the tab order. A test run holds the store's script instance only for that run and then refills
 * the tables. OK rebuilds the config text around the edited script, while Cancel empties it.
 */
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

// This is the number of tabs, and it sizes the table array in table(). It also bounds the loops,
// and the switch in elementInfo uses the same indexes 0 to 10.
const int s_nTabCount = 11;

// One table row per value of the map, ascending ids: name, description, id.
template <class T>
void fillTable(QTableWidget* pcTable, const QMap<int, T*>* pmap)
{
    // If either argument is null, the table is left empty. The caller clears the table first, so
    // rows start at 0.
    if (pcTable == nullptr || pmap == nullptr)
        return;
    int nRow = 0;
    for (auto it = pmap->constBegin(); it != pmap->constEnd(); ++it, ++nRow)
    {
        // QMap iterates in ascending key order, so the rows come out sorted by id.
        pcTable->insertRow(nRow);
        T* pc = it.value();
        // A null value still gets a row, with an empty name and description, so its id stays
        // selectable.
        pcTable->setItem(nRow, 0, new QTableWidgetItem(pc != nullptr ? pc->getName() : QString()));
        pcTable->setItem(nRow, 1, new QTableWidgetItem(pc != nullptr ? pc->getDescribe() : QString()));
        pcTable->setItem(nRow, 2, new QTableWidgetItem(QString::asprintf("%d", it.key())));
    }
}

// The value stored under nID, looked up without creating.
template <class T>
T* lookUp(const QMap<int, T*>* pmap, int nID)
{
    // value() with a default never inserts a key, so asking about an id the store lacks adds
    // nothing to the map.
    return pmap != nullptr ? pmap->value(nID, nullptr) : nullptr;
}

// The read-out of a picture (empty for none).
template <class T>
QString imageInfo(T* pc)
{
    return pc != nullptr ? QString::asprintf("width=%d\r\nheight=%d", pc->getWidth(), pc->getHeight()) : QString();
}

// The read-out of a list (empty for none): "<kind> quantity=n", then one line
// per element that can be read, each line ending in "\r\n".
template <class T, class E, class F>
QString listInfo(T* pc, const char* pchKind, int (T::*pfnNum)(), bool (T::*pfnGet)(E&, int), F fnLine)
{
    if (pc == nullptr)
        return QString();
    // The count is read once. The header always reports the full count, even if some elements
    // cannot be read: with 3 points and index 1 unreadable, it says "quantity=3" and lists two
    // lines.
    const int nCount = (pc->*pfnNum)();
    QString s = QString::asprintf("%s quantity=%d\r\n", pchKind, nCount);
    // One value-initialized element is reused for every index; the getter overwrites it on each
    // call.
    E e{};
    for (int i = 0; i < nCount; ++i)
        if ((pc->*pfnGet)(e, i))
            s += fnLine(e);
    return s;
}

QString polysInfo(ParamPolys* pc)
{
    if (pc == nullptr)
        return QString();
    // Each polygon gets an indented header, and its vertices are indented one level deeper.
    QString s = QString::asprintf("Poly quantity=%d\r\n", pc->getPolyNum());
    ParamPolys::Point p;
    for (int i = 0; i < pc->getPolyNum(); ++i)
    {
        const int nVerts = pc->getPolyVertNum(i);
        s += QString::asprintf("    Poly%d: vert quantity=%d\r\n", i, nVerts);
        for (int k = 0; k < nVerts; ++k)
            if (pc->getPolyVert(p, i, k))
                s += QString::asprintf("        x=%d, y=%d\r\n", p.x, p.y);
    }
    return s;
}

// Each text read as at most 256 bytes and shown with at most its first 255.
QString stringsInfo(ParamStrings* pc)
{
    if (pc == nullptr)
        return QString();
    QString s = QString::asprintf("String quantity=%d\r\n", pc->getStringNum());
    char achBuff[256];
    for (int i = 0; i < pc->getStringNum(); ++i)
    {
        // The returned length is clamped to 0..255 before it is decoded. For example, n = 300
        // shows 255 bytes, and a negative n shows an empty line.
        const int n = pc->getString(achBuff, sizeof(achBuff), i);
        s += QStringLiteral("    ") + QString::fromUtf8(achBuff, qBound(0, n, 255)) + QStringLiteral("\r\n");
    }
    return s;
}

// The same end tag is used to cut the script out of the config text and to check the script on OK.
const char s_szScriptEnd[] = "</LUAScript>";

} // namespace

DlgConfig::DlgConfig(QString strConfigString, StepDataHub* pcRAZ, QWidget* parent)
    : QDialog(parent), m_strConfigString(strConfigString), m_pcRAZ(pcRAZ), ui(new Ui_DlgConfig)
{
    ui->setupUi(this);
    // The store's script instance is taken for each test run only (a running
    // task may hold it in between), so opening makes none.
    ui->edtScript->setPlainText(GlobalFunction::getBody(m_strConfigString, "<LUAScript>", s_szScriptEnd));
    // Tables are read-only and select whole rows, one at a time. This makes currentRow name a
    // single element whose id sits in column 2.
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
        // Rows are removed before refilling, because fillTable inserts from row 0 and would
        // otherwise stack new rows above the old ones.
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
    // Name and description columns are sized only after all rows are in.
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
    // The config text is rebuilt with the exact tags, replacing anything outside the old script
    // body.
    m_strConfigString = QStringLiteral("<LUAScript>") + strScript + QLatin1String(s_szScriptEnd);
    accept();
}

void DlgConfig::on_btnCancel_clicked()
{
    // Cancel empties the stored text, so getConfigString returns empty after a cancel.
    m_strConfigString.clear();
    reject();
}

void DlgConfig::on_btnExecuteScript_clicked()
{
    const QString strScript = ui->edtScript->toPlainText();
    // An empty script or a missing store skips the run, but the tables are still refreshed.
    if (!strScript.isEmpty() && m_pcRAZ != nullptr)
    {
        QString strErr;
        QString strDebug;
        {
            // Held for the run only: a task running a script in the instance
            // is waited for, and an instance evicted meanwhile is made again.
            ScriptLUA::Use cUse(m_pcRAZ);
            cUse->executeScript(strScript, strErr);
            // The debug text is taken inside the scope, while the instance is still held, so a
            // task's later lines cannot mix in.
            strDebug = cUse->popDebugMsg();
        }
        // Any error is shown first; the debug pane is refilled whether or not the run failed.
        if (!strErr.isEmpty())
            DlgPrompt::about(this, QStringLiteral("警告"), strErr);
        ui->edtDebugMessage->clear();
        ui->edtDebugMessage->appendPlainText(strDebug);
    }
    // The script may have added or changed store values, so the tables are rebuilt.
    refreshTable();
}

QMenu* DlgConfig::functionMenu()
{
    // The menu is built once and then reused; its parent is the add-function button, which owns
    // it.
    if (m_pcMenu != nullptr)
        return m_pcMenu;
    m_pcMenu = new QMenu(ui->btnAddFunc);
    // Submenus are made per function class at its first occurrence, in function order. The map
    // serves only to find a class's submenu again.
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
        // The action pointer maps to its function index, which addFunction reads back; this index
        // is the only link from a menu entry to its function.
        m_mapAction.insert(pcAction, i);
        // Each entry calls addFunction once, whichever menu shows it.
        connect(pcAction, &QAction::triggered, this, [this, pcAction] { addFunction(pcAction); });
    }
    return m_pcMenu;
}

void DlgConfig::showContextmenu(QPoint pos)
{
    // pos is in the button's coordinates and is mapped to screen coordinates; exec blocks until
    // the menu closes.
    functionMenu()->exec(ui->btnAddFunc->mapToGlobal(pos));
}

void DlgConfig::on_btnAddFunc_clicked()
{
    // This opens the menu at the button's centre, for example at (40, 12) for an 80 by 24 button.
    showContextmenu(QPoint(ui->btnAddFunc->width() / 2, ui->btnAddFunc->height() / 2));
}

void DlgConfig::addFunction(QAction* pcAction)
{
    // Actions not built by functionMenu are ignored, and a function with empty help text appends
    // nothing.
    if (!m_mapAction.contains(pcAction))
        return;
    const QString strHelp = ScriptLUA::getFunctionDescribe(m_mapAction.value(pcAction));
    if (!strHelp.isEmpty())
        ui->edtScript->appendPlainText(strHelp);
}

QString DlgConfig::elementInfo(int nTab, int nID) const
{
    // The store is used without a null check; the button handler checks m_pcRAZ before calling.
    StepDataHub* p = m_pcRAZ;
    switch (nTab)
    {
    case 0:
        return imageInfo(lookUp(p->requestParamDIBMap(), nID));
    case 1:
        return imageInfo(lookUp(p->requestParamGray8Map(), nID));
    case 2:
        return imageInfo(lookUp(p->requestParamGray16Map(), nID));
    case 3:
        return listInfo(lookUp(p->requestParamPointsMap(), nID), "Point", &ParamPoints::getPointNum,
                        &ParamPoints::getPoint,
                        [](const ParamPoints::Point& e) { return QString::asprintf("    x=%d, y=%d\r\n", e.x, e.y); });
    case 4:
        return listInfo(lookUp(p->requestParamLinesMap(), nID), "Line", &ParamLines::getLineNum, &ParamLines::getLine,
                        [](const ParamLines::Line& e) {
                            return QString::asprintf("    sx=%d, sy=%d, ex=%d, ey=%d\r\n", e.sx, e.sy, e.ex, e.ey);
                        });
    case 5:
        return polysInfo(lookUp(p->requestParamPolysMap(), nID));
    case 6:
        return listInfo(lookUp(p->requestParamAreasMap(), nID), "Area", &ParamAreas::getAreaNum, &ParamAreas::getArea,
                        [](const ParamAreas::Area& e) {
                            return QString::asprintf(
                                "    size=%d, top=%d, down=%d, left=%d, right=%d, seedx=%d, seedy=%d\r\n", e.size,
                                e.bounds[0], e.bounds[1], e.bounds[2], e.bounds[3], e.seedx, e.seedy);
                        });
    case 7:
        return stringsInfo(lookUp(p->requestParamStringsMap(), nID));
    case 8:
        return listInfo(lookUp(p->requestParamLongsMap(), nID), "Long", &ParamLongs::getLongNum, &ParamLongs::getLong,
                        [](const long& e) { return QString::asprintf("    value=%d\r\n", static_cast<int>(e)); });
    case 9:
        return listInfo(lookUp(p->requestParamDoublesMap(), nID), "Double", &ParamDoubles::getDoubleNum,
                        &ParamDoubles::getDouble,
                        [](const double& e) { return QString::asprintf("    value=%f\r\n", e); });
    case 10:
        return listInfo(lookUp(p->requestParamBoolsMap(), nID), "Bool", &ParamBools::getBoolNum, &ParamBools::getBool,
                        [](const bool& e) { return e ? QStringLiteral("    true\r\n") : QStringLiteral("    false\r\n"); });
    default:
        return QString();
    }
}

void DlgConfig::on_btnGetSelectedElementInfo_clicked()
{
    const int nTab = ui->tabDataType->currentIndex();
    ui->edtElementInfo->clear();
    QTableWidget* pcTable = table(nTab);
    if (pcTable == nullptr || m_pcRAZ == nullptr)
        return;
    // With no row selected, currentRow is -1 and item returns null, so nothing is shown.
    QTableWidgetItem* pcItem = pcTable->item(pcTable->currentRow(), 2);
    if (pcItem == nullptr)
        return;
    bool bOK = false;
    // The id column is parsed in base 10. Text that is not a number, or a negative id, leaves the
    // read-out empty.
    const int nID = pcItem->text().toInt(&bOK, 10);
    if (!bOK || nID < 0)
        return;
    const QString strInfo = elementInfo(nTab, nID);
    if (!strInfo.isEmpty())
        ui->edtElementInfo->appendPlainText(strInfo);
}

void DlgConfig::on_btnSaveToFile_clicked()
{
    // An empty path means the user cancelled the file dialog.
    const QString strPath =
        DlgPrompt::getSaveFileName(this, QStringLiteral("保存文件"), QStringLiteral("."), QStringLiteral("文本(*.txt)"));
    if (strPath.isEmpty())
        return;
    // Written beside the file and put in its place only when all of it was
    // written: a failure leaves the old file as it was.
    const QByteArray baScript = ui->edtScript->toPlainText().toUtf8();
    QSaveFile cFile(strPath);
    if (!cFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        DlgPrompt::about(nullptr, QStringLiteral("警告"), QStringLiteral("打开文件失败."));
        return;
    }
    // A short write counts as a failure just like a failed commit; both discard the temporary
    // file.
    if (cFile.write(baScript) != baScript.size() || !cFile.commit())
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
    // Text is cut at the first NUL byte, so anything after one is dropped.
    const int nNul = baText.indexOf('\0');
    if (nNul >= 0)
        baText.truncate(nNul);
    // The loaded text is appended after the current script rather than replacing it.
    ui->edtScript->appendPlainText(QString::fromUtf8(baText));
}
