#pragma once

#include <QVariantMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolBar;
class QAction;

namespace storeroom {

// "界面主题设置": the named themes of "ThemeConfig.ini"; applying one makes
// it the active theme and restyles the open windows at once.
class TFmThemeMgr : public QWidget {
    Q_OBJECT
public:
    explicit TFmThemeMgr(QWidget *parent = nullptr);
    ~TFmThemeMgr() override;

    QComboBox *CbThemes = nullptr;
    QAction *ActNew = nullptr;
    QAction *ActDelete = nullptr;
    QAction *ActApply = nullptr;
    QAction *ActOk = nullptr;
    QHash<QString, QPushButton *> colours;
    QHash<QString, QCheckBox *> flags;
    QHash<QString, QComboBox *> lists;
    QLineEdit *EdPicture = nullptr;
    QWidget *PicturePanel = nullptr;

    void showTheme(const QString &name);
    void applyTheme();
    void newTheme();
    void deleteTheme();
    void setColour(const QString &key, int value);
    QVariantMap gather() const;

private:
    QString path() const;
    void updatePicturePanel();
    QVariantMap shownColours_;
};

} // namespace storeroom
