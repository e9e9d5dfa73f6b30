#pragma once

class QDateEdit;
class QWidget;

namespace storeroom {

// "<from> 至 <to>": two calendar date boxes on today, named DtpDate1 and
// DtpDate2, on one row of `parent`.
QWidget *dateRangeRow(QWidget *parent, QDateEdit *&from, QDateEdit *&to);

} // namespace storeroom
