/*
 * Department and employee windows. TFmDepartsEd and TFmEmployeesEd lay out edit dialogs, and their
 * bindControls tie each control to a field by object name. TFmDepart and TFmEmployees are tree
 * lists over the department code tree: clicking a node reloads AdsMain with that department's code
 * as a prefix, and new-record hooks fill defaults in new rows. TFmEmployees can also run as a
 * modal picker that returns the chosen employee and saves the department and employee through run
 * info for the next opening.
 */
#include "DepartForm.h"

#include "CodeTree.h"
#include "DataSet.h"
#include "FieldBinder.h"
#include "ICommonFunction.h"
#include "IMainForm.h"
#include "MasterDataRules.h"
#include "MessageBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace storeroom {

namespace {

// Rows with bSys set are hidden from the list; coalesce treats a null bSys as 0, so those rows
// stay visible.
const QString kDepartSql = QStringLiteral("select * from Depart where coalesce(bSys, 0) = 0 order by DepartId");
// Ordered by code length so that parents come before their children, which CodeTree::fill needs.
const QString kDepartTreeSql =
    QStringLiteral("select * from Depart where coalesce(bSys, 0) = 0 order by length(DepartId), DepartId");

// A max of 0 or less keeps QLineEdit's default length limit.
QLineEdit *lineEdit(QWidget *parent, const QString &name, int max = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    if (max > 0) e->setMaxLength(max);
    return e;
}

// A date with a calendar; an empty date shows blank (see FieldBinder).
QDateEdit *dateEdit(QWidget *parent, const QString &name)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(name);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return e;
}

// Looks controls up by object name: a name with no matching child is skipped, and a dialog without
// a binder binds nothing. The control names here must match those set in the constructors.
void bindByName(TFmBillBaseEd *dialog, const QList<QPair<const char *, const char *>> &pairs)
{
    if (!dialog->binder()) return;
    for (const auto &[control, field] : pairs)
        if (auto *w = dialog->findChild<QWidget *>(QString::fromLatin1(control)))
            dialog->binder()->bind(w, QString::fromLatin1(field));
}

} // namespace

// ---- department dialog --------------------------------------------------------

TFmDepartsEd::TFmDepartsEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FmDepartsEd"));
    setWindowTitle(QStringLiteral("部门资料"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("部门编号："), lineEdit(this, QStringLiteral("EdDepartId"), 10));
    form->addRow(QStringLiteral("中文名："), lineEdit(this, QStringLiteral("EdCName"), 20));
    form->addRow(QStringLiteral("英文名："), lineEdit(this, QStringLiteral("EdEName"), 20));
    form->addRow(QStringLiteral("负责人："), lineEdit(this, QStringLiteral("Edprincipal"), 10));
    form->addRow(QStringLiteral("电话："), lineEdit(this, QStringLiteral("EdTel"), 30));
    auto *stock = new QCheckBox(QStringLiteral("是否库存点"), this);
    stock->setObjectName(QStringLiteral("CkbStock"));
    auto *brs = new QCheckBox(QStringLiteral("与餐厅连接"), this);
    brs->setObjectName(QStringLiteral("Ckbrs"));
    form->addRow(QString(), stock);
    form->addRow(QString(), brs);
    form->addRow(QStringLiteral("资料创建："), lineEdit(this, QStringLiteral("EdCreater")));
    form->addRow(QStringLiteral("创建时间："), lineEdit(this, QStringLiteral("EdCreateTime")));
    clientLayout()->addLayout(form);
    // The text describes codes of two characters per level.
    clientLayout()->addWidget(new QLabel(QStringLiteral("说明：\n两位表示一级,部门编号最多支持五级，即部门-->部门1-->部门2，\n子部门编号等上\n"
                                                        "级部门编号+当前部门编号的顺序号,如：开发部编号为:001,开发组\n"
                                                        "一编号为:0101开发组二编号：0102,开发组一的有测试组,其编号\n则为：010101"),
                                         this));
    clientLayout()->addStretch(1);
    resize(440, 420);
}

