/*
 * Lets the user build a query condition by condition over a caller's TKVQQuery, optionally with a
 * date range, and run it. execute creates the dialog on the query and runs it modally. fieldChosen
 * switches the value editor to match the chosen field's type, and addCondition passes the entries
 * to query_.add and shows the readable text. run stores the date range and calls query_.build,
 * while clear resets the query. F2, F8, Delete and Enter are handled on the dialog and, through an
 * event filter, on each child widget.
 */
#include "QueryDialog.h"

#include "Interaction.h"
#include "MessageBoxes.h"
#include "QueryCondition.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace storeroom {
namespace {

void hint(const QString &text)
{
    // Information box used for every refusal and warning in this dialog.
    Msgbox(text, QStringLiteral("查询提示"), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace

// query_ refers to the caller's query, so the dialog must not outlive it; execute keeps both alive
// for the whole modal run.
TKVQQDlgFrm::TKVQQDlgFrm(TKVQQuery &query, QWidget *parent) : QDialog(parent), query_(query)
{
    setObjectName(QStringLiteral("KVQQDlgFrm"));
    setWindowTitle(query.QryFormCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPointSize(11);
    setFont(f);

    auto *root = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("查询字段列表"), this));
    LbFields = new QListWidget(this);
    LbFields->setObjectName(QStringLiteral("LbFields"));
    left->addWidget(LbFields, 1);
    auto *row = new QHBoxLayout;
    ChkLeft = new QCheckBox(QStringLiteral("("), this);
    ChkRight = new QCheckBox(QStringLiteral(")"), this);
    CbCompare = new QComboBox(this);
    // Editable, so a comparison can also be typed; addCondition reads currentText.
    CbCompare->setEditable(true);
    CbCompare->setObjectName(QStringLiteral("CbCompare"));
    EdValue = new QLineEdit(this);
    EdValue->setObjectName(QStringLiteral("EdValue"));
    DtValue = new QDateEdit(QDate::currentDate(), this);
    DtValue->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DtValue->setCalendarPopup(true);
    CbBool = new QComboBox(this);
    // Initial entries only: fieldChosen replaces them with the field's own entries for Boolean
    // fields.
    CbBool->addItems({QStringLiteral("0"), QStringLiteral("1")});
    CbLogic = new QComboBox(this);
    CbLogic->addItems(TKVQQuery::connectors());
    for (QWidget *w : std::initializer_list<QWidget *>{EdValue, DtValue, CbBool}) w->setMinimumWidth(160);
    auto *compareBox = new QVBoxLayout;
    compareBox->addWidget(new QLabel(QStringLiteral("比较符"), this));
    compareBox->addWidget(CbCompare);
    auto *valueBox = new QVBoxLayout;
    valueBox->addWidget(new QLabel(QStringLiteral("比较值"), this));
    valueBox->addWidget(EdValue);
    valueBox->addWidget(DtValue);
    // The three value editors share one spot; fieldChosen shows only the one matching the field
    // type.
    valueBox->addWidget(CbBool);
    auto *logicBox = new QVBoxLayout;
    logicBox->addWidget(new QLabel(QStringLiteral("逻辑值"), this));
    logicBox->addWidget(CbLogic);
    row->addWidget(ChkLeft);
    row->addLayout(compareBox);
    row->addLayout(valueBox, 1);
    row->addLayout(logicBox);
    row->addWidget(ChkRight);
    left->addLayout(row);
    body->addLayout(left, 3);
    auto *group = new QGroupBox(QStringLiteral("查询表达式"), this);
    auto *groupLayout = new QVBoxLayout(group);
    MmExpr = new QPlainTextEdit(group);
    MmExpr->setReadOnly(true);
    MmExpr->setObjectName(QStringLiteral("MmExpr"));
    groupLayout->addWidget(MmExpr);
    body->addWidget(group, 2);
    root->addLayout(body, 1);

    PanelDate = new QWidget(this);
    auto *dateRow = new QHBoxLayout(PanelDate);
    dateRow->setContentsMargins(0, 0, 0, 0);
    LblDate = new QLabel(QStringLiteral("日期:"), PanelDate);
    DtStart = new QDateEdit(query.DateStart, PanelDate);
    DtEnd = new QDateEdit(query.DateEnd, PanelDate);
    for (QDateEdit *d : {DtStart, DtEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    dateRow->addWidget(LblDate);
    dateRow->addWidget(new QLabel(QStringLiteral("从"), PanelDate));
    dateRow->addWidget(DtStart);
    dateRow->addWidget(new QLabel(QStringLiteral("到"), PanelDate));
    dateRow->addWidget(DtEnd);
    dateRow->addStretch();
    root->addWidget(PanelDate);

    auto *buttons = new QHBoxLayout;
    BtnAdd = new QPushButton(QStringLiteral("F2增加"), this);
    BtnRun = new QPushButton(QStringLiteral("F8执行"), this);
    BtnClear = new QPushButton(QStringLiteral("&DEL清空"), this);
    BtnExit = new QPushButton(QStringLiteral("&X退出"), this);
    buttons->addStretch();
    for (QPushButton *b : {BtnAdd, BtnRun, BtnClear, BtnExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    root->addLayout(buttons);

    for (const QueryField &field : query.fields()) LbFields->addItem(field.showName);
    if (query.DateBetween) {
        const QString value = query.DateFieldValue;
        // The label is DateFieldValue up to its first '?' (the whole text if there is none), so
        // "Bill date?x" shows "Bill date:".
        LblDate->setText(value.section(u'?', 0, 0) + u':');
    } else {
        PanelDate->hide();
    }
    // Starts with the text editor visible; fieldChosen sets the visibility once a row is chosen.
    DtValue->hide();
    CbBool->hide();
    CbLogic->setCurrentIndex(0);
    // Tab order follows the condition row from left to right rather than creation order.
    setTabOrder(ChkLeft, LbFields);
    setTabOrder(LbFields, CbCompare);
    setTabOrder(CbCompare, EdValue);
    setTabOrder(EdValue, DtValue);
    setTabOrder(DtValue, CbBool);
    setTabOrder(CbBool, CbLogic);
    setTabOrder(CbLogic, ChkRight);

    connect(LbFields, &QListWidget::currentRowChanged, this, &TKVQQDlgFrm::fieldChosen);
    connect(ChkLeft, &QCheckBox::toggled, this, [this](bool on) {
        // Ticking the opening bracket also ticks the closing one; unticking it leaves the closing
        // one alone.
        if (on) ChkRight->setChecked(true);
    });
    connect(BtnAdd, &QPushButton::clicked, this, &TKVQQDlgFrm::addCondition);
    connect(BtnRun, &QPushButton::clicked, this, &TKVQQDlgFrm::run);
    connect(BtnClear, &QPushButton::clicked, this, &TKVQQDlgFrm::clear);
    connect(BtnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Delete clears wherever the focus is (the key still reaches the control).
    for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);
    // Selecting row 0 fires currentRowChanged, so fieldChosen fills the comparisons for the first
    // field.
    if (LbFields->count() > 0) LbFields->setCurrentRow(0);
    LbFields->setFocus();
    // The dialog is taller when the date panel is shown.
    resize(780, query.DateBetween ? 420 : 370);
}

bool TKVQQDlgFrm::execute(TKVQQuery &query)
{
    // Refused before any dialog exists, so a date-range query without a date field value never
    // opens.
    if (query.DateBetween && query.DateFieldValue.trimmed().isEmpty()) {
        hint(QStringLiteral("没有设定日期字段的值!"));
        return false;
    }
    TKVQQDlgFrm dialog(query, QApplication::activeWindow());
    IInteraction::instance().execDialog(&dialog, [&dialog] { return dialog.exec(); });
    // Closing without a successful run resets the query's term to an empty clause, so no
    // half-built condition stays on the caller's query.
    if (!dialog.accepted()) query.QueryTerm = QueryClause{};
    return dialog.accepted();
}

void TKVQQDlgFrm::fieldChosen()
{
    EdValue->clear();
    DtValue->setDate(QDate::currentDate());
    // The list was filled from fields() in the same order, so the list row indexes this copy
    // directly.
    const QVector<QueryField> fields = query_.fields();
    const int row = LbFields->currentRow();
    // With no valid current row, only the value entries are reset.
    if (row < 0 || row >= fields.size()) return;
    const QueryField &f = fields[row];
    CbCompare->clear();
    CbCompare->addItems(TKVQQuery::comparisons(f.type));
    const bool boolean = f.type == QueryFieldType::Boolean;
    if (boolean) {
        CbBool->clear();
        CbBool->addItems(TKVQQuery::booleanEntries(f));
    }
    CbBool->setCurrentIndex(0);
    CbBool->setVisible(boolean);
    DtValue->setVisible(f.type == QueryFieldType::Date);
    EdValue->setVisible(!boolean && f.type != QueryFieldType::Date);
    CbCompare->setCurrentIndex(0);
}

bool TKVQQDlgFrm::addCondition()
{
    QueryConditionInput input;
    // A row counts only when it is both current and selected; a current but deselected row is sent
    // as -1.
    input.field = LbFields->currentItem() && LbFields->currentItem()->isSelected() ? LbFields->currentRow() : -1;
    input.comparison = CbCompare->currentText();
    input.value = EdValue->text();
    input.date = DtValue->date();
    // qMax keeps -1, meaning no item, from reaching the query as an index.
    input.booleanIndex = qMax(0, CbBool->currentIndex());
    input.connector = CbLogic->currentText();
    input.open = ChkLeft->isChecked();
    input.close = ChkRight->isChecked();
    const QString refusal = query_.add(input);
    if (!refusal.isEmpty()) {
        hint(refusal);
        // Focus goes to the control behind the refusal: the field list when no field is chosen,
        // the comparison box for that exact message, otherwise the value box.
        if (input.field < 0) LbFields->setFocus();
        else if (refusal == QLatin1String("请输入比较符!")) CbCompare->setFocus();
        else EdValue->setFocus();
        return false;
    }
    EdValue->setText(input.value); // number entries come back cleaned
    MmExpr->setPlainText(query_.readableText());
    // Brackets are unticked after each added condition, so they apply to one condition only.
    ChkLeft->setChecked(false);
    ChkRight->setChecked(false);
    return true;
}

void TKVQQDlgFrm::run()
{
    // The dates are copied into the query before build, so build sees the current range.
    query_.DateStart = DtStart->date();
    query_.DateEnd = DtEnd->date();
    const QString refusal = query_.build();
    if (!refusal.isEmpty()) {
        hint(refusal);
        return;
    }
    // accepted_ is set only here, so execute can tell a successful run from a close or Escape.
    accepted_ = true;
    accept();
}

void TKVQQDlgFrm::clear()
{
    // The field list and the value entries keep their contents; only the query, the shown
    // expression and the connector are reset.
    query_.clear();
    MmExpr->clear();
    CbLogic->setCurrentIndex(0);
    LbFields->setFocus();
}

void TKVQQDlgFrm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2: addCondition(); return;
    case Qt::Key_F8: run(); return;
    case Qt::Key_Escape: reject(); return;
    case Qt::Key_Return:
    // Enter moves focus instead of pressing a button; no button is an auto-default.
    case Qt::Key_Enter: focusNextChild(); return;
    default: QDialog::keyPressEvent(event);
    }
}

bool TKVQQDlgFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Delete is not consumed, so after the query is cleared the focused control still handles
        // the key.
        if (key->key() == Qt::Key_Delete) clear();
        else if (key->key() == Qt::Key_F2 || key->key() == Qt::Key_F8) {
            // F2 and F8 go to keyPressEvent and are consumed, so no child acts on them.
            keyPressEvent(key);
            return true;
        } else if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched != MmExpr) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace storeroom
