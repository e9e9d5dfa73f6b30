#pragma once

#include "AccountFile.h"
#include "Database.h"
#include "LogonInfo.h"

#include <memory>

namespace storeroom {

// The login check, apart from its dialog: connects to the chosen account set
// and verifies the operator against the set's own operator table. Only
// checks made on an open connection count; the third failed one ends the program.
class LogonService {
public:
    enum class Outcome {
        LoggedOn,         // logon record filled, "LastUser" written
        Refused,          // wrong operator code or password
        ConnectionFailed, // the account set's database could not be opened
        EndProgram,       // the last allowed check failed
    };
    static constexpr int maxChecks = 3;

    explicit LogonService(LogonInfo &logon, const QString &accountFilePath = AccountFile::defaultPath());
    ~LogonService();

    Outcome logon(const QString &account, const QString &user, const QString &password);

    int checks() const { return checks_; }
    bool connected() const { return db_ != nullptr; }
    const QString &accountFilePath() const { return accountFilePath_; }

    // An operator without a stored password (empty or null) logs in with an
    // empty entry; any other stored value must be a hash the entry verifies against.
    static bool passwordMatches(const QString &stored, const QString &typed);

private:
    bool connect(const QString &account);
    // An older set is upgraded (after a backup) when the operator may and
    // agrees; a newer one is refused. False: the operator is not logged on.
    bool schemaReady(const QString &user);

    LogonInfo &logon_;
    QString accountFilePath_;
    std::unique_ptr<Database> db_;
    QString connectedAccount_;
    int checks_ = 0;
};

} // namespace storeroom
