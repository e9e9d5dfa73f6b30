/*
 * Three small modal dialogs: a date picker, a picture picker and a colour picker. Each builds its
 * widgets and an OK/Cancel row from buttonRow, and both buttons close with ModalOk or ModalCancel.
 * Each Select method turns off delete-on-close so the widgets can be read after showModal returns.
 * It reads the widget only on ModalOk, fills the out parameter and returns true.
 */
#include "SimpleDialogs.h"

#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MessageBoxes.h"

#include <QCalendarWidget>
#include <QColorDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace storeroom {

namespace {
// The buttons are named BtnOk and BtnCancel and pushed right by a stretch. Connections use parent
// as context, so they end with it. The returned layout has no parent until the caller adds it.
QHBoxLayout *buttonRow(QWidget *parent, const QString &ok, const QString &cancel, const std::function<void()> &onOk,
                       const std::function<void()> &onCancel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *okButton = new QPushButton(ok, parent);
    okButton->setObjectName(QStringLiteral("BtnOk"));
    auto *cancelButton = new QPushButton(cancel, parent);
    cancelButton->setObjectName(QStringLiteral("BtnCancel"));
    QObject::connect(okButton, &QPushButton::clicked, parent, onOk);
    QObject::connect(cancelButton, &QPushButton::clicked, parent, onCancel);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    return row;
}
} // namespace

// ---- date ------------------------------------------------------------------

TFmSelectDate::TFmSelectDate(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmSelectDate"));
    setWindowTitle(QStringLiteral("选择日期"));
    setWindowFlag(Qt::Dialog);
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    Calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    Calendar->setSelectedDate(IInteraction::instance().now().date());
    layout->addWidget(Calendar);
    auto *today = new QPushButton(QStringLiteral("今天"), this);
    auto *clear = new QPushButton(QStringLiteral("清除"), this);
    auto *extra = new QHBoxLayout;
    extra->addWidget(today);
    extra->addWidget(clear);
    extra->addStretch(1);
    layout->addLayout(extra);
    connect(today, &QPushButton::clicked, this, [this] { Calendar->setSelectedDate(IInteraction::instance().now().date()); });
    connect(clear, &QPushButton::clicked, this, [this] {
        // Clear goes back to the date the dialog opened with (start_), or to today while start_ is
        // still invalid.
        Calendar->setSelectedDate(start_.isValid() ? start_ : IInteraction::instance().now().date());
    });
    // Activating a date, by double click or Enter, accepts at once.
    connect(Calendar, &QCalendarWidget::activated, this, [this] { closeWithResult(ModalOk); });
    layout->addLayout(buttonRow(this, QStringLiteral("&S选择"), QStringLiteral("&C取消"), [this] { closeWithResult(ModalOk); },
                                [this] { closeWithResult(ModalCancel); }));
}

bool TFmSelectDate::SelectDate(QDateTime &date, const QString &caption, bool setDate)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!caption.isEmpty()) setWindowTitle(caption);
    // Preselection happens only for a valid date with setDate. Otherwise the calendar keeps its
    // current date, which is today on first use or the last choice when the form is reused.
    if (setDate && date.isValid()) Calendar->setSelectedDate(date.date());
    // Remembered for the Clear button.
    start_ = Calendar->selectedDate();
    if (showModal() != ModalOk) return false;
    // The time of day survives only with setDate and a valid input. For example, an input at 14:30
    // keeps 14:30 on the picked day, and any other case gets midnight.
    date = QDateTime(Calendar->selectedDate(), date.isValid() && setDate ? date.time() : QTime(0, 0));
    return true;
}

// ---- picture -----------------------------------------------------------------

TFmSelectPicture::TFmSelectPicture(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmSelectPicture"));
    setWindowTitle(QStringLiteral("选择图片"));
    setWindowFlag(Qt::Dialog);
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("文件名"), this));
    FileList = new QListWidget(this);
    FileList->setObjectName(QStringLiteral("FileList"));
    left->addWidget(FileList, 1);
    left->addWidget(new QLabel(QStringLiteral("图片路径: ../Picture"), this));
    body->addLayout(left);
    Preview = new QLabel(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setMinimumSize(240, 200);
    Preview->setScaledContents(true);
    Preview->installEventFilter(this);
    body->addWidget(Preview, 1);
    layout->addLayout(body, 1);
    Status = new QLabel(this);
    layout->addWidget(Status);
    layout->addLayout(buttonRow(this, QStringLiteral("选择图片&S"), QStringLiteral("取消&C"), [this] { closeWithResult(ModalOk); },
                                [this] { closeWithResult(ModalCancel); }));
    connect(FileList, &QListWidget::currentRowChanged, this, [this] { showFile(); });
    connect(FileList, &QListWidget::itemDoubleClicked, this, [this] { closeWithResult(ModalOk); });
    resize(560, 400);
}