void TFmDepartsEd::bindControls()
{
    // Creater and CreateTime are bound here, but the list makes those fields read-only in AdsMain.
    bindByName(this, {{"EdDepartId", "DepartId"}, {"EdCName", "CName"}, {"EdEName", "EName"}, {"Edprincipal", "principal"},
                      {"EdTel", "Tel"}, {"CkbStock", "bStock"}, {"Ckbrs", "brs"}, {"EdCreater", "Creater"},
                      {"EdCreateTime", "CreateTime"}});
}

// ---- department list --------------------------------------------------------

TFmDepart::TFmDepart(QWidget *parent) : TTreeListFm(parent)
{
    setObjectName(QStringLiteral("FmDepart"));
    setWindowTitle(QStringLiteral("部门及仓库资料"));
    tree->setObjectName(QStringLiteral("tvDepartinfo"));
    grid->setObjectName(QStringLiteral("DbgDepart"));
    propertyTable_ = QStringLiteral("Depart");
    FQuerySql = kDepartSql;
    Menu1 = treeMenu->addAction(QStringLiteral("新建分类"));
    Menu2 = treeMenu->addAction(QStringLiteral("新建子分类"));
    connect(treeMenu, &QMenu::aboutToShow, this, [this] { pmPmNewSubPopup(); });
    connect(Menu1, &QAction::triggered, this, [this] { ActNew->trigger(); });
    connect(Menu2, &QAction::triggered, this, [this] { newSub(); });
    // Without AdsMain, no query is opened, no hooks are installed and the tree stays empty.
    if (AdsMain) {
        ScopedWait wait(QStringLiteral("正在进入部门资料管理系统..."));
        AdsMain->setSql(kDepartSql);
        SetUniqueTable(QStringLiteral("Depart"));
        AdsMain->open();
        // The creator and creation time cannot be edited through the grid or the dialog.
        for (const char *f : {"Creater", "CreateTime"}) AdsMain->field(QString::fromLatin1(f)).readOnly = true;
        // The code comes from GetBillNo for "Depart", under the selected node only during newSub.
        // The data-less root "全部" has an empty code, so a sub-department of the root is numbered
        // at the top level. The values are written without notification, so the DepartId handler
        // below does not run; deptid is set directly to the same code instead.
        AdsMain->addOnNewRecord([this](DataSet &ds) {
            QTreeWidgetItem *node = selectedNode();
            const QString prefix = NewSub && node ? CodeTree::code(node) : QString();
            ICommonFunction *f = function();
            const QString code = f ? f->GetBillNo(QStringLiteral("Depart"), prefix) : QString();
            ds.setValue(QStringLiteral("DepartId"), code, DataSet::Notify::No);
            ds.setValue(QStringLiteral("deptid"), code, DataSet::Notify::No);
            ds.setValue(QStringLiteral("bStock"), 0, DataSet::Notify::No);
            ds.setValue(QStringLiteral("brs"), 0, DataSet::Notify::No);
            ds.setValue(QStringLiteral("bSys"), 0, DataSet::Notify::No);
        });
        // Keeps deptid equal to DepartId whenever DepartId is changed with notification, for
        // example by typing in the dialog.
        AdsMain->onFieldChange(QStringLiteral("DepartId"), [](DataSet &ds, const QString &) {
            ds.setValue(QStringLiteral("deptid"), ds.value(QStringLiteral("DepartId")), DataSet::Notify::No);
        });
        FillTree();
    }
    setDbgrid({grid}, {QStringLiteral("部门资料")});
    // Footers are set on the DepartId and CName columns.
    setFooters({QStringLiteral("DepartId"), QStringLiteral("CName")}, {5, 3});
    applyFieldProperties();
}

void TFmDepart::FormShow()
{
    TTreeListFm::FormShow();
    NewSub = false;
    applyFieldProperties();
}

void TFmDepart::FillTree()
{
    tree->clear();
    // The root has no data, so CodeTree::fill puts two-character codes under it and
    // CodeTree::code(root) is empty.
    auto *root = new QTreeWidgetItem(QStringList{QStringLiteral("全部")});
    tree->addTopLevelItem(root);
    CodeTree::fill(tree, db().select(kDepartTreeSql), QStringLiteral("DepartId"), QStringLiteral("CName"), root);
}

void TFmDepart::pmPmNewSubPopup()
{
    // With the root at depth 0, sub-departments may be added under the root and under first-level
    // departments only. When no node is selected, the menu item keeps its previous state.
    if (QTreeWidgetItem *node = selectedNode()) Menu2->setEnabled(CodeTree::depth(node) < 2);
}

