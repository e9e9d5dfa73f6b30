/*
 * Builds the theme editor: a combo of the theme names stored in the application's ThemeConfig.ini,
 * plus colour buttons, check boxes and drop-downs that are registered in the colours, flags and
 * lists hashes under their setting keys, and a background-picture panel. Any change of the
 * selected name calls showTheme, which reads that theme through ThemeConfig and pushes each value
 * into the control registered under the same key. Colour values are kept in shownColours_ because
 * the buttons only display them. applyTheme collects everything back through gather, hands it to
 * ThemeConfig::apply, reloads it and asks the main form to restyle. A new theme exists only in the
 * combo until it is applied, while deleting one removes it from the file at once.
 */
#include "ThemeForms.h"

#include "AppHome.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "Interaction.h"
#include "MainEvents.h"
#include "MessageBoxes.h"
#include "Theme.h"
#include "ThemeConfig.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace storeroom {

namespace {

// A setting key paired with its UTF-8 caption; the key also names the widget ("Btn" or "Cb" plus
// the key) and its entry in the hashes.
struct Control {
    const char *key, *caption;
};
// Colour settings of the "系统" group, each shown as a label plus a colour button, with two pairs on
// each grid row.
const Control kSystemColours[] = {{"FormColor", "窗体背景色"},         {"GridTitleColor", "网格标题背景色"},
                                  {"GridColor1", "网格数据行底色一"},  {"GridColor2", "网格数据行底色二"},
                                  {"MenuFontColor", "菜单字体色"},     {"MenuColor", "菜单背景色"},
                                  {"MenuIconColor", "菜单图标背景色"}, {"UCanEditFontColor", "不可编辑字体色"},
                                  {"CanEditFontColor", "可编辑字体色"}, {"LineShowColor", "网格高亮度颜色"}};
const Control kEditColours[] = {{"EdBackColor", "背景色"},       {"EdDisableColor", "被禁用时背景色"},
                                {"EdFocusColor", "聚焦时背景色"}, {"FrameColor", "框架颜色"},
                                {"HotFrameColor", "热点框架颜色"}, {"FlatButtonColor", "平面按钮背景色"}};
// Check-box settings; each key becomes an entry of flags, so showTheme and gather handle it by
// name.
const Control kSystemFlags[] = {{"BUseSysMenuColor", "使用系统菜单颜色"}, {"BLineShow", "网格高亮度显示"}};
const Control kEditFlags[] = {{"BShowFlatButton", "显示平面化按钮"}, {"BShowFrame", "显示框架"}, {"BTrackHotFrame", "跟踪热点框架"},
                              {"BShowTopFrame", "上边框"},          {"BShowBottomFrame", "下边框"}, {"BShowLeftFrame", "左边框"},
                              {"BShowRightFrame", "右边框"}};
const Control kWindowFlags[] = {{"BModalForm", "模式窗体"}, {"BMaxForm", "总是最大化子窗体"}, {"BShowNav", "显示系统导航"},
                                {"BShowToolBar", "显示工具条"}};

} // namespace

