#pragma once

#include <QStringList>

class QTextStream;

namespace storeroom {
class Database;

// "import-quote (--scheme NAME | --all)": imports supplier workbooks by the
// schemes of "QuoteCfg.ini" in the app home. Prints "billno<TAB>lines<TAB>scheme"
// per quote created; exits 1 when any scheme failed, 2 on bad usage.
int runImportQuote(Database &db, const QString &operatorId, const QStringList &args, QTextStream &out, QTextStream &err);
} // namespace storeroom