void TFmDepart::newSub()
{
    // Unlike newSub in TCodeTreeListForm, there is no depth check here, so this relies on the menu
    // item being disabled.
    NewSub = true;
    ActNew->trigger();
    NewSub = false;
}

void TFmDepart::treeClicked()
{
    // Selecting the root gives the pattern "%", which lists every non-system department; a
    // department also lists its sub-departments.
    if (QTreeWidgetItem *node = selectedNode())
        reload(QStringLiteral("select * from Depart where coalesce(bSys, 0) = 0 and lower(DepartId) like lower(?) escape '\\' "
                              "order by DepartId"),
               {SqlDialect::escapeLike(CodeTree::code(node)) + u'%'});
    else
        reload(kDepartSql);
}

void TFmDepart::ActNewExecute()
{
    TTreeListFm::ActNewExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    // Only a new record rebuilds the tree through refresh; an edit leaves the tree as it is, even
    // if the name or code changed.
    ActRefreshExecute();
    NewSub = false;
}

void TFmDepart::ActEditExecute()
{
    TTreeListFm::ActEditExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
}

void TFmDepart::ActDeleteExecute()
{
    if (AdsMain && !AdsMain->isEmpty()) {
        // departInUse returns the reason deletion is refused, or an empty text when the department
        // may be deleted.
        const QString reason = MasterDataRules::departInUse(db(), AdsMain->text(QStringLiteral("DepartId")));
        if (!reason.isEmpty()) {
            MsgErrBox(reason);
            return;
        }
    }
    TTreeListFm::ActDeleteExecute();
    grid->recalculateFooters();
}

void TFmDepart::ActRefreshExecute()
{
    // The current code is saved before the tree is rebuilt and selected again afterwards, as in
    // TCodeTreeListFm.
    const QString current = CodeTree::code(selectedNode());
    TTreeListFm::ActRefreshExecute();
    FillTree();
    if (QTreeWidgetItem *node = CodeTree::find(tree, current)) tree->setCurrentItem(node);
    applyFieldProperties();
}

// ---- employee dialog --------------------------------------------------------