TFmThemeMgr::TFmThemeMgr(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FmThemeMgr"));
    setWindowTitle(QStringLiteral("界面主题设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    ActNew = bar->addAction(QStringLiteral("&N新建界面方案"));
    ActDelete = bar->addAction(QStringLiteral("&D删除界面方案"));
    ActApply = bar->addAction(QStringLiteral("&A应用界面方案"));
    ActOk = bar->addAction(QStringLiteral("&O确定"));
    layout->addWidget(bar);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("方案列表"), this));
    CbThemes = new QComboBox(this);
    CbThemes->setObjectName(QStringLiteral("CbThemes"));
    CbThemes->setToolTip(QStringLiteral("在这里选择的方案将应用为当前使用的界面方案"));
    top->addWidget(CbThemes, 1);
    layout->addLayout(top);

    // Lays out two label/button pairs per grid row: row / 2 is the grid row and (row % 2) * 2 is
    // the label column, with the button one column to its right. For example, the fifth colour
    // (row 4) lands on grid row 2, with the label in column 0 and the button in column 1.
    auto colourGroup = [this](QGroupBox *box, QGridLayout *grid, int &row, const auto &controls) {
        for (const Control &c : controls) {
            auto *b = new QPushButton(box);
            b->setObjectName(QStringLiteral("Btn") + QLatin1String(c.key));
            b->setFixedWidth(60);
            const QString key = QLatin1String(c.key);
            connect(b, &QPushButton::clicked, this, [this, key] {
                // The picker starts from the stored value, not from the button. The value is
                // stored and the button repainted only when a main form and its function object
                // exist and SelectColor returns true.
                int value = shownColours_.value(key).toInt();
                if (IMainForm *m = mainForm(); m && m->GetFunction() && m->GetFunction()->SelectColor(value)) setColour(key, value);
            });
            colours.insert(key, b);
            grid->addWidget(new QLabel(QString::fromUtf8(c.caption), box), row / 2, (row % 2) * 2);
            grid->addWidget(b, row / 2, (row % 2) * 2 + 1);
            ++row;
        }
    };
    // Check boxes start at grid row 20, two per row, each spanning two columns, so they sit below
    // the colour rows and the list rows whatever their count. For example, the seventh edit flag
    // (row 6) goes to grid row 23, column 0.
    auto flagGroup = [this](QWidget *box, QGridLayout *grid, int &row, const auto &controls) {
        for (const Control &c : controls) {
            auto *k = new QCheckBox(QString::fromUtf8(c.caption), box);
            k->setObjectName(QStringLiteral("Cb") + QLatin1String(c.key));
            flags.insert(QLatin1String(c.key), k);
            grid->addWidget(k, row / 2 + 20, row % 2 * 2, 1, 2);
            ++row;
        }
    };
    auto *systemBox = new QGroupBox(QStringLiteral("系统"), this);
    auto *systemGrid = new QGridLayout(systemBox);
    int row = 0;
    colourGroup(systemBox, systemGrid, row, kSystemColours);
    // flagGroup adds its own offset of 20, so numbering restarts at zero.
    row = 0;
    flagGroup(systemBox, systemGrid, row, kSystemFlags);
    layout->addWidget(systemBox);

    auto *editBox = new QGroupBox(QStringLiteral("编辑框外观"), this);
    auto *editGrid = new QGridLayout(editBox);
    row = 0;
    colourGroup(editBox, editGrid, row, kEditColours);
    const QStringList frameStyles{QStringLiteral("无"),   QStringLiteral("平面"),     QStringLiteral("凹槽"),   QStringLiteral("浮雕"),
                                  QStringLiteral("陷落"), QStringLiteral("按钮压下"), QStringLiteral("凸起"),   QStringLiteral("按钮弹起"),
                                  QStringLiteral("状态条"), QStringLiteral("弹出菜单"), QStringLiteral("粗平面")};
    // Drop-downs whose setting is the selected index; both frame styles share one item list. They
    // start at grid row 10, below the six edit colours, which fill rows 0–2.
    const struct {
        const char *key, *caption;
        QStringList items;
    } listControls[] = {{"FrameStyle", "框架风格", frameStyles},
                        {"HotFrameStyle", "热点框架风格", frameStyles},
                        {"FramingPrefere", "框架样式", {QStringLiteral("自定义样式"), QStringLiteral("XP样式")}}};
    int listRow = 10;
    for (const auto &l : listControls) {
        auto *c = new QComboBox(editBox);
        c->setObjectName(QStringLiteral("Cb") + QLatin1String(l.key));
        c->addItems(l.items);
        lists.insert(QLatin1String(l.key), c);
        editGrid->addWidget(new QLabel(QString::fromUtf8(l.caption), editBox), listRow, 0);
        editGrid->addWidget(c, listRow++, 1, 1, 3);
    }
    row = 0;
    flagGroup(editBox, editGrid, row, kEditFlags);
    layout->addWidget(editBox);

    auto *windowBox = new QGroupBox(QStringLiteral("窗体"), this);
    auto *windowGrid = new QGridLayout(windowBox);
    row = 0;
    flagGroup(windowBox, windowGrid, row, kWindowFlags);
    // The box is hidden but stays in flags, so its value is still loaded by showTheme and saved by
    // gather.
    flags.value(QStringLiteral("BShowToolBar"))->hide();
    PicturePanel = new QGroupBox(QStringLiteral("背景图片"), windowBox);
    auto *pictureLayout = new QHBoxLayout(PicturePanel);
    EdPicture = new QLineEdit(PicturePanel);
    EdPicture->setObjectName(QStringLiteral("EdPicture"));
    auto *pick = new QToolButton(PicturePanel);
    pick->setText(QStringLiteral("..."));
    pictureLayout->addWidget(EdPicture, 1);
    pictureLayout->addWidget(pick);
    // These two flags go into the picture panel's own row instead of the grid, but they are
    // registered in flags like the others.
    for (const Control &c : {Control{"BPictureTrans", "透明"}, Control{"BPictureExpland", "图片拉伸"}}) {
        auto *k = new QCheckBox(QString::fromUtf8(c.caption), PicturePanel);
        k->setObjectName(QStringLiteral("Cb") + QLatin1String(c.key));
        flags.insert(QLatin1String(c.key), k);
        pictureLayout->addWidget(k);
    }
    // Row 30 puts the panel below the window flags, which fill rows 20–21.
    windowGrid->addWidget(PicturePanel, 30, 0, 1, 4);
    layout->addWidget(windowBox);
    layout->addStretch(1);

    connect(pick, &QToolButton::clicked, this, [this] {
        QString file = EdPicture->text();
        if (IMainForm *m = mainForm(); m && m->GetFunction() && m->GetFunction()->SelectPicture(file, false)) EdPicture->setText(file);
    });
    // Toggling navigation re-evaluates whether the picture panel can be edited.
    connect(flags.value(QStringLiteral("BShowNav")), &QCheckBox::toggled, this, [this] { updatePicturePanel(); });
    // Fires for user picks and also for the changes made by newTheme and deleteTheme, so the
    // controls always show the current name's values.
    connect(CbThemes, &QComboBox::currentTextChanged, this, [this](const QString &name) { showTheme(name); });
    connect(ActNew, &QAction::triggered, this, [this] { newTheme(); });
    connect(ActDelete, &QAction::triggered, this, [this] { deleteTheme(); });
    connect(ActApply, &QAction::triggered, this, [this] { applyTheme(); });
    connect(ActOk, &QAction::triggered, this, [this] {
        // In the main window's work area the frame around the screen closes with it.
        if (auto *frame = qobject_cast<QMdiSubWindow *>(parentWidget())) frame->close();
        else close();
    });

    {
        // Blocking signals stops showTheme from running for every item added. The active theme is
        // matched without regard to case; if it is not found, qMax picks item 0, and an empty list
        // gives index -1, so the showTheme call below gets an empty name.
        const QSignalBlocker block(CbThemes);
        CbThemes->addItems(ThemeConfig::names(path()));
        const int active = CbThemes->findText(ThemeConfig::activeName(path()), Qt::MatchFixedString);
        CbThemes->setCurrentIndex(CbThemes->count() > 0 ? qMax(0, active) : -1);
    }
    showTheme(CbThemes->currentText());
    resize(560, 640);
}

