#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVector>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabBar;
class QTableWidget;

namespace storeroom {

class DialogRegistry;
class TDBGridehEx;

// The field-layout dialog ("字段排列"): per grid of a screen, which columns
// are shown, in which order and how wide. Saving writes the grid's section
// of "LayoutCfg.ini" and applies it to the grid at once.
class TfmSetLayout : public QDialog {
    Q_OBJECT
public:
    explicit TfmSetLayout(QWidget *parent = nullptr);

    // Opens the dialog modally for the grids (through the interaction
    // service). names: tab captions, each followed by ";" (empty: the
    // component names). True when a layout was saved.
    static bool SetLayout(const QString &cfgFile, const QString &collection, const QList<TDBGridehEx *> &grids,
                          const QStringList &componentNames, const QString &names, QWidget *parent = nullptr);
    // Applies the saved layout of one grid; false when nothing is saved.
    static bool loadLayout(TDBGridehEx &grid, const QString &cfgFile, const QString &collection,
                           const QString &gridName);

    void setUp(const QString &cfgFile, const QString &collection, const QList<TDBGridehEx *> &grids,
               const QStringList &componentNames, const QString &names);

    // Tabs: one per grid with columns.
    int tabCount() const;
    int currentTab() const;
    QString tabCaption(int index) const;
    // Leaves the current tab (asking about unsaved changes); false when
    // the operator cancelled.
    bool selectTab(int index);

    // The lists of the current tab: field names in order.
    QStringList shownFields() const;
    QStringList hiddenFields() const;
    QList<int> shownWidths() const;
    // Selects fields (letter case ignored) in one list.
    void selectShown(const QStringList &fields);
    void selectHidden(const QStringList &fields);

    // The buttons.
    void showSelected();
    void showAll();
    void hideSelected();
    void hideAll();
    void moveUp();
    void moveDown();
    // Width of a shown field (the sample grid's column).
    void setFieldWidth(const QString &field, int width);
    // "&S保存": false when there was nothing to save.
    bool save();
    // "&R还原": the grid's layout as it is now.
    void restore();
    // "&S样例": shows or hides the sample grid.
    void toggleSample();

    bool savedAny() const { return savedAny_; }
    // True when the shown list differs from the last loaded or saved one.
    bool showListChanged() const;

    void done(int result) override;

private:
    struct Entry {
        QString field;
        QString caption;
        int width = 64;
    };

    void buildUi();
    void loadGrid(int index);
    // Asks whether to save a changed shown list: false on cancel.
    bool confirmLeave();
    void refreshViews();
    void fillSample();
    void updateWidthBox();
    void sampleSectionResized(int logical, int oldSize, int newSize);
    void sampleSectionMoved(int logical, int oldVisual, int newVisual);
    void moveSelected(int step);
    QList<int> selectedRows(QListWidget *list) const;
    static QString widthsText(const QList<int> &widths);

    QString FCollect;
    QString CfgFileName;
    QList<QPointer<TDBGridehEx>> FGridEhs;
    QStringList FComponentNames;
    QStringList FsNames;
    QList<int> tabGrids_; // grid index of each tab
    int current_ = -1;

    QVector<Entry> shown_;
    QVector<Entry> hidden_;
    QString sOldWidths;
    QStringList sOldShowFlds;
    bool savedAny_ = false;
    bool rebuilding_ = false;

    QTabBar *TabCtrl1 = nullptr;
    QListWidget *ListShowFields = nullptr;
    QListWidget *ListHideFields = nullptr;
    QPushButton *BtnShowAll = nullptr;
    QPushButton *BtnShow = nullptr;
    QPushButton *BtnHide = nullptr;
    QPushButton *BtnHideAll = nullptr;
    QPushButton *BtnMoveUp = nullptr;
    QPushButton *BtnMoveDown = nullptr;
    QSpinBox *EdWidth = nullptr;
    QTableWidget *dbgSample = nullptr;
    QPushButton *BtnSave = nullptr;
    QPushButton *BtnExit = nullptr;
    QPushButton *BtnSample = nullptr;
    QPushButton *BtnReDo = nullptr;
};

// Registers the layout dialog for the dialog kind DtlSetLayout. Arguments:
// file, collection, grids (QList<QObject*>), component names, name list.
void registerLayoutDialogs(DialogRegistry &registry);

} // namespace storeroom