TFmEmployeesEd::TFmEmployeesEd(QWidget *parent) : TFmBillBaseEd(parent)
{
    setObjectName(QStringLiteral("FmEmployeesEd"));
    setWindowTitle(QStringLiteral("用户资料"));
    auto *pages = new QTabWidget(this);
    auto *basic = new QWidget(pages);
    auto *form = new QFormLayout(basic);
    EdEmpNo = lineEdit(basic, QStringLiteral("EdEmpNo"), 10);
    // EdEmpNo is placed inside this box, so enabling or disabling the box controls whether the
    // code can be edited.
    codeBox_ = new QWidget(basic); // enabled exactly while inserting
    auto *codeLayout = new QHBoxLayout(codeBox_);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    codeLayout->addWidget(EdEmpNo);
    form->addRow(QStringLiteral("员工编号："), codeBox_);
    form->addRow(QStringLiteral("中文名："), lineEdit(basic, QStringLiteral("EdEmpCName"), 20));
    form->addRow(QStringLiteral("英文名："), lineEdit(basic, QStringLiteral("EdEmpEName"), 20));
    CmbSex = new QComboBox(basic);
    CmbSex->setObjectName(QStringLiteral("CmbSex"));
    // CmbSex holds the stored codes F/M/U. CmbSexText is disabled and only shows the matching
    // label at the same index.
    CmbSex->addItems({QStringLiteral("F"), QStringLiteral("M"), QStringLiteral("U")});
    CmbSexText = new QComboBox(basic);
    CmbSexText->addItems({QStringLiteral("女性"), QStringLiteral("男性"), QStringLiteral("未知")});
    CmbSexText->setEnabled(false);
    auto *sexRow = new QHBoxLayout;
    sexRow->addWidget(CmbSex);
    sexRow->addWidget(CmbSexText);
    form->addRow(QStringLiteral("性别："), sexRow);
    auto *deptRow = new QHBoxLayout;
    deptRow->addWidget(lineEdit(basic, QStringLiteral("EdDeptId"), 10));
    BtnDepart = new QToolButton(basic);
    BtnDepart->setText(QStringLiteral("..."));
    deptRow->addWidget(BtnDepart);
    auto *deptName = lineEdit(basic, QStringLiteral("EdDeptName"));
    deptName->setReadOnly(true);
    deptRow->addWidget(deptName, 1);
    form->addRow(QStringLiteral("部门："), deptRow);
    auto *knowledge = new QComboBox(basic);
    knowledge->setObjectName(QStringLiteral("Cmbknowledge"));
    // The empty first entry allows the field to have no value; the blood type and political status
    // lists do the same.
    knowledge->addItems({QString(), QStringLiteral("初中"), QStringLiteral("高中"), QStringLiteral("中专"), QStringLiteral("大专"),
                         QStringLiteral("本科"), QStringLiteral("硕士"), QStringLiteral("博士"), QStringLiteral("其它")});
    auto *blood = new QComboBox(basic);
    blood->setObjectName(QStringLiteral("CmbBloodType"));
    blood->addItems({QString(), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("AB"), QStringLiteral("O")});
    auto *kbRow = new QHBoxLayout;
    kbRow->addWidget(knowledge);
    kbRow->addWidget(blood);
    form->addRow(QStringLiteral("学历/血型："), kbRow);
    form->addRow(QStringLiteral("地址："), lineEdit(basic, QStringLiteral("EdAddress"), 50));
    form->addRow(QStringLiteral("城市："), lineEdit(basic, QStringLiteral("EdCity"), 30));
    form->addRow(QStringLiteral("电话："), lineEdit(basic, QStringLiteral("EdTel"), 11));
    form->addRow(QStringLiteral("手机："), lineEdit(basic, QStringLiteral("EdMobile"), 15));
    form->addRow(QStringLiteral("邮编："), lineEdit(basic, QStringLiteral("EdPostCode"), 6));
    form->addRow(QStringLiteral("身份证号："), lineEdit(basic, QStringLiteral("EdIdNo"), 20));
    form->addRow(QStringLiteral("生日："), dateEdit(basic, QStringLiteral("EdBirthday")));
    form->addRow(QStringLiteral("入职日期："), dateEdit(basic, QStringLiteral("EdHiredate")));
    form->addRow(QStringLiteral("班次："), lineEdit(basic, QStringLiteral("EdTeamNo")));
    form->addRow(QStringLiteral("级别："), lineEdit(basic, QStringLiteral("EdGrade"), 10));
    form->addRow(QStringLiteral("基本工资："), lineEdit(basic, QStringLiteral("EdSalary")));
    form->addRow(QStringLiteral("职位："), lineEdit(basic, QStringLiteral("EdJob"), 50));
    auto *zzmm = new QComboBox(basic);
    zzmm->setObjectName(QStringLiteral("CmbZZMM"));
    zzmm->addItems({QString(), QStringLiteral("党员"), QStringLiteral("团员"), QStringLiteral("群众")});
    form->addRow(QStringLiteral("政治面貌："), zzmm);
    form->addRow(QStringLiteral("备注："), lineEdit(basic, QStringLiteral("EdRemark"), 200));
    form->addRow(QStringLiteral("创建时间："), lineEdit(basic, QStringLiteral("EdCreateTime")));
    auto *stat = new QComboBox(basic);
    stat->setObjectName(QStringLiteral("CmbiStat"));
    // The item data holds the iStat values: 1 for 在职, 0 for 离职.
    stat->addItem(QStringLiteral("在职"), 1);
    stat->addItem(QStringLiteral("离职"), 0);
    form->addRow(QStringLiteral("状态"), stat);
    pages->addTab(basic, QStringLiteral("&1 基本资料"));
    auto *more = new QWidget(pages);
    auto *moreForm = new QFormLayout(more);
    auto *rewards = new QPlainTextEdit(more);
    rewards->setObjectName(QStringLiteral("MemDncourage"));
    auto *punish = new QPlainTextEdit(more);
    punish->setObjectName(QStringLiteral("Mempunish"));
    moreForm->addRow(QStringLiteral("奖历："), rewards);
    moreForm->addRow(QStringLiteral("处罚："), punish);
    pages->addTab(more, QStringLiteral("===奖历与处罚==="));
    clientLayout()->addWidget(pages);
    // activated fires only when the user makes a choice, not when the binder sets the value;
    // DisplayInfo keeps the label in step in that case.
    connect(CmbSex, &QComboBox::activated, this, [this] { CmbSexClick(); });
    connect(BtnDepart, &QToolButton::clicked, this, [this] { guarded([this] { EdDepartButtonClick(); }); });
    resize(520, 680);
}