TFmThemeMgr::~TFmThemeMgr()
{
    // Tells the main form through postMainEvent that this window is going away; this is skipped
    // when there is no main form.
    if (IMainForm *main = mainForm()) postMainEvent(main->GetHandle(), WM_CHILDDESTROY, formHandle(this));
}

QString TFmThemeMgr::path() const
{
    // Every ThemeConfig call in this window reads or writes this one file under the application
    // home.
    return AppHome::file(QStringLiteral("ThemeConfig.ini"));
}

// shownColours_ is what gather saves, so a key with no button is still stored and kept.
void TFmThemeMgr::setColour(const QString &key, int value)
{
    shownColours_.insert(key, value);
    if (QPushButton *b = colours.value(key))
        b->setStyleSheet(QStringLiteral("background-color: %1;").arg(themeColor(value).name()));
}

// For each key that ThemeConfig defines, a missing value falls back to the key's default. Index
// values are clamped to the combo's items: a stored 15 on the eleven frame styles selects index
// 10. Every Text key goes to EdPicture.
void TFmThemeMgr::showTheme(const QString &name)
{
    const QVariantMap values = ThemeConfig::read(path(), name);
    for (const ThemeConfig::Key &k : ThemeConfig::keys()) {
        const QVariant v = values.value(k.name, k.def);
        switch (k.kind) {
        case ThemeConfig::KeyKind::Color: setColour(k.name, v.toInt()); break;
        case ThemeConfig::KeyKind::Flag:
            if (QCheckBox *c = flags.value(k.name)) c->setChecked(v.toBool());
            break;
        case ThemeConfig::KeyKind::Index:
            if (QComboBox *c = lists.value(k.name)) c->setCurrentIndex(qBound(0, v.toInt(), c->count() - 1));
            break;
        case ThemeConfig::KeyKind::Text: EdPicture->setText(v.toString()); break;
        }
    }
    // Previews the theme's FormColor on this window's own background.
    QPalette p = palette();
    p.setColor(QPalette::Window, themeColor(shownColours_.value(QStringLiteral("FormColor")).toInt()));
    setPalette(p);
    setAutoFillBackground(true);
    updatePicturePanel();
}

