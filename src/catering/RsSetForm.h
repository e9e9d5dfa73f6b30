#pragma once

#include "BaseForm.h"
#include "OutsideDatabase.h"

#include <memory>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QTabWidget;

namespace storeroom {

class DataSet;

// "连接餐饮系统参数设置": the point-of-sale connection (tested before it is
// kept, adding this system's columns to the point-of-sale tables) and the
// outlet -> store-room mapping.
class TFmRsSet : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmRsSet(QWidget *parent = nullptr);
    ~TFmRsSet() override;

    // The settings as typed.
    OutsideConnection typedConnection() const;
    // "连接测试": checks, connects, adds the columns, saves, shows the result.
    // Quiet: no success box (used before listing the outlets).
    bool testConnection(bool quiet = false);
    // "获取消费点数据".
    bool loadOutlets();
    // Maps the current outlet to a store-room code (empty: none); false after the error box.
    bool mapCurrentOutlet(const QString &storeRoom);

    QTabWidget *PageControl = nullptr;
    QComboBox *CbDriver = nullptr;
    QButtonGroup *RgMode = nullptr;
    QLineEdit *EdServer = nullptr;
    QLineEdit *EdDbName = nullptr;
    QLineEdit *EdUser = nullptr;
    QLineEdit *EdPassword = nullptr;
    QLineEdit *EdStoreRoom = nullptr;
    TDBGridehEx *dbgOutlets = nullptr;
    DataSet *AdsOutlets = nullptr;

private:
    void loadSettings();
    void pickStoreRoom();
    void driverChanged();
    std::unique_ptr<OutsideDatabase> test_;
};

} // namespace storeroom