void TFmEmployeesEd::bindControls()
{
    bindByName(this, {{"EdEmpNo", "EmpNo"},       {"EdEmpCName", "EmpCName"}, {"EdEmpEName", "EmpEName"}, {"CmbSex", "Sex"},
                      {"EdDeptId", "DeptId"},     {"EdDeptName", "CName"},    {"Cmbknowledge", "knowledge"},
                      {"CmbBloodType", "BloodType"}, {"EdAddress", "Address"}, {"EdCity", "City"},     {"EdTel", "Tel"},
                      {"EdMobile", "Mobile"},     {"EdPostCode", "PostCode"}, {"EdIdNo", "IdNo"},      {"EdBirthday", "Birthday"},
                      {"EdHiredate", "Hiredate"}, {"EdTeamNo", "TeamNo"},     {"EdGrade", "Grade"},    {"EdSalary", "Salary"},
                      {"EdJob", "Job"},           {"CmbZZMM", "ZZMM"},        {"EdRemark", "Remark"},  {"EdCreateTime", "CreateTime"},
                      {"CmbiStat", "iStat"},      {"MemDncourage", "Dncourage"}, {"Mempunish", "punish"}});
    // Each change of the data set's state (browse, edit, insert) refreshes the code box and the
    // sex label.
    if (DataSet *ds = dataSet())
        connect(ds, &DataSet::stateChanged, this, [this] { DisplayInfo(); });
}

void TFmEmployeesEd::DisplayInfo()
{
    DataSet *ds = dataSet();
    // The code can be entered only while inserting; an existing employee's code cannot be changed
    // here.
    codeBox_->setEnabled(ds && ds->state() == DataSet::State::Insert);
    const QString sex = ds ? ds->text(QStringLiteral("Sex")) : QString();
    // Any value other than F or M, including an empty one, shows 未知.
    CmbSexText->setCurrentIndex(sex == QStringLiteral("F") ? 0 : sex == QStringLiteral("M") ? 1 : 2);
}

void TFmEmployeesEd::CmbSexClick()
{
    // The two lists share their order, so the same index keeps code and label matched.
    CmbSexText->setCurrentIndex(CmbSex->currentIndex());
}

void TFmEmployeesEd::EdDepartButtonClick()
{
    DataSet *ds = dataSet();
    ICommonFunction *f = function();
    // Works only while the row is being edited; cancelling the picker changes nothing.
    if (!ds || !f || !ds->isEditing()) return;
    QString dept, name;
    if (!f->SelectDepartInfo(dept, name)) return;
    // DeptId is set with notification, so field-change hooks on DeptId run (the list looks up the
    // department name). The picker's name is then written without notification.
    ds->setValue(QStringLiteral("DeptId"), dept);
    ds->setValue(QStringLiteral("CName"), name, DataSet::Notify::No);
}

bool TFmEmployeesEd::DoSave(QString &msg)
{
    DataSet *ds = dataSet();
    if (!ds) return false;
    // Spaces at either end are ignored for the empty check and for the duplicate check.
    const QString code = ds->text(QStringLiteral("EmpNo")).trimmed();
    if (code.isEmpty()) {
        msg = QStringLiteral("员工编码不能为空!");
        if (codeBox_->isEnabled()) EdEmpNo->setFocus();
        return false;
    }
    // While editing, a code that matches the old one (ignoring spaces and letter case) skips the
    // duplicate check, so saving a row does not clash with itself. For example, old "e01 " and new
    // "E01" count as the same. An insert is always checked.
    const bool sameCode = ds->state() == DataSet::State::Edit
        && code.compare(ds->oldValue(QStringLiteral("EmpNo")).toString().trimmed(), Qt::CaseInsensitive) == 0;
    // The duplicate lookup ignores letter case, so "E01" clashes with an existing "e01".
    if (!sameCode && db().selectOne(QStringLiteral("select 1 from Employees where lower(EmpNo) = lower(?)"), {code})) {
        msg = QStringLiteral("员工编号重复,请重新输入!");
        if (codeBox_->isEnabled()) EdEmpNo->setFocus();
        return false;
    }
    return TFmBillBaseEd::DoSave(msg);
}

