/*
 * Provides a goods picker that drops down under a grid cell. Every goods row with bUse = 1 is
 * loaded once into a read-only DataSet, and typing narrows the list by hiding grid rows rather
 * than running a new query. DropDown resets the search, moves to the current code, places the
 * window next to the cell and runs showModal. accept copies the current row's code and name into
 * chosenId_ and chosenName_ before closing with ModalOk, and DropDown hands those values back. The
 * event filter on the edit and the grid handles Enter, the arrows and Escape, and arrowUsed_
 * decides whether Enter moves focus into the list or takes the row.
 */
#include "GoodsDropDown.h"

#include "DataSet.h"
#include "DbGridEhEx.h"
#include "HzSpell.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace storeroom {

namespace {
// Columns that filter tests for the typed text; a name the dataset lacks gets index -1 and is
// dropped, so it is never searched.
const QStringList kSearched{QStringLiteral("goodsid"), QStringLiteral("goodsname"), QStringLiteral("pym"),
                            QStringLiteral("barcode1"), QStringLiteral("specs")};
}

TFmGoodsInfo::TFmGoodsInfo(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmGoodsInfo"));
    setWindowTitle(QStringLiteral("物品资料"));
    setWindowFlag(Qt::Dialog);
    FisDialog = true;

    EdSearch = new QLineEdit(this);
    EdSearch->setObjectName(QStringLiteral("EdSearch"));
    EdSearch->setPlaceholderText(QStringLiteral("输入编号、品名、拼音码、助记码"));
    AdsGoods = new DataSet(db(), this);
    AdsGoods->setReadOnly(true);
    AdsGoods->setSql(QStringLiteral("select goodsid, barcode1, cname goodsname, pym, pdcaddr, specs, unit, maxpchprice, remark "
                                    "from Goods where bUse = 1 order by goodsid"));
    AdsGoods->open();
    DbgGoods = new TDBGridehEx(this);
    DbgGoods->setObjectName(QStringLiteral("DbgGoods"));
    DbgGoods->setDataSet(AdsGoods);
    DbgGoods->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbgGoods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const std::pair<const char *, const char *> captions[] = {
        {"goodsid", "编号"}, {"barcode1", "助记码"}, {"goodsname", "品名"}, {"unit", "单位"}, {"pym", "拼音码"},
        {"specs", "规格"},   {"pdcaddr", "产地"},    {"maxpchprice", "采购价"}, {"remark", "备注"}};
    QList<ColumnLayout> layout;
    for (const auto &[field, caption] : captions) {
        ColumnLayout c;
        c.fieldName = QString::fromLatin1(field);
        c.caption = QString::fromUtf8(caption);
        c.width = 0;
        layout << c;
    }
    DbgGoods->applyColumnLayout(layout);
    setDbgrid({DbgGoods}, {QStringLiteral("物品资料下拉")});
    SetGridFooter(DbgGoods, {QStringLiteral("goodsid"), QStringLiteral("goodsname")}, {5, 3});

    auto *ok = new QPushButton(QStringLiteral("&O确定"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    // With auto-default off, Enter does not fire a button; it reaches the event filter, which
    // chooses between moving into the list and accepting.
    ok->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("&C取消"), this);
    cancel->setObjectName(QStringLiteral("BtnCancel"));
    cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(EdSearch, 1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    box->addWidget(DbgGoods, 1);
    box->addLayout(buttons);
    resize(720, 320);

    // Each keystroke scans every loaded row again; no query is run.
    connect(EdSearch, &QLineEdit::textChanged, this, [this](const QString &text) { filter(text); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    // A cancel leaves chosenId_ empty and ends showModal with ModalCancel, so DropDown returns
    // false.
    connect(cancel, &QPushButton::clicked, this, [this] { closeWithResult(ModalCancel); });
    connect(DbgGoods, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    // The filters let Enter, the arrows and Escape be handled in eventFilter before the edit or
    // grid acts on them.
    EdSearch->installEventFilter(this);
    DbgGoods->installEventFilter(this);
}

void TFmGoodsInfo::filter(const QString &text)
{
    const QString needle = text.trimmed();
    QList<int> columns;
    for (const QString &name : kSearched)
        if (const int f = AdsGoods->fieldIndex(name); f >= 0) columns << f;
    // Only ASCII letters turn on the pinyin-initials test, so a digits-only entry such as "0101"
    // is matched against the listed columns alone.
    const bool letters = std::any_of(needle.cbegin(), needle.cend(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
    const int nameField = letters ? AdsGoods->fieldIndex(QStringLiteral("goodsname")) : -1;
    int first = -1;
    for (int r = 0; r < AdsGoods->rowCount(); ++r) {
        bool shown = needle.isEmpty();
        for (int i = 0; !shown && i < columns.size(); ++i)
            shown = AdsGoods->valueAt(r, columns[i]).toString().contains(needle, Qt::CaseInsensitive);
        // Other readings of polyphonic characters find the goods too (QZ and JZ: 茄子).
        if (!shown && nameField >= 0) shown = pinyinInitialsMatch(AdsGoods->valueAt(r, nameField).toString(), needle);
        DbgGoods->setRowHidden(r, !shown);
        if (shown && first < 0) first = r;
    }
    // The current row moves only when the filter hid it; if nothing matches, it stays on a hidden
    // row and accept refuses it.
    if (first >= 0 && DbgGoods->isRowHidden(AdsGoods->currentRow())) AdsGoods->moveTo(first);
}

// Counts the rows the filter left visible; the Enter handling uses it to tell one match from
// several.
int TFmGoodsInfo::shownRows() const
{
    int shown = 0;
    for (int r = 0; r < AdsGoods->rowCount(); ++r)
        if (!DbgGoods->isRowHidden(r)) ++shown;
    return shown;
}

void TFmGoodsInfo::accept()
{
    // With no row or with the current row hidden, nothing is taken and the window stays open.
    if (AdsGoods->isEmpty() || DbgGoods->isRowHidden(AdsGoods->currentRow())) return;
    chosenId_ = AdsGoods->text(QStringLiteral("goodsid"));
    chosenName_ = AdsGoods->text(QStringLiteral("goodsname"));
    closeWithResult(ModalOk);
}

bool TFmGoodsInfo::DropDown(const QRect &cell, const QString &current, QString &goodsId, QString &goodsName)
{
    // With delete-on-close off, the window survives closing, so chosenId_ can be read after
    // showModal and the same picker can open again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    EdSearch->clear();
    // Clearing an edit that is already empty emits no textChanged, so the explicit call makes sure
    // every row is visible again.
    filter(QString());
    arrowUsed_ = false;
    chosenId_.clear();
    // The first row whose code equals the trimmed current value, letter case ignored, becomes
    // current; with no match the current row is left where it was.
    if (!current.trimmed().isEmpty()) {
        const int f = AdsGoods->fieldIndex(QStringLiteral("goodsid"));
        for (int r = 0; r < AdsGoods->rowCount(); ++r)
            if (AdsGoods->valueAt(r, f).toString().compare(current.trimmed(), Qt::CaseInsensitive) == 0) {
                AdsGoods->moveTo(r);
                break;
            }
    }
    if (cell.isValid()) {
        QPoint at = cell.bottomLeft();
        if (const QScreen *screen = QGuiApplication::screenAt(at)) {
            const QRect free = screen->availableGeometry();
            // Example: cell bottom at y 900, window height 320, free area ending at 1040; 900 +
            // 320 > 1040, so the window opens above the cell at its top minus 320.
            if (at.y() + height() > free.bottom()) at.setY(cell.top() - height());
            // Keeps the right edge on screen; positioning is skipped when no screen contains the
            // point.
            at.setX(qMin(at.x(), free.right() - width()));
        }
        move(at);
    }
    EdSearch->setFocus();
    if (showModal() != ModalOk || chosenId_.isEmpty()) return false;
    goodsId = chosenId_;
    goodsName = chosenName_;
    return true;
}

bool TFmGoodsInfo::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == EdSearch || watched == DbgGoods)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Typed text with several rows left: Enter moves into the list first.
            if (watched == EdSearch && !arrowUsed_ && shownRows() > 1) {
                DbgGoods->setFocus();
                arrowUsed_ = true;
            } else {
                accept();
            }
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (watched == EdSearch) {
                arrowUsed_ = true;
                // Arrows in the edit step the current row to the next visible row in that
                // direction and stop at either end without wrapping.
                int r = AdsGoods->currentRow();
                const int step = key == Qt::Key_Down ? 1 : -1;
                for (r += step; r >= 0 && r < AdsGoods->rowCount(); r += step)
                    if (!DbgGoods->isRowHidden(r)) {
                        AdsGoods->moveTo(r);
                        break;
                    }
                return true;
            }
            // In the grid the arrows keep the grid's own handling and only mark that the list was
            // used.
            arrowUsed_ = true;
            break;
        case Qt::Key_Escape:
            closeWithResult(ModalCancel);
            return true;
        default:
            break;
        }
    }
    return TBaseFm::eventFilter(watched, event);
}

} // namespace storeroom