QString TFmSelectPicture::folder() const
{
    ICommonFunction *f = function();
    // GetAppPath's result is joined as it is. The fallback adds '/' itself before "Picture".
    return (f ? f->GetAppPath() : QDir::currentPath() + u'/') + QStringLiteral("Picture");
}

void TFmSelectPicture::FillFiles()
{
    ScopedWait wait(QStringLiteral("正在搜索图片..."));
    FileList->clear();
    const QString dir = folder();
    // A missing folder is created. If that fails, the user gets an error and the list stays empty.
    if (!QDir(dir).exists() && !QDir().mkpath(dir)) {
        // The wait indicator is ended first so it does not stay up over the message box.
        wait.end();
        MsgErrBox(QStringLiteral("创建") + dir + QStringLiteral("目录失败\r") + QStringLiteral("请手动创建") + dir + QStringLiteral("目录!"));
        return;
    }
    static const QStringList kinds{QStringLiteral("jpg"), QStringLiteral("bmp"), QStringLiteral("jpeg"), QStringLiteral("emf"),
                                   QStringLiteral("png")};
    // Sorted by name and filtered by lower-cased suffix, so "A.JPG" is listed while "a.gif" is
    // not.
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::Files, QDir::Name))
        if (kinds.contains(fi.suffix().toLower())) FileList->addItem(fi.fileName());
}

void TFmSelectPicture::showFile()
{
    QListWidgetItem *item = FileList->currentItem();
    if (!item) return;
    const QString path = folder() + u'/' + item->text();
    Status->setText(path);
    QPixmap pixmap;
    // A failed load sets an empty pixmap, which clears the previous preview.
    Preview->setPixmap(pixmap.load(path) ? pixmap : QPixmap());
}

bool TFmSelectPicture::SelectPicture(QString &path, bool all)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    FillFiles();
    // Preselecting the first file lets OK succeed without a click.
    if (FileList->count() > 0 && !FileList->currentItem()) FileList->setCurrentRow(0);
    // An empty folder or no current file returns false even after OK.
    if (showModal() != ModalOk || FileList->count() == 0 || !FileList->currentItem()) return false;
    const QString relative = QStringLiteral("picture/") + FileList->currentItem()->text();
    ICommonFunction *f = function();
    // With all, the app path is prefixed, or nothing when there is no function object. Otherwise
    // the result is just "picture/" plus the file name.
    path = all ? (f ? f->GetAppPath() : QString()) + relative : relative;
    return true;
}

// ---- colour ----------------------------------------------------------------

TFmSetColor::TFmSetColor(QWidget *parent) : TBaseFm(parent)
{
    setObjectName(QStringLiteral("FmSetColor"));
    setWindowTitle(QStringLiteral("颜色"));
    setWindowFlag(Qt::Dialog);
    FisDialog = true;
    auto *layout = new QVBoxLayout(this);
    Picker = new QColorDialog(this);
    // The dialog is embedded as a plain widget, without its own buttons and without the native
    // dialog, so the form's button row accepts it.
    Picker->setWindowFlags(Qt::Widget);
    Picker->setOptions(QColorDialog::NoButtons | QColorDialog::DontUseNativeDialog);
    layout->addWidget(Picker);
    layout->addLayout(buttonRow(this, QStringLiteral("&O.确定"), QStringLiteral("&C.取消"), [this] { closeWithResult(ModalOk); },
                                [this] { closeWithResult(ModalCancel); }));
}

int TFmSetColor::toInt(const QColor &color)
{
    // Red goes in the low byte and alpha is dropped. For example, R=255, G=128, B=0 gives 255 |
    // 32768 = 33023 (0x0080FF).
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

bool TFmSetColor::SelectColor(int &color)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (showModal() != ModalOk) return false;
    color = toInt(Picker->currentColor());
    return true;
}

} // namespace storeroom