// ---- employee list --------------------------------------------------------------

TFmEmployees::TFmEmployees(QWidget *parent) : TTreeListFm(parent)
{
    setObjectName(QStringLiteral("FmEmployees"));
    setWindowTitle(QStringLiteral("用户资料"));
    tree->setObjectName(QStringLiteral("tvDepartinfo"));
    grid->setObjectName(QStringLiteral("DbgEmployees"));
    // The filter catches Enter on the grid while picking.
    grid->installEventFilter(this);
    propertyTable_ = QStringLiteral("Employees");
    ActSearch->setModuleFile(QStringLiteral("Baseinfo.bpl;TFmQueryEmp"));
    if (AdsMain) {
        // A new employee starts in the selected department. Under the root "所有员工" the code and
        // name are empty, so DeptId and CName become empty. The defaults are sex U, iStat 1 (在职)
        // and bSys 0.
        AdsMain->addOnNewRecord([this](DataSet &ds) {
            if (QTreeWidgetItem *node = selectedNode()) {
                ds.setValue(QStringLiteral("DeptId"), CodeTree::code(node), DataSet::Notify::No);
                ds.setValue(QStringLiteral("CName"), CodeTree::name(node), DataSet::Notify::No);
            }
            ds.setValue(QStringLiteral("Sex"), QStringLiteral("U"), DataSet::Notify::No);
            ds.setValue(QStringLiteral("iStat"), 1, DataSet::Notify::No);
            ds.setValue(QStringLiteral("bSys"), 0, DataSet::Notify::No);
        });
        // Runs only while editing. An unknown department id leaves CName as it was.
        AdsMain->onFieldChange(QStringLiteral("DeptId"), [this](DataSet &ds, const QString &) {
            if (!ds.isEditing()) return;
            const auto row = db().selectOne(QStringLiteral("select CName from Depart where lower(DepartId) = lower(?)"),
                                            {ds.text(QStringLiteral("DeptId"))});
            if (row) ds.setValue(QStringLiteral("CName"), row->text(QStringLiteral("CName")), DataSet::Notify::No);
        });
        ScopedWait wait(QStringLiteral("正在进入员工资料管理系统..."));
        // bSelect is still false here, so this first query also includes employees who have left
        // (离职).
        AdsMain->setSql(baseSql() + QStringLiteral(" order by E.EmpNo"));
        SetUniqueTable(QStringLiteral("Employees"));
        AdsMain->open();
        // CName comes from the join with Depart; it follows DeptId through the hook above and
        // cannot be edited itself.
        AdsMain->field(QStringLiteral("CName")).readOnly = true;
        AdsMain->field(QStringLiteral("CreateTime")).readOnly = true;
    }
    // Rows with iStat 0 (离职) are drawn in red; if the field is missing, the default colour is
    // used.
    setRowTextColour([this](int row) {
        const int f = AdsMain ? AdsMain->fieldIndex(QStringLiteral("iStat")) : -1;
        return f >= 0 && AdsMain->valueAt(row, f).toInt() == 0 ? QColor(Qt::red) : QColor();
    });
    setDbgrid({grid}, {QStringLiteral("员工资料")});
    setFooters({QStringLiteral("EmpNo"), QStringLiteral("EmpCName")}, {5, 3});
    if (ICommonFunction *f = function()) {
        // Loads the department and employee saved by rememberChoice on an earlier run.
        f->ReadRunInfo(GetClassNameEx(), QStringLiteral("Deptid"), sDeptid);
        f->ReadRunInfo(GetClassNameEx(), QStringLiteral("Empno"), sEmpNo);
    }
    // Filling the tree also selects the remembered department and reloads the grid for it.
    if (AdsMain) FillDataToTree();
}

QString TFmEmployees::baseSql() const
{
    // In picking mode, only employees with iStat 1 (在职) are listed.
    return QStringLiteral("select E.*, D.CName from Employees E left join Depart D on E.DeptId = D.DepartId "
                          "where coalesce(E.bSys, 0) = 0")
        + (bSelect ? QStringLiteral(" and E.iStat = 1") : QString());
}

