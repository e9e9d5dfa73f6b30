#pragma once

#include "BaseForm.h"

#include <QDateTime>

class QCalendarWidget;
class QColorDialog;
class QLabel;
class QListWidget;

namespace storeroom {

// The date picker (dialog kind DtlGetDate).
class TFmSelectDate : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmSelectDate(QWidget *parent = nullptr);
    QCalendarWidget *Calendar = nullptr;
    bool SelectDate(QDateTime &date, const QString &caption, bool setDate);

private:
    QDate start_;
};

// The picture picker (dialog kind DtlGetPicture): pictures of the app
// home's "Picture" folder.
class TFmSelectPicture : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmSelectPicture(QWidget *parent = nullptr);
    QListWidget *FileList = nullptr;
    QLabel *Preview = nullptr;
    QLabel *Status = nullptr;
    // Lists the folder's pictures (creating the folder when missing).
    void FillFiles();
    void showFile();
    // all: the full path; else "picture/" + the file name.
    bool SelectPicture(QString &path, bool all);
    QString folder() const;

private:
    bool stretched_ = true;
};

// The colour dialog (dialog kind DtlSelectColor); colours travel as
// integers 0x00BBGGRR as the colour settings store them.
class TFmSetColor : public TBaseFm {
    Q_OBJECT
public:
    explicit TFmSetColor(QWidget *parent = nullptr);
    QColorDialog *Picker = nullptr;
    bool SelectColor(int &color);
    static int toInt(const QColor &color);
};

} // namespace storeroom