void TFmThemeMgr::updatePicturePanel()
{
    // The picture settings can be edited only while system navigation is off.
    PicturePanel->setEnabled(!flags.value(QStringLiteral("BShowNav"))->isChecked());
}

QVariantMap TFmThemeMgr::gather() const
{
    // Starting from shownColours_ keeps every colour, including colours without a button. Every
    // flag is then added as a bool, every list as its index, and the picture path as
    // "PictureName".
    QVariantMap v = shownColours_;
    for (auto it = flags.cbegin(); it != flags.cend(); ++it) v.insert(it.key(), it.value()->isChecked());
    for (auto it = lists.cbegin(); it != lists.cend(); ++it) v.insert(it.key(), it.value()->currentIndex());
    v.insert(QStringLiteral("PictureName"), EdPicture->text());
    return v;
}

// With a selected name, the values are saved and read back, so the controls show what the file now
// holds. ChangeTheme is called even when no theme is selected.
void TFmThemeMgr::applyTheme()
{
    const QString name = CbThemes->currentText();
    if (!name.isEmpty()) {
        ThemeConfig::apply(path(), name, gather());
        showTheme(name);
    }
    if (IMainForm *main = mainForm()) main->ChangeTheme();
}

// The name is trimmed, and an empty one is dropped silently. "$System" in any case is refused, and
// so are square brackets, which delimit sections in an INI file. An existing name, matched without
// regard to case, is selected rather than added twice; the new theme is written only when it is
// applied.
void TFmThemeMgr::newTheme()
{
    QString name;
    if (!IInteraction::instance().inputText(QStringLiteral("新建界面方案"), QStringLiteral("请输入界面方案名称"), name, false)) return;
    name = name.trimmed();
    if (name.isEmpty()) return;
    if (name.compare(QStringLiteral("$System"), Qt::CaseInsensitive) == 0 || name.contains(u'[') || name.contains(u']')) {
        MsgErrBox(QStringLiteral("界面方案名称无效!"));
        return;
    }
    if (CbThemes->findText(name, Qt::MatchFixedString) < 0) CbThemes->addItem(name);
    CbThemes->setCurrentIndex(CbThemes->findText(name, Qt::MatchFixedString));
}

// After a Yes, the theme is removed from the file and from the combo, and the first remaining
// theme is selected. The final showTheme also refreshes the controls when the list has become
// empty.
void TFmThemeMgr::deleteTheme()
{
    const QString name = CbThemes->currentText();
    if (name.isEmpty()) return;
    if (Msgbox(QStringLiteral("确定删除[%1]界面方案吗?").arg(name), QStringLiteral("提示"), MsgButtons::YesNo, MsgIcon::Question) != MrYes)
        return;
    ThemeConfig::remove(path(), name);
    CbThemes->removeItem(CbThemes->currentIndex());
    if (CbThemes->count() > 0) CbThemes->setCurrentIndex(0);
    showTheme(CbThemes->currentText());
}

} // namespace storeroom
