#pragma once
// The master-data import: members from a member list (MemberList.h) or
// members and events from a Torlind member database, matched by surname,
// first name and birth date (a match is updated, else a member added).
// Runs inside the caller's transaction; a faulty list line is reported and
// dropped alone (a line that may write more than its member runs behind a
// savepoint of its own). Anything else throws, for the caller to roll the
// whole import back.
#include <QString>

#include <functional>

class TDM1;

class TMemberImport {
public:
    struct Callbacks {
        std::function<void(const QString&)> status; // a line of the status list
        std::function<void(int)> progressMaximum;   // and back to 0
        std::function<void()> progressStep;
        std::function<void(const QString&)> statusBar; // "n / total"
        std::function<void()> idle;                    // lets pending messages run
    };
    TMemberImport(TDM1& dm, Callbacks callbacks);

    // A member list file.
    void CSV_Import(const QString& fileName);
    // A Torlind member database.
    void TorlindCS(const QString& fileName);

private:
    void Status(const QString& text) const;

    TDM1& dm_;
    Callbacks ui_;
};