// bSelect is set before treeClicked so that the reload already leaves out employees who have left;
// the remembered employee is then made the current row.
void TFmEmployees::setPicking()
{
    bSelect = true;
    FisDialog = true;
    setWindowTitle(QStringLiteral("选择员工资料..."));
    treeClicked();
    if (!sEmpNo.isEmpty() && AdsMain && AdsMain->isOpen()) AdsMain->locate(QStringLiteral("EmpNo"), sEmpNo);
}

void TFmEmployees::FormShow()
{
    TTreeListFm::FormShow();
    applyFieldProperties();
}

void TFmEmployees::FillDataToTree()
{
    tree->clear();
    auto *root = new QTreeWidgetItem(QStringList{QStringLiteral("所有员工")});
    tree->addTopLevelItem(root);
    CodeTree::fill(tree, db().select(kDepartTreeSql), QStringLiteral("DepartId"), QStringLiteral("CName"), root);
    // A remembered department that no longer exists selects nothing, and the grid keeps the
    // constructor's query.
    if (QTreeWidgetItem *node = sDeptid.isEmpty() ? nullptr : CodeTree::find(tree, sDeptid)) {
        tree->setCurrentItem(node);
        treeClicked();
    }
}

// Selecting the root gives the pattern "%" and lists every employee; baseSql's picking filter
// applies in both branches.
void TFmEmployees::treeClicked()
{
    // A department lists its own employees and those of its sub-departments.
    if (QTreeWidgetItem *node = selectedNode())
        reload(baseSql() + QStringLiteral(" and lower(E.DeptId) like lower(?) escape '\\' order by E.EmpNo"),
               {SqlDialect::escapeLike(CodeTree::code(node)) + u'%'});
    else
        reload(baseSql() + QStringLiteral(" order by E.EmpNo"));
}

void TFmEmployees::ActNewExecute()
{
    TTreeListFm::ActNewExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
    grid->recalculateFooters();
}

void TFmEmployees::ActEditExecute()
{
    TTreeListFm::ActEditExecute();
    runEditDialog(dialog_, AdsMain, FsUniqueTable);
}

void TFmEmployees::ActDeleteExecute()
{
    TTreeListFm::ActDeleteExecute();
    grid->recalculateFooters();
}

void TFmEmployees::rememberChoice()
{
    ICommonFunction *f = function();
    // With an empty tree, nothing is saved. With no node selected, the saved department is empty.
    if (!f || tree->topLevelItemCount() == 0) return;
    f->SaveRunInfo(GetClassNameEx(), QStringLiteral("Deptid"), CodeTree::code(selectedNode()));
    // An empty employee code is not saved, so the employee remembered earlier is kept.
    if (AdsMain && !AdsMain->isEmpty() && !AdsMain->text(QStringLiteral("EmpNo")).isEmpty())
        f->SaveRunInfo(GetClassNameEx(), QStringLiteral("Empno"), AdsMain->text(QStringLiteral("EmpNo")));
}

void TFmEmployees::gridDoubleClicked()
{
    TTreeListFm::gridDoubleClicked();
    rememberChoice();
}

bool TFmEmployees::eventFilter(QObject *watched, QEvent *event)
{
    // Enter is caught only in picking mode: it saves the choice and closes with ModalOk. Returning
    // true keeps the grid from handling the key.
    if (watched == grid && bSelect && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            rememberChoice();
            closeWithResult(ModalOk);
            return true;
        }
    }
    return TTreeListFm::eventFilter(watched, event);
}

bool TFmEmployees::SelectEmpInfo(QString &empNo, QString &empName)
{
    setAttribute(Qt::WA_DeleteOnClose, false); // the chosen row is read after the close
    // setPicking runs only once, even if SelectEmpInfo is called again on the same window.
    if (!bSelect) setPicking();
    const int result = showModal();
    // Any other result, or an empty list, returns false and leaves empNo and empName untouched.
    if (result != ModalOk || !AdsMain || AdsMain->isEmpty()) return false;
    rememberChoice();
    empNo = AdsMain->text(QStringLiteral("EmpNo"));
    empName = AdsMain->text(QStringLiteral("EmpCName"));
    return true;
}

} // namespace storeroom
